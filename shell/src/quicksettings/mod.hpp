#pragma once
// The quick-settings panel's part of the shell state: how far it is pulled down and why, its toggles'
// states, the user's display name, its own lock-screen image and icon set.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "animation.hpp"
#include "message.hpp"
#include "ovk/wallpaper.hpp"
#include "platform.hpp"
#include "quicksettings/icons.hpp"

namespace halvoris::quicksettings {

struct QuickSettingsPanel {
  std::string display_name;
  std::optional<float> animation;  // the target: 1.0 opening, 0.0 closing
  std::optional<platform::Instant> animation_stamp;
  float progress = 0.0f;
  std::uint32_t dock_zone = 0;  // the band kept free for an always-visible desktop dock
  bool wipe_active = false;
  bool open_requested = false;
  std::array<bool, message::kQuickToggleCount> toggles{};
  std::optional<ovk::wallpaper::Wallpaper> lockscreen;
  icons::QsIcons icons;

  [[nodiscard]] bool toggle_on(message::QuickToggle t) const { return toggles[static_cast<std::size_t>(t)]; }
  void set_toggle(message::QuickToggle t, bool on) { toggles[static_cast<std::size_t>(t)] = on; }

  // Pulled, animating or partly open: the overlay is declared. The open request does not count.
  [[nodiscard]] bool is_active() const { return wipe_active || animation.has_value() || progress > 0.0f; }
  // Pulled, animating, or partly open at rest: anything but closed or fully open.
  [[nodiscard]] bool in_transition() const {
    return wipe_active || animation.has_value() || (progress > 0.0f && progress < 1.0f);
  }

  void toggle(platform::Instant now);
  void finish_wipe(bool committed, float progress, platform::Instant now);
  void close(platform::Instant now);
  // Gone at once, without animation.
  void close_now();
  // The pull-down reports of the compositor: the finger drives the progress.
  void begin_pull(float progress);
  // One step of the running animation (6.0 per second opening, 3.0 closing); true while it still runs.
  bool advance(platform::Instant now);
};

// Starts the settings application in the shell's mode, on a page ("wifi", "bluetooth") when given.
void launch_settings_app(const platform::Platform& platform, std::optional<std::string_view> page);

}  // namespace halvoris::quicksettings
