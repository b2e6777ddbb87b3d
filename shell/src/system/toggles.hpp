#pragma once
// The eleven quick toggles' effects on the system. Each action reports what happened, so the caller can
// show the real state instead of the one it hoped for. Actions wait (with deadlines) for the tools that
// finish on their own, write the flashlight file and list NetworkManager's connections: run them on
// ToggleWorker, never on the loop thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "channel.hpp"
#include "message.hpp"
#include "platform.hpp"

namespace halvoris::system::toggles {

using message::QuickToggle;

// Fills the buffer with random bytes, or gives the errno that stopped it.
using RandomSource = std::function<std::expected<void, int>(std::span<std::uint8_t>)>;
// getrandom(2), retried when interrupted; never blocks (EAGAIN before the pool is ready is a failure).
[[nodiscard]] std::expected<void, int> system_random(std::span<std::uint8_t> out);

inline constexpr std::string_view kPasswordAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::size_t kHotspotPasswordLength = 16;

// kHotspotPasswordLength characters of the alphabet, each from a byte below the largest multiple of
// the alphabet's size so that every character is equally likely. The cause when randomness failed.
[[nodiscard]] std::expected<std::string, std::string> generate_hotspot_password(const RandomSource& random);

// How a command's end decides whether it took effect.
enum class Check : std::uint8_t {
  Started,    // left running in the background (it starts a long-lived helper): starting is enough
  ExitZero,   // waited for; status 0 only
  ZeroOrOne,  // waited for; pkill's 1 means nothing was running, which is the state asked for
  AnyExit,    // waited for; the status says nothing useful
};

// Starts the command with the shell's standard streams and never waits for it. On failure logs
// "Failed to <what>: <cause>" and returns false.
bool run_command(const platform::Platform& platform, const process::Command& cmd, std::string_view what);

// Runs the command under `check` (waiting at most `deadline`); logs and returns false when it did not
// take effect.
bool run_checked(const platform::Platform& platform, const process::Command& cmd, std::string_view what,
                 Check check, std::chrono::milliseconds deadline);

struct ToggleOutcome {
  bool ok = true;      // the action took effect
  bool state = false;  // the toggle's real state now: the requested one when ok, else the old one (dark
                       // mode keeps the request: the shell applies it whatever the desktop does)
  bool operator==(const ToggleOutcome&) const = default;
};

struct ToggleOptions {
  std::chrono::milliseconds deadline{15000};  // for each waited command and the connection listing
  RandomSource random = system_random;
};

// The command that writes the desktop colour scheme for a mode: "prefer-dark" or "prefer-light". The
// dark-mode toggle writes it once; applying the mode must not write it a second time.
[[nodiscard]] process::Command color_scheme_command(bool dark);

// Performs the action of `kind` for the new value `on`. Blocks: call it on ToggleWorker.
[[nodiscard]] ToggleOutcome run_toggle(const platform::Platform& platform, QuickToggle kind, bool on,
                                       const ToggleOptions& options = {});

// Runs toggle actions one after the other on the thread "toggles", started with the first request.
// `done` is called on that thread with each outcome (send it to the loop from there).
class ToggleWorker {
 public:
  using Done = std::function<void(QuickToggle, ToggleOutcome)>;

  ToggleWorker(platform::Platform platform, Done done, ToggleOptions options = {});
  ToggleWorker(const ToggleWorker&) = delete;
  ToggleWorker& operator=(const ToggleWorker&) = delete;

  // Never waits. False when the worker thread could not be started (nothing runs then).
  bool request(QuickToggle kind, bool on);

 private:
  struct Request {
    QuickToggle kind;
    bool on;
  };
  std::mutex mutex_;  // guards sender_; taken only by request()
  platform::Platform platform_;
  Done done_;
  ToggleOptions options_;
  std::optional<channel::Sender<Request>> sender_;
};

}  // namespace halvoris::system::toggles
