// Halvoris::update's arms for launches, windows, power actions, the end-session flow and the session
// restore.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "endsession/timers.hpp"
#include "ipc.hpp"
#include "launcher/launch.hpp"
#include "log.hpp"
#include "powermenu.hpp"
#include "session.hpp"
#include "state.hpp"

namespace halvoris::state {

namespace m = halvoris::message;

namespace {
// Starts applications, keeps track of their windows, and runs the end-session flow and the session
// restore. Messages without an arm of their own in Halvoris::handle come to
// handle_launch_window_session. The end_session and restore objects decide what comes next and
// return it as a value; the two carry_out overloads turn that value into compositor notices,
// splashes, timers or the end of the process. The generations handed to timers come back in
// messages, and are passed on to the object that gave them out. A launch takes two turns: one
// queues an activation request, and a later LaunchWithToken starts the program.
std::shared_ptr<spdlog::logger> app_log() { return log::get("halvoris::app"); }
}  // namespace

std::vector<endsession::RunningApp> Halvoris::running_list() const {
  std::vector<endsession::RunningApp> out;
  out.reserve(running.order().size());
  for (const auto& id : running.order()) {
    auto ids = running.app_ids(id);
    out.push_back(endsession::RunningApp{id, std::vector<std::string>(ids.begin(), ids.end())});
  }
  return out;
}

// Performs what end_session decided. finish comes last because finish_session may end the process,
// and the close notices must have gone out by then.
void Halvoris::carry_out(const endsession::Outcome& outcome) {
  if (outcome.dialog_opened) close_quick_settings_now();
  for (const auto& id : outcome.close_ids) notify_compositor(ipc::close_app_id_notice(id));
  if (outcome.timer && sender) {
    // The callback holds its own copy of the sender and no pointer to this state.
    auto s = *sender;
    // A thread that cannot start leaves the wait without a timeout; cancelling still works.
    (void)endsession::start_close_timer([s](Message msg) { return s.send(message::wrap(std::move(msg))); },
                                        *outcome.timer);
  }
  if (outcome.finish) finish_session(outcome.finish->action, outcome.finish->apps);
}

// Only ExitNow ends the process here; after any other result the shell goes on running.
void Halvoris::finish_session(m::PowerAction action, const std::vector<std::string>& ids) {
  if (session::finish(action, ids, platform, platform.wall_clock()) == session::AfterFinish::ExitNow)
    platform.exit_process(0);
}

// Runs after a window has closed and on ShowHomescreen. The list is built afresh, so end_session
// compares against the windows open now.
void Halvoris::check_end_session_closed() {
  auto list = running_list();
  carry_out(end_session.check_closed(endsession::World{list, launcher.apps}));
}

// Performs one restore step; without a step nothing happens. An id the launcher does not know gets
// no splash, but its activation is still requested.
void Halvoris::carry_out(const std::optional<endsession::RestoreStep>& step) {
  if (!step) return;
  if (const auto* entry = launcher.find(step->desktop_id))
    splashes.start(*entry, config.shell.splash_timeout_secs, platform.now());
  activation_requests_.push_back(step->desktop_id);
  if (sender) {
    auto s = *sender;
    (void)endsession::start_restore_timer([s](Message msg) { return s.send(message::wrap(std::move(msg))); },
                                          step->generation);
  }
}

void Halvoris::handle_launch_window_session(Message& msg) {
  auto launch = [this](const std::string& id) {
    if (const auto* entry = launcher.find(id))
      splashes.start(*entry, config.shell.splash_timeout_secs, platform.now());
    activation_requests_.push_back(id);
  };
  // Fills a list owned by the caller, so the entries outlive the lambda while end_session reads
  // the World.
  auto world = [this](std::vector<endsession::RunningApp>& list) {
    list = running_list();
    return endsession::World{list, launcher.apps};
  };
  std::vector<endsession::RunningApp> list;

  if (auto* a = std::get_if<m::LaunchApp>(&msg)) {
    launch(a->desktop_id);
  } else if (std::holds_alternative<m::LauncherSearchSubmit>(msg)) {
    if (auto id = launcher::selected_result_id(launcher)) launch(*id);
  } else if (auto* t = std::get_if<m::LaunchWithToken>(&msg)) {
    // The splash learns its token before the launch, because AppActivated later finds the splash
    // by that token.
    splashes.set_token(t->desktop_id, t->token);
    bool is_restore = restore.take_restore_launch(t->desktop_id);
    std::optional<std::string> token;
    // An empty token is passed on as no token at all.
    if (!t->token.empty()) token = t->token;
    launcher::launch_app(launcher, t->desktop_id, token, is_restore, platform);
  } else if (auto* act = std::get_if<m::AppActivated>(&msg)) {
    app_log()->info("app_activated token='{}' app_id='{}'", log::redacted(act->token), log::printable(act->app_id));
    splashes.remove_by_token(act->token);
  } else if (auto* p = std::get_if<m::PowerMenuAction>(&msg)) {
    // The menu closes for every choice, Cancel included.
    power_menu_open = false;
    switch (p->action) {
      case m::PowerAction::Lock: notify_compositor(ipc::lock_notice()); break;
      case m::PowerAction::Suspend: powermenu::perform(m::PowerAction::Suspend, platform); break;
      case m::PowerAction::LogOut:
      case m::PowerAction::Reboot:
      case m::PowerAction::PowerOff:
        close_launcher_now();
        carry_out(end_session.choose(p->action, world(list)));
        break;
      case m::PowerAction::Cancel: break;
    }
  } else if (std::holds_alternative<m::EndSessionCancel>(msg)) {
    carry_out(end_session.cancel());
  } else if (std::holds_alternative<m::EndSessionCloseAnyway>(msg) || std::holds_alternative<m::EndSessionForce>(msg)) {
    carry_out(end_session.close_anyway(world(list)));
  } else if (std::holds_alternative<m::EndSessionCloseFirst>(msg)) {
    carry_out(end_session.close_first(world(list)));
  } else if (auto* to = std::get_if<m::EndSessionTimeout>(&msg)) {
    carry_out(end_session.timeout(to->generation, world(list)));
  } else if (std::holds_alternative<m::RestoreSession>(msg)) {
    carry_out(restore.begin(launcher.apps));  // which logs the ids it relaunches
  } else if (auto* rn = std::get_if<m::RestoreNext>(&msg)) {
    carry_out(restore.on_timer(rn->generation));
  } else if (auto* tl = std::get_if<m::Toplevel>(&msg)) {
    const auto& ev = tl->event;
    if (ev.kind == ovk::ToplevelEvent::Kind::Closed) {
      app_log()->info("toplevel closed id={}", ev.id);
      // The handle goes first, so that the check below no longer counts this window as running.
      running.remove_handle(ev.id);
      check_end_session_closed();
      return;
    }
    // This copy is for the log lines only; matching and tracking use the raw ev.app_id.
    const std::string app_id = log::printable(ev.app_id);
    if (ev.app_id.empty()) {
      app_log()->info("toplevel opened id={} app_id='{}' (empty, ignored)", ev.id, app_id);
      return;
    }
    const launcher::AppEntry* entry = running::resolve_desktop_entry(ev.app_id, launcher.apps);
    std::string desktop;
    if (entry) {
      desktop = entry->window_key().desktop_id;
    } else {
      // A tracked window that changes to an app id without a desktop entry keeps its earlier
      // assignment. An untracked one is listed under its raw app id instead.
      if (running.has_handle(ev.id)) {
        app_log()->debug("toplevel update id={} app_id='{}' (unresolved, handle already tracked — ignored)", ev.id,
                         app_id);
        return;
      }
      desktop = ev.app_id;
    }
    app_log()->info("toplevel opened id={} app_id='{}' → desktop='{}'", ev.id, app_id, log::printable(desktop));
    std::optional<std::string_view> command;
    if (entry) command = entry->exec;
    splashes.remove_for_window(desktop, command, entry ? entry->terminal_emulator : false);
    running.assign(ev.id, desktop, ev.app_id);
    // The window may be the one the restore waits for; if so, the returned step launches the next
    // application.
    carry_out(restore.on_window(desktop));
  }
}

}  // namespace halvoris::state
