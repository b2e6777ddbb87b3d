#pragma once
// The shell's whole state, owned by the toolkit's loop and touched on the loop thread only. Worker
// threads reach it through the channels held here and through the loop's message sender.
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/system_workers.hpp"
#include "assets.hpp"
#include "background_job.hpp"
#include "channel.hpp"
#include "config.hpp"
#include "drag.hpp"
#include "endsession.hpp"
#include "endsession/restore.hpp"
#include "homescreen/home.hpp"
#include "launcher/icon_cache.hpp"
#include "launcher/mod.hpp"
#include "message.hpp"
#include "mpris/bus.hpp"
#include "overlays/osd.hpp"
#include "ovk/app.hpp"
#include "ovk/wallpaper.hpp"
#include "platform.hpp"
#include "quicksettings/mod.hpp"
#include "running.hpp"
#include "splash/list.hpp"
#include "system/dbus_service.hpp"

namespace halvoris::state {

// What the state was built with besides the settings: the platform, and whether to start the
// long-lived worker threads (tests build the state without them).
struct Options {
  platform::Platform platform = platform::Platform::process();
  bool start_workers = true;
};

// The full name of the login user (USER, else LOGNAME) from the password file under the platform's
// root: the fifth field of the first line for that login, up to its first comma, trimmed. The login name
// itself when the file cannot be read or is not UTF-8, no line matches or that line has no such name.
[[nodiscard]] std::string display_name(const platform::Platform& p);
// Light or dark by the time of day: light from 07:00:00 up to but not including 19:00:00.
[[nodiscard]] bool dark_by_time(std::uint32_t seconds_of_day);
// Light or dark by the preference, the time rule for auto.
[[nodiscard]] bool decide_dark(config::ThemePreference pref, const platform::Platform& p);
// Starts `gsettings set org.gnome.desktop.interface color-scheme prefer-dark|prefer-light`, detached.
void sync_system_color_scheme(const platform::Platform& p, bool dark);
// The compositor's layout hint: QUARN_MOBILE exactly "1" or "0", else none.
[[nodiscard]] std::optional<bool> mobile_hint(const platform::Platform& p);

class Halvoris final : public ovk::App {
 public:
  // Builds the state once, before the loop starts; never fails.
  [[nodiscard]] static std::unique_ptr<Halvoris> create(config::ShellConfig config, Options options = {});

  // ovk::App
  const char* app_id() override { return "halvoris"; }
  std::optional<ovk::WindowConfig> window_config() override { return std::nullopt; }
  void on_start(ovk::MessageSender sender) override;
  std::vector<ovk::Message> poll() override;
  std::vector<std::string> activation_requests() override;
  ovk::RedrawTargets redraw_targets(const ovk::Message& m) override;
  void update(ovk::Message message) override;
  std::int32_t drag_motion(float x, float y) override;
  std::vector<ovk::OverlaySpec> overlays() override;
  ovk::Element view() override;
  // Every output besides the main surface's shows the wallpaper, cut to its shape.
  ovk::Element secondary_view(std::uint32_t width, std::uint32_t height) override;
  void on_first_frame() override;
  std::vector<ovk::SubsurfaceSpec> subsurface_view() override;
  std::optional<const char*> focus_request() override;
  void resized(std::uint32_t width, std::uint32_t height) override;
  bool is_animating() override;
  std::optional<platform::Instant> next_deadline() override;
  bool defer_main_redraw() override;
  std::string overlay_title(ovk::OverlayId id) override;
  std::optional<ovk::DragPosition> drag_position() override;
  bool can_drop(float x, float y) override;
  void drop_item(float x, float y) override;
  void horizontal_pan(float offset) override;
  std::optional<ovk::Message> key_message(const ovk::KeyInput& key, const ovk::Modifiers& mods) override;
  std::optional<ovk::Message> activation_token_message(const std::string& key, const std::string& token) override;
  std::optional<ovk::Message> toplevel_message(const ovk::ToplevelEvent& event) override;
  float swipe_threshold() override;
  float top_zone_fraction() override;
  void pull_progress(float progress) override;
  void vertical_pan(std::optional<float> up, std::optional<float> down) override;
  bool main_view_settled() override;
  void gesture_released(const ovk::input::gesture::ReleaseOutcome& outcome) override;

  // The same operations on the shell's own message type, for the harness and for direct calls.
  std::vector<Message> poll_messages();
  ovk::RedrawTargets redraw_targets_of(const Message& m);
  void handle(Message m);

  // Shared procedures.
  void apply_dark(bool dark);
  void render_backgrounds();
  // The backgrounds wait for the first size, so each is drawn once at the size it is shown at; a view
  // asked for before any size gets them at the smallest size.
  void ensure_backgrounds();
  // Starts drawing the lock-screen pictures for the current size, off the loop thread, unless they were
  // asked for before: a view is about to show them.
  void want_lockscreens();
  // The lock-screen pictures, drawn off the loop thread: `wait` false takes them only when done.
  void take_lockscreens(bool wait);
  // Only the open quick-settings panel shows the lock-screen pictures and its recoloured icons: once it
  // is closed they go, and the next opening draws them again (about 11 ms for the shipped picture at
  // 1920 px, a fraction of a millisecond for the icons).
  void release_panel_pictures();
  void send_dock_zone();
  void scale_changed(std::uint32_t scale);
  // Starts loading, off the loop thread, the application icons not yet cached at the size for w × h,
  // those on the screen first. Before the first frame it only notes the size: that frame decodes what
  // it shows itself, and warming the rest meanwhile would compete with it.
  void prewarm_icons(std::uint32_t w, std::uint32_t h);
  void close_launcher_now() { launcher.reset(); }
  void close_quick_settings_now() { quick_settings.close_now(); }
  [[nodiscard]] std::int32_t launcher_row_step() const;
  // The desktop layout (one grid, dock overlay) rather than pages, by the display mode, the
  // compositor's hint and the surface's shape.
  [[nodiscard]] bool desktop_layout() const;
  // Sends a notice to the compositor when its socket is known.
  void notify_compositor(const std::string& json) const;
  [[nodiscard]] platform::Instant now() const { return platform.now(); }
  // The end-session flow: the open applications (the shell's own left out), saving the session and
  // carrying out the action, the re-check that finishes a close-first wait, the next restore step.
  [[nodiscard]] std::vector<endsession::RunningApp> running_list() const;
  // Carries out what the end-session flow asks, in order: close requests, the timer, the finish.
  void carry_out(const endsession::Outcome& outcome);
  void finish_session(message::PowerAction action, const std::vector<std::string>& ids);
  void check_end_session_closed();
  void carry_out(const std::optional<endsession::RestoreStep>& step);
  // The system handler, offered every message first; true when it took the message.
  bool handle_system_message(const Message& m);
  // The volume, mute, brightness and toggle workers, made on `platform` at their first use.
  SystemWorkers& system_workers();
  // Takes the toggle outcomes that arrived; true when a tile's state changed.
  bool take_toggle_results();
  // Makes each send on `rx` wake the loop (once the loop's sender is known), so that the poll takes
  // the value when it arrives. The wake-up is an empty message: it redraws nothing by itself.
  template <class T>
  void wake_loop_on(channel::Receiver<T>& rx) const {
    if (!sender) return;
    rx.wake_with([s = *sender] { (void)s.send(ovk::Message{}); });
  }

  // ---- state (fields of the shell; see the module of each sub-state) ----
  platform::Platform platform;

  // Links to other threads.
  channel::Receiver<system::SystemStatus> status_rx;
  channel::Receiver<mpris::MprisSnapshot> media_rx;
  channel::Sender<mpris::MprisCommand> media_tx;
  std::optional<ovk::MessageSender> sender;
  std::unique_ptr<SystemWorkers> workers;  // see system_workers()

  // Sub-states.
  launcher::LauncherState launcher;
  quicksettings::QuickSettingsPanel quick_settings;
  running::RunningApps running;
  launcher::icon_cache::IconCache icon_cache;
  // The end-session state with its generation.
  endsession::EndSessionFlow end_session;
  std::optional<drag::DragState> drag;
  system::SystemStatus status;
  std::optional<mpris::MprisSnapshot> media;

  // Settings, environment and appearance.
  config::ShellConfig config;
  config::ThemePreference theme_preference = config::ThemePreference::Auto;
  bool dark = false;
  std::shared_ptr<const ovk::wallpaper::Wallpaper> wallpaper;
  assets::BuiltinAssets assets;
  std::optional<std::string> compositor_socket;
  std::optional<std::string> session_sock;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t scale = 1;

  // Launching and session restore.
  splash::SplashList splashes;
  std::vector<std::string> activation_requests_;
  // The saved session, the relaunch queue, the application awaited, its generation and the restore set.
  endsession::SessionRestore restore;
  bool ready = false;

  // Overlay and dialog state.
  overlays::Osd osd;
  std::optional<std::string> app_info;
  std::optional<drag::EditTarget> edit_target;
  bool edit_mode = false;
  std::array<ovk::ImageRef, 5> power_icons{};
  bool power_menu_open = false;
  bool calendar_open = false;
  std::int32_t calendar_year = 0;
  std::uint8_t calendar_month = 1;

  // Home-screen motion.
  std::size_t current_page = 0;
  float page_offset = 0.0f;
  bool panning = false;
  std::optional<platform::Instant> last_pan;
  std::optional<float> held_pan;  // the newest pan offset not yet shown, held back by the throttle
  homescreen::Settle settle;
  std::optional<std::size_t> pan_origin_page;
  std::uint8_t pan_start_frames = 0;
  std::uint8_t pan_end_frames = 0;
  std::optional<std::pair<float, float>> drag_origin;
  bool dragging = false;
  homescreen::DockMotion dock;
  struct LauncherSeen {
    bool shown = false;
    bool open = false;
  } launcher_seen;
  bool page_subsurfaces_active = false;
  std::size_t page_subsurfaces_base = 0;  // the page the page subsurfaces were last painted around

 private:
  // What the backgrounds were last loaded from, so that a size or mode change that picks the same file
  // at the same size keeps the pixels instead of decoding or rasterising them again.
  struct BackgroundSource {
    std::optional<std::filesystem::path> path;
    std::uint32_t size = 0;
    bool operator==(const BackgroundSource&) const = default;
  };
  std::optional<BackgroundSource> wallpaper_source_;
  std::optional<BackgroundSource> lockscreen_source_;
  // The wallpaper of the size every phone-sized first frame asks for, drawn while the shell connects;
  // the first size takes it when it asks for that same source (early_wallpaper_source_), else drops it.
  assets::BackgroundJob early_wallpaper_;
  std::optional<BackgroundSource> early_wallpaper_source_;
  void start_early_wallpaper();
  void drop_early_wallpaper();
  // The desktop entries, read on a worker while the shell connects; taken before anything looks at them.
  std::future<std::vector<launcher::AppEntry>> app_scan_;
  void finish_app_scan();
  // The desktop's colour scheme is told of the start-up mode once the first frame is up.
  bool color_scheme_unsent_ = false;
  void load_lockscreens(std::uint32_t w, std::uint32_t h);
  bool backgrounds_loaded_ = false;
  assets::BackgroundJob lockscreen_job_;
  mutable bool mobile_hint_read_ = false;
  mutable std::optional<bool> mobile_hint_;
  bool first_frame_shown_ = false;
  std::vector<std::uint32_t> prewarm_after_first_frame_;  // icon sizes asked for before it
  void prewarm_at(std::uint32_t icon_size);
  // The main surface's tree (view() adds the first frame's icon decoding around it).
  ovk::Element home_view();

  explicit Halvoris(Options options)
      : platform(std::move(options.platform)), start_workers_(options.start_workers) {}
  bool start_workers_ = true;
  void handle_launch_window_session(Message& m);
  // The home pages pan, settle, or hand over between the main surface and their subsurfaces: the main
  // surface itself shows this motion.
  [[nodiscard]] bool home_strip_moving() const;
};

}  // namespace halvoris::state

namespace halvoris {
using state::Halvoris;
}  // namespace halvoris
