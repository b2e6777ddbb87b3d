#pragma once
// Logging out, restarting and powering off without silently killing open applications: list what is
// open, ask whether to close it first, ask the compositor to close it, wait, then finish or report what
// stayed open. The state machine is pure; the caller carries out each Outcome (compositor requests, the
// close timer, saving the session and performing the action).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "launcher/app_grid.hpp"
#include "message.hpp"

namespace halvoris::endsession {

using launcher::AppEntry;
using message::PowerAction;

// The compositor app id of the shell's own windows; they are never listed.
inline constexpr std::string_view kShellAppId = "halvoris";

struct OpenApp {
  std::string desktop_id;
  std::string name;  // the entry's name, else the desktop id
  std::optional<std::string> icon;
  bool operator==(const OpenApp&) const = default;
};

// One running application as the running-apps record keeps it: its desktop id and the compositor app
// ids recorded for it, in recorded order. A list of them comes in first-seen order.
struct RunningApp {
  std::string desktop_id;
  std::vector<std::string> app_ids;
};

class EndSessionState {
 public:
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Confirm {
    std::vector<OpenApp> apps;
    PowerAction action = PowerAction::LogOut;
    bool operator==(const Confirm&) const = default;
  };
  struct Closing {
    std::vector<OpenApp> apps;
    PowerAction action = PowerAction::LogOut;
    bool operator==(const Closing&) const = default;
  };
  struct Stuck {
    std::vector<OpenApp> apps;       // taken over from Closing
    std::vector<OpenApp> remaining;  // still open when the timer fired
    PowerAction action = PowerAction::LogOut;
    bool operator==(const Stuck&) const = default;
  };
  using Value = std::variant<Idle, Confirm, Closing, Stuck>;

  EndSessionState() = default;
  explicit EndSessionState(Value v) : value_(std::move(v)) {}

  // Confirm with these, whatever the state was.
  void confirm(PowerAction action, std::vector<OpenApp> apps);
  // Confirm becomes Closing with the same apps and action; every other state stays as it is, so a
  // repeated close-first request neither drops a log-out already under way nor revives a cancelled one.
  void start_closing();
  // Closing becomes Stuck with `remaining`; any other state becomes Idle (it is only called in Closing).
  void mark_stuck(std::vector<OpenApp> remaining);
  void reset() { value_ = Idle{}; }

  [[nodiscard]] const Value& value() const { return value_; }
  [[nodiscard]] bool is_idle() const { return std::holds_alternative<Idle>(value_); }
  // The listed applications: empty in Idle, the whole confirmation list in Stuck.
  [[nodiscard]] std::span<const OpenApp> apps() const;
  [[nodiscard]] std::optional<PowerAction> action() const;

  bool operator==(const EndSessionState&) const = default;

 private:
  Value value_;
};

// The open applications in running order, leaving out every desktop id one of whose app ids is
// `own_app_id`; name and icon from the first entry with exactly that id.
[[nodiscard]] std::vector<OpenApp> collect_open_apps(std::span<const RunningApp> running,
                                                     std::span<const AppEntry> apps, std::string_view own_app_id);

// Every app id recorded for each listed application, in order; the desktop id when none is recorded.
[[nodiscard]] std::vector<std::string> app_ids_to_close(std::span<const OpenApp> listed,
                                                        std::span<const RunningApp> running);

// The listed desktop ids that name a known application: what the session file keeps.
[[nodiscard]] std::vector<std::string> apps_to_restore(const EndSessionState& state, std::span<const AppEntry> apps);

// What the shell sees of the world when a message arrives.
struct World {
  std::span<const RunningApp> running;
  std::span<const AppEntry> apps;
  std::string_view own_app_id = kShellAppId;
};

// End the session: save these ids, then perform the action.
struct Finish {
  PowerAction action = PowerAction::LogOut;
  std::vector<std::string> apps;
  bool operator==(const Finish&) const = default;
};

// What a message asks of the caller, to be done in this order: close requests, the timer, the finish.
struct Outcome {
  bool dialog_opened = false;          // the confirmation appeared: close the quick-settings panel
  std::vector<std::string> close_ids;  // one close_app_id each, when the compositor socket is known
  std::optional<std::uint32_t> timer;  // start the close timer with this generation, when a sender is held
  std::optional<Finish> finish;
  bool operator==(const Outcome&) const = default;
};

// The state with its generation, which turns a close timer's message stale once the user cancels,
// closes first again or the flow finishes.
class EndSessionFlow {
 public:
  // The power menu's LogOut, Reboot or PowerOff (other actions do nothing here): finish at once when
  // nothing is open, else ask.
  Outcome choose(PowerAction action, const World& world);
  Outcome cancel();
  // Close anyway and force: finish with what the list holds; nothing in Idle.
  Outcome close_anyway(const World& world);
  Outcome close_first(const World& world);
  Outcome timeout(std::uint32_t generation, const World& world);
  // After a window closed or the home screen was asked for: finish once nothing is open while Closing.
  Outcome check_closed(const World& world);

  [[nodiscard]] const EndSessionState& state() const { return state_; }
  [[nodiscard]] std::uint32_t generation() const { return generation_; }

 private:
  Outcome finish(PowerAction action, std::vector<std::string> apps);

  EndSessionState state_;
  std::uint32_t generation_ = 0;  // wraps
};

}  // namespace halvoris::endsession
