/*
 * Keeps the running launches in one vector ordered by start time, so that the last element is the
 * newest. Starting adds an entry, a token may be attached to it later, and it leaves by token, by
 * a matching window or by expire, which acts only when called.
 */
#include "splash/list.hpp"

#include <algorithm>
#include <chrono>

namespace halvoris::splash {

platform::Clock::duration elapsed_since(platform::Instant started, platform::Instant now) {
  return now > started ? now - started : platform::Clock::duration::zero();
}

void SplashList::start(const launcher::AppEntry& entry, std::uint64_t timeout_secs, platform::Instant now) {
  // Erasing before appending also moves a repeated launch to the end, making it the newest again.
  std::erase_if(splashes_, [&](const LaunchSplash& s) { return s.desktop_id == entry.id; });
  splashes_.push_back(LaunchSplash{entry.id, entry.name, entry.exec, entry.icon, std::nullopt, now, timeout_secs,
                                   entry.terminal});
}

void SplashList::set_token(std::string_view desktop_id, std::string_view token) {
  if (token.empty()) return;
  auto it = std::find_if(splashes_.begin(), splashes_.end(),
                         [&](const LaunchSplash& s) { return s.desktop_id == desktop_id; });
  if (it != splashes_.end()) it->token = std::string(token);
}

void SplashList::remove_by_token(std::string_view token) {
  std::erase_if(splashes_, [&](const LaunchSplash& s) { return s.token && *s.token == token; });
}

void SplashList::remove_for_window(std::string_view desktop_id, std::optional<std::string_view> exec,
                                   bool terminal_emulator) {
  std::erase_if(splashes_, [&](const LaunchSplash& s) {
    // Any one match is enough. An empty command is ignored, since it would otherwise end each
    // splash whose own command is empty.
    return s.desktop_id == desktop_id || (exec && !exec->empty() && s.exec == *exec) ||
           (terminal_emulator && s.terminal);
  });
}

void SplashList::expire(platform::Instant now) {
  std::erase_if(splashes_, [&](const LaunchSplash& s) {
    // The timeout is whole seconds, so comparing whole elapsed seconds is exact and cannot overflow.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed_since(s.started, now)).count();
    // With a timeout of 5, a splash stays at 4.9 s (4 whole seconds) and goes at 5.0 s; a timeout
    // of 0 ends it at the next call.
    return static_cast<std::uint64_t>(whole) >= s.timeout_secs;
  });
}

}  // namespace halvoris::splash
