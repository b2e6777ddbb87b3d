/*
 * Moves the panel between closed (progress 0) and open (progress 1) and launches the settings app.
 * Toggling, closing and the end of a pull only set a target and a time stamp; advance then moves
 * progress and clears the target on arrival. A pull starts by clearing the target, so advance
 * leaves progress alone meanwhile.
 */
#include "quicksettings/mod.hpp"

#include <cmath>

#include "log.hpp"
#include "ovk/theme/active.hpp"

namespace halvoris::quicksettings {

void QuickSettingsPanel::toggle(platform::Instant now) {
  // A panel on its way to closed counts as closed, so toggling it again reopens it from its
  // current progress.
  bool open_or_opening = wipe_active || animation == 1.0f || (!animation && progress > 0.0f);
  if (open_or_opening) {
    animation = 0.0f;
    wipe_active = false;
    open_requested = false;
  } else {
    animation = 1.0f;
    wipe_active = false;
    open_requested = true;
  }
  animation_stamp = now;
}

void QuickSettingsPanel::finish_wipe(bool committed, float p, platform::Instant now) {
  open_requested = false;
  progress = halvoris::animation::unit(p);
  wipe_active = false;
  if (committed) {
    // An opening already under way keeps its stamp, so the time since then still counts.
    if (animation == 1.0f) return;
    animation = 1.0f;
  } else {
    animation = 0.0f;
  }
  animation_stamp = now;
}

void QuickSettingsPanel::close(platform::Instant now) {
  wipe_active = false;
  open_requested = false;
  animation = 0.0f;
  animation_stamp = now;
}

void QuickSettingsPanel::close_now() {
  wipe_active = false;
  open_requested = false;
  animation.reset();
  animation_stamp.reset();
  progress = 0.0f;
}

void QuickSettingsPanel::begin_pull(float p) {
  progress = halvoris::animation::unit(p);
  wipe_active = true;
  open_requested = false;
  animation.reset();
  animation_stamp.reset();
}

bool QuickSettingsPanel::advance(platform::Instant now) {
  if (!animation) return false;
  float target = *animation;
  float dt = 0.0f;
  if (animation_stamp && now >= *animation_stamp)
    dt = std::chrono::duration<float>(now - *animation_stamp).count();
  // The full way takes 1/6 s to open and 1/3 s to close.
  float speed = target != 0.0f ? 6.0f : 3.0f;
  float step = speed * dt;
  // Landing exactly on the target prevents overshoot: at 0.95, a 16 ms opening step of 0.096 ends
  // at 1. This last move also returns false.
  if (step >= std::fabs(target - progress)) {
    progress = target;
    animation.reset();
    animation_stamp.reset();
    open_requested = false;
    return false;
  }
  progress += target > progress ? step : -step;
  animation_stamp = now;
  return true;
}

void launch_settings_app(const platform::Platform& platform, std::optional<std::string_view> page) {
  process::Command cmd{"tolvo-settings", {}, {}};
  cmd.args.push_back(ovk::theme::active::active_theme().mode == ovk::theme::ThemeMode::Dark ? "--dark"
                                                                                            : "--light");
  if (page) {
    cmd.args.push_back("--screen");
    cmd.args.emplace_back(*page);
  }
  auto log = log::get("halvoris::quicksettings");
  auto pid = platform.spawn(cmd);
  if (pid)
    log->info("Launched tolvo-settings (PID {})", *pid);
  else
    log->error("Failed to launch tolvo-settings: {}", pid.error().message);
}

}  // namespace halvoris::quicksettings
