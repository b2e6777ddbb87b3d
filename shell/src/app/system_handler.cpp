// The system handler, offered every message before the rest of update: sliders and steps of volume and
// brightness with the on-screen display, mute, the quick toggles, Bluetooth power, the settings
// application and the media commands. Nothing here waits: slow work goes to the workers.
#include <algorithm>
#include <string>

#include "i18n.hpp"
#include "log.hpp"
#include "quicksettings/mod.hpp"
#include "state.hpp"

namespace halvoris::state {

namespace m = halvoris::message;

namespace {

// v × 100 clamped to 0..100 and truncated; NaN gives 0.
std::uint8_t slider_percent(float v) {
  float p = v * 100.0f;
  if (!(p > 0.0f)) return 0;
  if (p >= 100.0f) return 100;
  return static_cast<std::uint8_t>(p);
}

std::string level_text(std::string_view key, std::uint8_t percent) {
  return i18n::tr(key, "value", std::to_string(percent));
}

}  // namespace

SystemWorkers& Halvoris::system_workers() {
  if (!workers) {
    auto [tx, rx] = channel::make<ToggleResult>();
    workers = std::make_unique<SystemWorkers>(platform, std::move(tx), std::move(rx));
    wake_loop_on(workers->results);
  }
  return *workers;
}

bool Halvoris::take_toggle_results() {
  if (!workers) return false;
  bool changed = false;
  for (auto& r : workers->results.drain()) {
    auto& pending = workers->pending[static_cast<std::size_t>(r.kind)];
    if (pending != 0) --pending;
    if (pending != 0) continue;  // a newer request of this kind decides
    if (quick_settings.toggle_on(r.kind) != r.outcome.state) {
      quick_settings.set_toggle(r.kind, r.outcome.state);
      changed = true;
    }
  }
  return changed;
}

bool Halvoris::handle_system_message(const Message& msg) {
  const auto now = platform.now();
  auto set_volume = [this](std::uint8_t p) { (void)system_workers().volume.send(p); };
  auto set_mute = [this](bool muted) { (void)system_workers().mute.send(muted); };
  auto set_brightness = [this](std::uint8_t p) { (void)system_workers().brightness.send(p); };
  auto volume_step = [&](std::uint8_t v) {
    set_volume(v);
    status.volume = v;
    osd.show_level(level_text("osd_volume", v), static_cast<float>(v) / 100.0f, overlays::OsdSubject::Volume,
                   now);
  };
  auto brightness_step = [&](std::uint8_t b) {
    set_brightness(b);
    status.brightness = b;
    osd.show_level(level_text("osd_brightness", b), static_cast<float>(b) / 100.0f,
                   overlays::OsdSubject::Brightness, now);
  };
  auto media_command = [this](mpris::MprisCommand::Kind kind) {
    // The bus thread may have gone; then the command has nowhere to go and is dropped.
    if (media) (void)media_tx.send(mpris::MprisCommand{kind, media->bus_name});
  };
  auto open_settings = [&](std::optional<std::string_view> page) {
    quicksettings::launch_settings_app(platform, page);
    quick_settings.close(now);
  };

  return std::visit(
      [&](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, m::SetBrightness>) {
          const auto p = slider_percent(v.level);
          if (p != status.brightness) {
            set_brightness(p);
            status.brightness = p;
          }
        } else if constexpr (std::is_same_v<T, m::SetVolume>) {
          const auto p = slider_percent(v.level);
          if (p != status.volume) {
            set_volume(p);
            status.volume = p;
          }
          if (p > 0 && status.muted) {
            set_mute(false);
            status.muted = false;
          }
        } else if constexpr (std::is_same_v<T, m::VolumeUp>) {
          volume_step(static_cast<std::uint8_t>(std::min<std::uint8_t>(status.volume, 95) + 5));
        } else if constexpr (std::is_same_v<T, m::VolumeDown>) {
          volume_step(status.volume >= 5 ? static_cast<std::uint8_t>(status.volume - 5) : 0);
        } else if constexpr (std::is_same_v<T, m::BrightnessUp>) {
          brightness_step(static_cast<std::uint8_t>(std::min<std::uint8_t>(status.brightness, 90) + 10));
        } else if constexpr (std::is_same_v<T, m::BrightnessDown>) {
          brightness_step(status.brightness >= 10 ? static_cast<std::uint8_t>(status.brightness - 10) : 0);
        } else if constexpr (std::is_same_v<T, m::ToggleMute>) {
          const bool muted = !status.muted;
          set_mute(muted);
          status.muted = muted;
          std::string text = i18n::tr(muted ? "osd_muted" : "osd_unmuted") + " (" + std::to_string(status.volume) + "%)";
          osd.show_level(std::move(text), muted ? 0.0f : static_cast<float>(status.volume) / 100.0f,
                         overlays::OsdSubject::Volume, now);
        } else if constexpr (std::is_same_v<T, m::CloseQuickSettings>) {
          quick_settings.close(now);
        } else if constexpr (std::is_same_v<T, m::ToggleSetting>) {
          if (v.toggle >= m::kQuickToggleCount) return true;  // no such toggle: nothing to do
          const auto kind = static_cast<m::QuickToggle>(v.toggle);
          if (kind == m::QuickToggle::DarkMode) {
            // The shell applies the mode itself; applying it writes the desktop colour scheme once
            // ("prefer-dark" or "prefer-light"), so no second, conflicting write is started here.
            const bool on = !dark;
            theme_preference = on ? config::ThemePreference::Dark : config::ThemePreference::Light;
            apply_dark(on);
            quick_settings.set_toggle(kind, dark);
            return true;
          }
          const bool on = !quick_settings.toggle_on(kind);
          quick_settings.set_toggle(kind, on);
          auto& w = system_workers();
          if (w.toggles.request(kind, on))
            ++w.pending[static_cast<std::size_t>(kind)];
          else
            quick_settings.set_toggle(kind, !on);  // nothing will run: show the state as it is
        } else if constexpr (std::is_same_v<T, m::MprisPlayPause>) {
          media_command(mpris::MprisCommand::Kind::PlayPause);
        } else if constexpr (std::is_same_v<T, m::MprisNext>) {
          media_command(mpris::MprisCommand::Kind::Next);
        } else if constexpr (std::is_same_v<T, m::MprisPrevious>) {
          media_command(mpris::MprisCommand::Kind::Previous);
        } else if constexpr (std::is_same_v<T, m::MprisChanged>) {
          // Only the redraw of the panel, which the redraw targets already decided.
        } else if constexpr (std::is_same_v<T, m::ToggleBluetoothPower>) {
          const bool was_on = status.bluetooth_powered;
          const char* arg = was_on ? "off" : "on";
          auto r = platform.spawn(process::Command{"bluetoothctl", {"power", arg}, {}});
          if (!r) {
            // Nothing will switch it: the tile keeps showing the power as it is, as the other tiles do.
            log::get("halvoris::system::network")->error("Failed to set bluetooth power {}: {}", arg, r.error().message);
            return true;
          }
          status.bluetooth_powered = !was_on;
          if (was_on) status.bluetooth_connected = false;
        } else if constexpr (std::is_same_v<T, m::OpenSettings>) {
          open_settings(std::nullopt);
        } else if constexpr (std::is_same_v<T, m::OpenWifiSettings>) {
          open_settings("wifi");
        } else if constexpr (std::is_same_v<T, m::OpenBluetoothSettings>) {
          open_settings("bluetooth");
        } else {
          return false;
        }
        return true;
      },
      msg);
}

}  // namespace halvoris::state
