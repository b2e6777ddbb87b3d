// Halvoris::update: every message changes the state here, after the system handler has declined it.
#include <type_traits>

#include "config.hpp"
#include "i18n.hpp"
#include "ipc.hpp"
#include "launcher/launch.hpp"
#include "launcher/search.hpp"
#include "log.hpp"
#include "state.hpp"

namespace halvoris::state {

namespace m = halvoris::message;

namespace {

// Applies each message to the shell's state. update unwraps the message, handle offers it to the
// system handler first, and what that declines goes through one std::visit over the lambdas below.
// Overloaded merges those lambdas into a single callable, where an arm for the exact message type
// wins over the generic last one. That last arm passes everything else to
// handle_launch_window_session, so a new message type without an arm still compiles and ends up
// there. The arms share one reading of the clock, taken after the system handler has declined.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} work out its template arguments from the lambdas, whose types cannot be
// written down.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Anything that does not unwrap to a shell message, such as a worker's empty wake-up, is dropped
// here.
void Halvoris::update(ovk::Message message) {
  if (const Message* msg = message::unwrap(message)) handle(*msg);
}

void Halvoris::handle(Message msg) {
  // Ticks and frames come many times a second; every other message is worth a line when debugging.
  if (!std::holds_alternative<m::StatusTick>(msg) && !std::holds_alternative<m::AnimationFrame>(msg))
    log::get("halvoris::app")->debug("Handling {}", message::name(msg));
  // A message the system handler accepts is finished, so an arm added below for such a type would
  // not run.
  if (handle_system_message(msg)) return;
  const auto now = platform.now();

  // Moves the launcher's selection and stops at both ends instead of wrapping. With 5 results and
  // index 3 selected, a step of 4 gives 7, which is clamped to 4. The sums are signed, so a step
  // of -1 from index 0 gives -1 and is clamped to 0. With an empty query the selection stays as it
  // is.
  auto move_selection = [this](std::int32_t step) {
    if (launcher.query.empty()) return;
    auto n = static_cast<std::int32_t>(launcher.results().size());
    if (n == 0) {
      launcher.selected = 0;
      return;
    }
    auto next = static_cast<std::int32_t>(launcher.selected) + step;
    launcher.selected = static_cast<std::size_t>(std::clamp(next, 0, n - 1));
  };

  std::visit(
      Overloaded{
          [&](const m::StatusTick&) {
            // The mode is decided again at each status sample, since an automatic preference can
            // change with the time of day.
            apply_dark(decide_dark(theme_preference, platform));
            splashes.expire(now);
          },
          [&](const m::AnimationFrame&) {},
          [&](const m::RedrawMain&) {},
          [&](const m::ColorSchemeChanged& c) {
            // An outside change is followed only while the preference is Auto, and following it
            // replaces Auto with a fixed choice. Starting from Auto and light, a change to dark
            // sets Dark; a later change to light is then ignored.
            if (c.dark == dark || theme_preference != config::ThemePreference::Auto) return;
            theme_preference = c.dark ? config::ThemePreference::Dark : config::ThemePreference::Light;
            apply_dark(c.dark);
          },
          [&](const m::OpenQuickSettings&) {
            calendar_open = false;
            quick_settings.toggle(now);
          },
          [&](const m::StartWipeDown&) {
            calendar_open = false;
            quick_settings.begin_pull(0.0f);
          },
          [&](const m::Wiping& w) {
            calendar_open = false;
            quick_settings.begin_pull(w.progress);
          },
          [&](const m::WipeDone& w) {
            calendar_open = false;
            quick_settings.finish_wipe(w.committed, w.progress, now);
          },
          [&](const m::ToggleCalendar&) {
            // The calendar and the quick-settings panel give way to each other: this arm closes
            // the panel, and the arms that open or pull the panel close the calendar.
            close_quick_settings_now();
            calendar_open = !calendar_open;
            // Opening starts at the current month, whichever month was shown last.
            if (calendar_open) {
              auto today = platform.local_time();
              calendar_year = today.year;
              calendar_month = today.month;
            }
          },
          [&](const m::CalendarShowMonth& c) {
            calendar_month = c.month;
            calendar_year = c.year;
          },
          [&](const m::RevealDock&) {
            if (config.dock.always_visible) return;
            // The deadline is cleared before the early return, so a pending hide is cancelled even
            // when the dock is already fully out.
            dock.hide_deadline.reset();
            if (animation::towards(dock.anim, 1.0f) && dock.progress >= 1.0f) return;
            dock.anim = animation::Anim{1.0f, std::nullopt};
          },
          [&](const m::HideDock&) {
            if (config.dock.always_visible) return;
            homescreen::schedule_dock_hide(dock, now);
          },
          [&](const m::LauncherSelectPrev&) { move_selection(-1); },
          [&](const m::LauncherSelectNext&) { move_selection(1); },
          [&](const m::LauncherSelectUp&) { move_selection(-launcher_row_step()); },
          [&](const m::LauncherSelectDown&) { move_selection(launcher_row_step()); },
          [&](const m::ActivateRunningApp& a) { notify_compositor(ipc::activate_app_id_notice(a.app_id)); },
          [&](const m::LauncherQueryChanged& q) {
            launcher.query = q.query;
            launcher.selected = 0;
          },
          [&](const m::LauncherSearchOpen& q) {
            if (!launcher.is_shown()) {
              // During the countdown the closing movement has not begun, as the poll starts it
              // when the count reaches 0. Clearing the count is therefore enough to keep the
              // launcher up, without an opening animation.
              if (launcher.close_delay != 0) {
                launcher.close_delay = 0;
              } else {
                launcher.open_anim = animation::Anim{1.0f, std::nullopt};
                launcher.wipe_active = false;
              }
              close_quick_settings_now();
            }
            launcher.query = q.query;
            launcher.selected = 0;
          },
          [&](const m::OpenEditMenu& e) {
            edit_mode = true;
            edit_target = drag::begin_edit(*this, e.source, e.desktop_id);
          },
          [&](const m::StartDrag& d) {
            // The home strip is put at rest first, so that no pan or settle moves the pages under
            // the dragged icon. With panning false, the next poll also discards a pan update it
            // was holding back.
            drag_origin.reset();
            page_offset = 0.0f;
            settle.start.reset();
            panning = false;
            dragging = false;
            pan_start_frames = 0;
            pan_end_frames = 0;
            // The page count is stored as it is before the drag, because an edge flip in the poll
            // can append a page.
            drag = drag::DragState{d.desktop_id, d.source, 0.0f, 0.0f, config.mobile.pages.size(), {}, {}, false};
            if (std::holds_alternative<m::ItemSource::Launcher>(d.source.value)) close_launcher_now();
          },
          [&](const m::ShowAppInfo&) {
            if (!edit_target) return;
            app_info = edit_target->id;
            edit_target.reset();
          },
          [&](const m::RemoveFromHomescreen&) {
            auto target = std::move(edit_target);
            // Moving from an optional leaves it engaged, so it must be reset to count as empty.
            edit_target.reset();
            if (!target) return;
            // The configuration is saved only if an item was really removed. When saving fails,
            // the removal stays in effect in memory.
            if (!drag::remove_item(*this, target->source, target->id)) return;
            if (auto saved = config.save(platform.env); !saved)
              std::fprintf(stderr, "[halvoris] failed to save config after remove: %s\n",
                           config::to_string(saved.error()).c_str());
          },
          [&](const m::Uninstall&) {
            std::string name = edit_target ? edit_target->label : i18n::tr("uninstall_fallback_name");
            osd.show_text(i18n::tr("uninstall_not_implemented", "name", name), now);
            edit_target.reset();
          },
          [&](const m::CloseApp&) {
            auto target = std::move(edit_target);
            edit_target.reset();
            edit_mode = false;
            if (!target || !compositor_socket) return;
            // A window's app id can differ from the desktop id it is tracked under, so the latest
            // app id recorded for it is preferred and the desktop id is the fallback.
            auto app_id = running.latest_app_id(target->id).value_or(target->id);
            notify_compositor(ipc::close_app_id_notice(app_id));
          },
          [&](const m::CancelEdit&) {
            edit_target.reset();
            edit_mode = false;
          },
          [&](const m::CloseAppInfo&) { app_info.reset(); },
          [&](const m::ShowPowerMenu&) {
            power_menu_open = true;
            close_quick_settings_now();
          },
          [&](const m::ToggleOverview&) {
            launcher.toggle();
            if (launcher.is_shown()) close_quick_settings_now();
          },
          [&](const m::ToggleLauncher&) {
            launcher.toggle();
            if (launcher.is_shown()) close_quick_settings_now();
          },
          [&](const m::StartLauncherWipe&) {
            // While the quick-settings panel is active, launcher wipes are ignored in all three
            // wipe arms.
            if (quick_settings.is_active()) return;
            if (launcher.is_shown()) {
              // A wipe that starts on a shown launcher is only marked as closing; LauncherWiping
              // then leaves the progress alone until the wipe is done.
              launcher.closing_wipe = true;
              return;
            }
            launcher.wipe_active = true;
            // A running animation would have the poll write progress as well, against the finger.
            launcher.open_anim.reset();
            launcher.progress = 0.0f;
            launcher.close_delay = 0;
            launcher.touch_closing = false;
            launcher.closing_wipe = false;
          },
          [&](const m::LauncherWiping& w) {
            if (quick_settings.is_active() || launcher.closing_wipe) return;
            launcher.wipe_active = true;
            launcher.open_anim.reset();
            launcher.progress = animation::unit(w.progress);
          },
          [&](const m::LauncherWipeDone& w) {
            if (quick_settings.is_active()) return;
            launcher.finish_wipe(w.committed, w.progress);
          },
          [&](const m::ShowHomescreen&) {
            close_launcher_now();
            close_quick_settings_now();
            calendar_open = false;
            power_menu_open = false;
            // The end-session flow is checked here too, without waiting for another window to
            // close.
            check_end_session_closed();
          },
          [&](const m::GoToPage& g) { homescreen::select_page(*this, static_cast<std::size_t>(g.page)); },
          [&](const auto&) { handle_launch_window_session(msg); },
      },
      msg);
}

}  // namespace halvoris::state
