#include "state.hpp"

#include <pthread.h>

#include <cmath>
#include <system_error>
#include <thread>

#include "config/utf8.hpp"
#include "homescreen/view/geometry.hpp"
#include "ipc.hpp"
#include "launcher/app_grid.hpp"
#include "launcher/icons.hpp"
#include "log.hpp"
#include "mpris/art.hpp"
#include "overlays/desktop_dock.hpp"
#include "ovk/read_file.hpp"
#include "ovk/render/length.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/assets.hpp"
#include "powermenu/icon.hpp"
#include "quicksettings/icons.hpp"
#include "session.hpp"
#include "splash/spawn.hpp"

namespace halvoris::state {

namespace {

constexpr std::size_t kPasswdCap = 4 << 20;

std::optional<std::filesystem::path> branding_image(std::string_view name, std::uint32_t w, std::uint32_t h) {
  if (auto raster = ovk::theme::assets::branding_raster(name, w, h)) return raster;
  return ovk::theme::assets::branding_path(name, "svg");
}

ovk::ImageRef rasterize(std::string_view svg, std::uint32_t size) {
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
  return ovk::theme::assets::rasterize_svg(bytes, size);
}

}  // namespace

std::string display_name(const platform::Platform& p) {
  std::string login;
  if (auto v = p.var("USER"))
    login = *v;
  else if (auto l = p.var("LOGNAME"))
    login = *l;
  auto text = ovk::read_regular_text(p.system_path("/etc/passwd"), kPasswdCap);
  // A file that is not text gives no name: the panel would show its bytes.
  if (!text || !config::utf8::is_valid(*text)) return login;
  std::string_view rest(*text);
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    if (name != login) continue;
    // The first matching line decides, usable or not.
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
      pos = line.find(':', pos);
      if (pos == std::string_view::npos) return login;
      ++pos;
    }
    std::string_view gecos = line.substr(pos);
    gecos = gecos.substr(0, gecos.find(':'));
    gecos = config::utf8::trim_white_space(gecos.substr(0, gecos.find(',')));
    return gecos.empty() ? login : std::string(gecos);
  }
  return login;
}

bool dark_by_time(std::uint32_t seconds_of_day) { return !(seconds_of_day >= 25200 && seconds_of_day < 68400); }

bool decide_dark(config::ThemePreference pref, const platform::Platform& p) {
  switch (pref) {
    case config::ThemePreference::Light: return false;
    case config::ThemePreference::Dark: return true;
    case config::ThemePreference::Auto: break;
  }
  return dark_by_time(p.local_time().seconds_of_day);
}

void sync_system_color_scheme(const platform::Platform& p, bool dark) {
  process::Command cmd{"gsettings",
                       {"set", "org.gnome.desktop.interface", "color-scheme", dark ? "prefer-dark" : "prefer-light"},
                       {},
                       process::Streams::Null};
  // Its outcome is never looked at: the shell's own mode holds whatever the desktop setting does, and
  // what it prints (dconf's warnings) is no line of the shell's.
  (void)p.spawn(cmd);
}

std::unique_ptr<Halvoris> Halvoris::create(config::ShellConfig cfg, Options options) {
  bool start_workers = options.start_workers;
  std::unique_ptr<Halvoris> s(new Halvoris(std::move(options)));
  const auto& p = s->platform;

  // The one-pixel fallback until the first size: drawing the theme's pictures now, at a guessed size,
  // would draw them a second time once the real size is known (ensure_backgrounds).
  s->wallpaper = std::make_shared<const ovk::wallpaper::Wallpaper>(assets::load_wallpaper(std::nullopt, 0));

  if (start_workers) {
    s->start_early_wallpaper();
    try {
      s->app_scan_ = std::async(std::launch::async, [&p] {
        pthread_setname_np(pthread_self(), "app-scan");
        return launcher::app_grid::scan_applications(p);
      });
    } catch (const std::system_error&) {
      s->launcher.apps = launcher::app_grid::scan_applications(p);
    }
  } else {
    s->launcher.apps = launcher::app_grid::scan_applications(p);
  }
  s->config = std::move(cfg);
  s->theme_preference = s->config.shell.theme;
  s->dark = decide_dark(s->theme_preference, p);
  s->quick_settings.set_toggle(message::QuickToggle::DarkMode, s->dark);

  s->compositor_socket = ipc::compositor_socket_path(p.var("XDG_RUNTIME_DIR"), p.var("WAYLAND_DISPLAY"));
  if (s->compositor_socket) ipc::send(*s->compositor_socket, ipc::set_theme_notice(s->dark));
  // Starting a program stops this thread until the child has started; the shell's own process waits
  // for it after the first frame, and nothing of the shell depends on when the desktop hears of it.
  if (start_workers)
    s->color_scheme_unsent_ = true;
  else
    sync_system_color_scheme(p, s->dark);
  s->session_sock = p.var("LOGINMANAGER_SESSION_SOCK");

  if (auto saved = session::load_saved_session(p.env, s->config.shell.restore_session))
    s->restore = endsession::SessionRestore(std::move(*saved));

  auto [status_tx, status_rx] = channel::make<system::SystemStatus>();
  s->status_rx = std::move(status_rx);
  if (start_workers) (void)system::dbus_service::start_system_poller(std::move(status_tx), p);

  auto [snap_tx, snap_rx] = channel::make<mpris::MprisSnapshot>();
  auto [cmd_tx, cmd_rx] = channel::make<mpris::MprisCommand>();
  auto [art_req_tx, art_req_rx] = channel::make<mpris::ArtRequest>();
  auto [art_res_tx, art_res_rx] = channel::make<mpris::ArtResult>();
  s->media_rx = std::move(snap_rx);
  s->media_tx = std::move(cmd_tx);
  if (start_workers) {
    (void)mpris::art::start(std::move(art_req_rx), std::move(art_res_tx), p.env);
    (void)mpris::bus::start(std::move(snap_tx), std::move(cmd_rx), std::move(art_req_tx), std::move(art_res_rx));
  }

  // The built-in drawings last: the SVG renderer loads itself on a thread of its own meanwhile.
  s->launcher.default_icon = assets::default_app_icon();
  for (std::size_t i = 0; i < s->launcher.icons.icons.size(); ++i)
    s->launcher.icons.icons[i] = rasterize(launcher::icons::builtin_icon(i), 64);
  s->quick_settings.icons = quicksettings::icons::render_icons(64);
  s->quick_settings.display_name = display_name(p);
  s->assets = assets::BuiltinAssets::create();
  std::array<std::string_view, 5> power_drawings = {
      launcher::icons::builtin_icon(0), launcher::icons::lock_icon_svg(), launcher::icons::builtin_icon(2),
      launcher::icons::builtin_icon(3), launcher::icons::builtin_icon(4)};
  for (std::size_t i = 0; i < power_drawings.size(); ++i)
    s->power_icons[i] = powermenu::render_icon(power_drawings[i]);
  return s;
}

std::optional<bool> mobile_hint(const platform::Platform& p) {
  auto v = p.var("QUARN_MOBILE");
  if (!v) return std::nullopt;
  if (*v == "1") return true;
  if (*v == "0") return false;
  return std::nullopt;
}

bool Halvoris::desktop_layout() const {
  // Read once, at the first decision that depends on it, and kept for the run.
  if (config.display.mode == config::DisplayMode::Auto && !mobile_hint_read_) {
    mobile_hint_ = mobile_hint(platform);
    mobile_hint_read_ = true;
  }
  return homescreen::view::home_layout(config.display.mode, mobile_hint_, width, height) ==
         homescreen::view::HomeLayout::Desktop;
}

void Halvoris::notify_compositor(const std::string& json) const {
  if (compositor_socket) ipc::send(*compositor_socket, json);
}

std::int32_t Halvoris::launcher_row_step() const {
  if (width <= height) return 5;
  float s = std::max(ovk::render::ui_scale(), 1.0f);
  float cols = std::floor(static_cast<float>(width) / (s * 110.0f));
  std::uint32_t n = !(cols >= 0.0f) ? 0u : cols > 4e9f ? 4000000000u : static_cast<std::uint32_t>(cols);
  return static_cast<std::int32_t>(std::clamp<std::uint32_t>(n, 6, 16));
}

void Halvoris::apply_dark(bool d) {
  if (d == dark) return;
  dark = d;
  ovk::theme::active::set_dark(d);
  quick_settings.set_toggle(message::QuickToggle::DarkMode, d);
  // Before the first size nothing is drawn yet: the first size draws the backgrounds in the new mode.
  if (backgrounds_loaded_) render_backgrounds();
  assets = assets::BuiltinAssets::create();
  notify_compositor(ipc::set_theme_notice(d));
  color_scheme_unsent_ = false;
  sync_system_color_scheme(platform, d);
}

void Halvoris::render_backgrounds() {
  const std::uint32_t w = width, h = height;
  backgrounds_loaded_ = true;
  // Nothing shows the lock-screen pictures but the open quick-settings panel (want_lockscreens); while
  // it is open they follow every size and mode like the wallpaper, off the loop.
  if (lockscreen_source_) load_lockscreens(w, h);
  BackgroundSource wall{branding_image("wallpaper", w, h), std::max({w, h, 1920u})};
  if (wall != wallpaper_source_) {
    // A picture drawn early for another source is not waited for: it goes after the first frame.
    std::optional<ovk::wallpaper::Wallpaper> early;
    if (early_wallpaper_.pending() && wall == early_wallpaper_source_) {
      early = early_wallpaper_.take();
      early_wallpaper_source_.reset();
    }
    wallpaper = std::make_shared<const ovk::wallpaper::Wallpaper>(
        early ? std::move(*early) : assets::load_wallpaper(wall.path, wall.size));
    wallpaper_source_ = std::move(wall);
  }
  ++launcher.revision;
  auto size = static_cast<std::uint32_t>(std::ceil(static_cast<float>(std::min(w, h)) * 0.0625f));
  size = std::max(size, 64u);
  if (size > quick_settings.icons.size) quick_settings.icons = quicksettings::icons::render_icons(size);
}

void Halvoris::start_early_wallpaper() {
  // Wherever the longer side is at most 1920 pixels the wallpaper is drawn at 1920, so for most phones
  // the first size asks for exactly this; only an SVG is chosen whatever the size (a theme's rasters
  // are picked by it).
  if (ovk::theme::assets::branding_raster("wallpaper", 0, 0)) return;
  BackgroundSource source{ovk::theme::assets::branding_path("wallpaper", "svg"), assets::kMinWallpaperSize};
  if (!source.path) return;
  try {
    early_wallpaper_ = assets::BackgroundJob(source.path, source.size, "wallpaper-svg");
    early_wallpaper_source_ = std::move(source);
  } catch (const std::system_error&) {
  }
}

void Halvoris::drop_early_wallpaper() {
  early_wallpaper_ = assets::BackgroundJob();
  early_wallpaper_source_.reset();
}

void Halvoris::finish_app_scan() {
  if (app_scan_.valid()) launcher.apps = app_scan_.get();
}

void Halvoris::ensure_backgrounds() {
  if (!backgrounds_loaded_) render_backgrounds();
}

void Halvoris::load_lockscreens(std::uint32_t w, std::uint32_t h) {
  BackgroundSource source{assets::background_path("lockscreen", w, h), assets::background_size(w, h)};
  if (source == lockscreen_source_) return;
  // A job for a size that no longer holds ends before the next one starts (the assignment waits).
  lockscreen_job_ = assets::BackgroundJob(source.path, source.size, "lockscreen-svg");
  lockscreen_source_ = std::move(source);
}

void Halvoris::want_lockscreens() {
  if (!lockscreen_source_) load_lockscreens(width, height);
}

void Halvoris::take_lockscreens(bool wait) {
  if (!lockscreen_job_.pending() || (!wait && !lockscreen_job_.ready())) return;
  auto picture = lockscreen_job_.take();
  if (!picture) return;
  launcher.lockscreen.emplace(std::move(*picture));
  // The panel keeps an image of its own (its crop cache is its own), sharing the decoded pixels.
  quick_settings.lockscreen.emplace(ovk::wallpaper::Wallpaper::from_image(launcher.lockscreen->pixels()));
}

void Halvoris::release_panel_pictures() {
  quicksettings::icons::forget_recoloured(quick_settings.icons);
  if (!lockscreen_source_) return;
  lockscreen_job_ = assets::BackgroundJob();
  lockscreen_source_.reset();
  launcher.lockscreen.reset();
  quick_settings.lockscreen.reset();
}

void Halvoris::send_dock_zone() {
  if (!desktop_layout() || width == 0 || height == 0) {
    quick_settings.dock_zone = 0;
    return;
  }
  const std::uint32_t n = overlays::desktop_dock_height(*this);
  notify_compositor(ipc::set_dock_zone_notice(n));
  quick_settings.dock_zone = config.dock.always_visible ? n : 0;
}

}  // namespace halvoris::state
