#pragma once
// Relaunching the applications of the previous session one at a time: each gets until its first window
// is reported, at most one restore-timer step, before the next one starts.
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/app_grid.hpp"

namespace halvoris::endsession {

// One relaunch for the caller to carry out: start the entry's launch splash (when an entry has that
// id), append the id to the activation requests, and start the restore timer with the generation when
// a sender is held. The id is already in the restore set.
struct RestoreStep {
  std::string desktop_id;
  std::uint32_t generation = 0;
  bool operator==(const RestoreStep&) const = default;
};

class SessionRestore {
 public:
  // The "apps" of the session file read at start, when restoring is on.
  explicit SessionRestore(std::optional<std::vector<std::string>> saved = std::nullopt) : saved_(std::move(saved)) {}

  // RestoreSession: takes the saved list once, keeps the ids of known applications, logs them ("restoring
  // previous session: [...]") and starts the first relaunch. Nothing while a restore is under way.
  std::optional<RestoreStep> begin(std::span<const launcher::AppEntry> apps);
  // One restore step: the next queued id becomes the one awaited; none when the queue is done.
  std::optional<RestoreStep> restore_next();
  // RestoreNext from the timer: a step when the generation is current.
  std::optional<RestoreStep> on_timer(std::uint32_t generation);
  // A window was matched to `desktop_id`: the next step at once when it is the awaited application.
  std::optional<RestoreStep> on_window(std::string_view desktop_id);
  // LaunchWithToken: true when this launch is a restore (the id leaves the restore set).
  bool take_restore_launch(std::string_view desktop_id);

  void set_restore_queue(std::vector<std::string> ids);

  [[nodiscard]] const std::optional<std::vector<std::string>>& saved() const { return saved_; }
  [[nodiscard]] const std::deque<std::string>& queue() const { return queue_; }
  [[nodiscard]] const std::optional<std::string>& restoring() const { return restoring_; }
  [[nodiscard]] std::uint32_t generation() const { return generation_; }

 private:
  std::optional<std::vector<std::string>> saved_;
  std::deque<std::string> queue_;
  std::optional<std::string> restoring_;
  std::uint32_t generation_ = 0;  // wraps
  std::set<std::string, std::less<>> launches_;
};

// ["a", "b"]: the ids quoted and escaped, as the restore's log line lists them.
[[nodiscard]] std::string id_list_text(std::span<const std::string> ids);

}  // namespace halvoris::endsession
