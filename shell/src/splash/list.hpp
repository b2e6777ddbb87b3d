#pragma once
// The launches in progress: one splash per application being started, shown until its window opens,
// the compositor reports its activation, or its timeout passes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/app_grid.hpp"
#include "platform.hpp"

namespace halvoris::splash {

struct LaunchSplash {
  std::string desktop_id;
  std::string name;
  std::string exec;
  std::optional<std::string> icon;
  std::optional<std::string> token;  // the activation token, once the compositor gave one
  platform::Instant started;
  std::uint64_t timeout_secs = 0;
  bool terminal = false;  // the application runs inside a terminal emulator
};

// Time from `started` to `now`, zero when `now` is earlier.
[[nodiscard]] platform::Clock::duration elapsed_since(platform::Instant started, platform::Instant now);

// Oldest first; no two splashes share a desktop id. Only the loop thread touches it.
class SplashList {
 public:
  // Replaces any splash of the entry's desktop id by a new one started at `now`.
  void start(const launcher::AppEntry& entry, std::uint64_t timeout_secs, platform::Instant now);
  // Gives the first splash of the desktop id the token; an empty token is never stored.
  void set_token(std::string_view desktop_id, std::string_view token);
  // Ends every splash carrying the token.
  void remove_by_token(std::string_view token);
  // Ends every splash a new window stands for: its desktop id, its command (when not empty), and
  // when the window is a terminal emulator, every launch inside a terminal.
  void remove_for_window(std::string_view desktop_id, std::optional<std::string_view> exec, bool terminal_emulator);
  // Ends every splash whose timeout has passed at `now`.
  void expire(platform::Instant now);

  [[nodiscard]] bool empty() const { return splashes_.empty(); }
  [[nodiscard]] std::size_t size() const { return splashes_.size(); }
  // The most recent start, the one the overlay shows.
  [[nodiscard]] const LaunchSplash* newest() const { return splashes_.empty() ? nullptr : &splashes_.back(); }
  [[nodiscard]] const std::vector<LaunchSplash>& entries() const { return splashes_; }

 private:
  std::vector<LaunchSplash> splashes_;
};

}  // namespace halvoris::splash
