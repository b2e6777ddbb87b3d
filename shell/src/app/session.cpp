// Halvoris::update's arms for launches, windows, power actions, the end-session flow and the session
// restore.
#include <pthread.h>

#include <thread>

#include "endsession.hpp"
#include "ipc.hpp"
#include "launcher/launch.hpp"
#include "log.hpp"
#include "powermenu.hpp"
#include "session.hpp"
#include "state.hpp"

namespace halvoris::state {

namespace m = halvoris::message;

namespace {

std::shared_ptr<spdlog::logger> app_log() { return log::get("halvoris::app"); }

std::string quoted_list(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    out += log::printable(ids[i]);
    out += '"';
  }
  out += "]";
  return out;
}

}  // namespace

std::vector<endsession::OpenApp> Halvoris::open_apps() const {
  return endsession::collect_open_apps(running, launcher.apps, "halvoris");
}

void Halvoris::finish_session(m::PowerAction action, const std::vector<std::string>& ids) {
  endsession::finish(platform, action, ids);
}

void Halvoris::check_end_session_closed() {
  if (!end_session.is_closing()) return;
  if (!open_apps().empty()) return;
  finish_session(end_session.action(), endsession::apps_to_restore(end_session, launcher.apps));
}

void Halvoris::restore_next() {
  ++restore_generation;
  if (restore_queue.empty()) {
    restoring.reset();
    return;
  }
  std::string id = std::move(restore_queue.front());
  restore_queue.pop_front();
  restoring = id;
  if (const auto* entry = launcher.find(id))
    splashes.start(*entry, config.shell.splash_timeout_secs, platform.now());
  restore_launches.insert(id);
  activation_requests_.push_back(id);
  if (sender) {
    auto s = *sender;
    std::uint32_t generation = restore_generation;
    endsession::restore_timer([s](Message msg) { return s.send(message::wrap(std::move(msg))); }, generation);
  }
}

void Halvoris::handle_launch_window_session(Message& msg) {
  auto launch = [this](const std::string& id) {
    if (const auto* entry = launcher.find(id))
      splashes.start(*entry, config.shell.splash_timeout_secs, platform.now());
    activation_requests_.push_back(id);
  };

  if (auto* a = std::get_if<m::LaunchApp>(&msg)) {
    launch(a->desktop_id);
  } else if (std::holds_alternative<m::LauncherSearchSubmit>(msg)) {
    if (auto id = launcher::selected_result_id(launcher)) launch(*id);
  } else if (auto* t = std::get_if<m::LaunchWithToken>(&msg)) {
    splashes.set_token(t->desktop_id, t->token);
    bool restore = restore_launches.erase(t->desktop_id) > 0;
    std::optional<std::string> token;
    if (!t->token.empty()) token = t->token;
    launcher::launch_app(launcher, t->desktop_id, token, restore, platform);
  } else if (auto* act = std::get_if<m::AppActivated>(&msg)) {
    app_log()->info("app_activated token='{}' app_id='{}'", log::redacted(act->token), log::printable(act->app_id));
    splashes.remove_by_token(act->token);
  } else if (auto* p = std::get_if<m::PowerMenuAction>(&msg)) {
    power_menu_open = false;
    switch (p->action) {
      case m::PowerAction::Lock: notify_compositor(ipc::lock_notice()); break;
      case m::PowerAction::Suspend: powermenu::perform(m::PowerAction::Suspend, platform); break;
      case m::PowerAction::LogOut:
      case m::PowerAction::Reboot:
      case m::PowerAction::PowerOff: {
        close_launcher_now();
        auto apps = open_apps();
        if (apps.empty()) {
          finish_session(p->action, {});
        } else {
          close_quick_settings_now();
          end_session.confirm(p->action, std::move(apps));
        }
        break;
      }
      case m::PowerAction::Cancel: break;
    }
  } else if (std::holds_alternative<m::EndSessionCancel>(msg)) {
    end_session.reset();
    ++end_session_generation;
  } else if (std::holds_alternative<m::EndSessionCloseAnyway>(msg) || std::holds_alternative<m::EndSessionForce>(msg)) {
    if (!end_session.is_idle())
      finish_session(end_session.action(), endsession::apps_to_restore(end_session, launcher.apps));
  } else if (std::holds_alternative<m::EndSessionCloseFirst>(msg)) {
    std::uint32_t g = ++end_session_generation;
    end_session.start_closing();
    for (const auto& id : endsession::app_ids_to_close(end_session.listed(), running))
      notify_compositor(ipc::close_app_id_notice(id));
    if (sender) {
      auto s = *sender;
      endsession::close_timer([s](Message m2) { return s.send(message::wrap(std::move(m2))); }, g);
    }
    check_end_session_closed();
  } else if (auto* to = std::get_if<m::EndSessionTimeout>(&msg)) {
    if (to->generation != end_session_generation || !end_session.is_closing()) return;
    auto apps = open_apps();
    if (apps.empty())
      finish_session(end_session.action(), endsession::apps_to_restore(end_session, launcher.apps));
    else
      end_session.mark_stuck(std::move(apps));
  } else if (std::holds_alternative<m::RestoreSession>(msg)) {
    if (!restore_queue.empty() || restoring) return;
    auto saved = std::move(saved_session);
    saved_session.reset();
    if (!saved) return;
    std::vector<std::string> ids;
    for (auto& id : *saved)
      if (launcher.find(id)) ids.push_back(std::move(id));
    if (ids.empty()) return;
    app_log()->info("restoring previous session: {}", quoted_list(ids));
    set_restore_queue(std::move(ids));
    restore_next();
  } else if (auto* rn = std::get_if<m::RestoreNext>(&msg)) {
    if (rn->generation == restore_generation) restore_next();
  } else if (auto* tl = std::get_if<m::Toplevel>(&msg)) {
    const auto& ev = tl->event;
    if (ev.kind == ovk::ToplevelEvent::Kind::Closed) {
      app_log()->info("toplevel closed id={}", ev.id);
      running.remove_handle(ev.id);
      check_end_session_closed();
      return;
    }
    const std::string app_id = log::printable(ev.app_id);
    if (ev.app_id.empty()) {
      app_log()->info("toplevel opened id={} app_id='{}' (empty, ignored)", ev.id, app_id);
      return;
    }
    const launcher::AppEntry* entry = running::resolve_desktop_entry(ev.app_id, launcher.apps);
    std::string desktop;
    if (entry) {
      desktop = entry->id;
    } else {
      if (running.has_handle(ev.id)) {
        app_log()->debug("toplevel update id={} app_id='{}' (unresolved, handle already tracked — ignored)", ev.id,
                         app_id);
        return;
      }
      desktop = ev.app_id;
    }
    app_log()->info("toplevel opened id={} app_id='{}' → desktop='{}'", ev.id, app_id, log::printable(desktop));
    std::optional<std::string> command;
    if (entry) command = entry->exec;
    splashes.remove_for_window(desktop, command, entry ? entry->terminal_emulator : false);
    bool matched = restoring && *restoring == desktop;
    running.assign(ev.id, desktop, ev.app_id);
    if (matched) restore_next();
  }
}

}  // namespace halvoris::state
