/*
 * Each EndSessionFlow method reads the current state and the World it is given, changes the state,
 * and returns what the caller must do as an Outcome. choose opens Confirm, close_first moves it to
 * Closing, and timeout moves Closing to Stuck if something is still open. The paths that end the
 * session go through finish, which empties the state, so the ids to restore are collected from the
 * state before that call. generation_ links a close timer to the wait it was started for.
 */
#include "endsession.hpp"

#include <algorithm>

namespace halvoris::endsession {

namespace {

// The result points into the caller's array, or is null for an unknown id. With duplicate ids the
// first entry wins.
const AppEntry* find_entry(std::span<const AppEntry> apps, std::string_view id) {
  auto it = std::find_if(apps.begin(), apps.end(), [&](const AppEntry& e) { return e.id == id; });
  return it == apps.end() ? nullptr : &*it;
}

bool ends_session(PowerAction a) {
  return a == PowerAction::LogOut || a == PowerAction::Reboot || a == PowerAction::PowerOff;
}

}  // namespace

void EndSessionState::confirm(PowerAction action, std::vector<OpenApp> apps) {
  value_ = Confirm{std::move(apps), action};
}

void EndSessionState::start_closing() {
  // The new Closing is complete before the assignment destroys the Confirm that `c` points to, so
  // moving the list out of it here is in order.
  if (auto* c = std::get_if<Confirm>(&value_)) value_ = Closing{std::move(c->apps), c->action};
}

void EndSessionState::mark_stuck(std::vector<OpenApp> remaining) {
  if (auto* c = std::get_if<Closing>(&value_)) {
    value_ = Stuck{std::move(c->apps), std::move(remaining), c->action};
  } else {
    value_ = Idle{};
  }
}

std::span<const OpenApp> EndSessionState::apps() const {
  return std::visit(
      [](const auto& s) -> std::span<const OpenApp> {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, Idle>) {
          return {};
        } else {
          // The span points into the vector held by the state, so use it before the state changes.
          return s.apps;
        }
      },
      value_);
}

std::optional<PowerAction> EndSessionState::action() const {
  return std::visit(
      [](const auto& s) -> std::optional<PowerAction> {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, Idle>) {
          return std::nullopt;
        } else {
          return s.action;
        }
      },
      value_);
}

std::vector<OpenApp> collect_open_apps(std::span<const RunningApp> running, std::span<const AppEntry> apps,
                                       std::string_view own_app_id) {
  std::vector<OpenApp> out;
  for (const auto& r : running) {
    if (std::find(r.app_ids.begin(), r.app_ids.end(), own_app_id) != r.app_ids.end()) continue;
    // The desktop id stands in as the name, so an application without an entry is still listed and
    // still asked to close.
    OpenApp app{r.desktop_id, r.desktop_id, std::nullopt};
    if (const auto* e = find_entry(apps, r.desktop_id)) {
      app.name = e->name;
      app.icon = e->icon;
    }
    out.push_back(std::move(app));
  }
  return out;
}

std::vector<std::string> app_ids_to_close(std::span<const OpenApp> listed, std::span<const RunningApp> running) {
  std::vector<std::string> ids;
  for (const auto& app : listed) {
    auto it = std::find_if(running.begin(), running.end(),
                           [&](const RunningApp& r) { return r.desktop_id == app.desktop_id; });
    // An application that has gone since it was listed still gets a request, under its desktop id.
    // With "a" recorded as {"a1", "a2"} and "b" not running, the result is a1, a2, b.
    if (it == running.end() || it->app_ids.empty()) {
      ids.push_back(app.desktop_id);
    } else {
      ids.insert(ids.end(), it->app_ids.begin(), it->app_ids.end());
    }
  }
  return ids;
}

std::vector<std::string> apps_to_restore(const EndSessionState& state, std::span<const AppEntry> apps) {
  std::vector<std::string> ids;
  for (const auto& app : state.apps()) {
    if (find_entry(apps, app.desktop_id)) ids.push_back(app.desktop_id);
  }
  return ids;
}

Outcome EndSessionFlow::finish(PowerAction action, std::vector<std::string> apps) {
  state_.reset();
  // A timer still sleeping carries the old number, so timeout will drop its message.
  ++generation_;
  Outcome o;
  o.finish = Finish{action, std::move(apps)};
  return o;
}

Outcome EndSessionFlow::choose(PowerAction action, const World& world) {
  if (!ends_session(action)) return {};
  auto open = collect_open_apps(world.running, world.apps, world.own_app_id);
  if (open.empty()) return finish(action, {});
  state_.confirm(action, std::move(open));
  return Outcome{.dialog_opened = true};
}

Outcome EndSessionFlow::cancel() {
  state_.reset();
  ++generation_;
  return {};
}

Outcome EndSessionFlow::close_anyway(const World& world) {
  auto action = state_.action();
  if (!action) return {};
  return finish(*action, apps_to_restore(state_, world.apps));
}

Outcome EndSessionFlow::close_first(const World& world) {
  // A new number on each call makes an earlier timer stale, so pressing again while Closing
  // restarts the full wait.
  const std::uint32_t g = ++generation_;
  state_.start_closing();
  Outcome o;
  o.close_ids = app_ids_to_close(state_.apps(), world.running);
  o.timer = g;
  // Everything may have closed already. finish then moves the generation past g: with g = 5 it
  // becomes 6, and the timer returned here has no effect when it fires.
  Outcome done = check_closed(world);
  o.finish = std::move(done.finish);
  return o;
}

Outcome EndSessionFlow::timeout(std::uint32_t generation, const World& world) {
  if (generation != generation_ || !std::holds_alternative<EndSessionState::Closing>(state_.value())) return {};
  // The list is taken afresh, so an application opened during the wait also keeps the session from
  // ending.
  auto open = collect_open_apps(world.running, world.apps, world.own_app_id);
  if (open.empty()) return finish(*state_.action(), apps_to_restore(state_, world.apps));
  state_.mark_stuck(std::move(open));
  return {};
}

Outcome EndSessionFlow::check_closed(const World& world) {
  if (!std::holds_alternative<EndSessionState::Closing>(state_.value())) return {};
  if (!collect_open_apps(world.running, world.apps, world.own_app_id).empty()) return {};
  return finish(*state_.action(), apps_to_restore(state_, world.apps));
}

}  // namespace halvoris::endsession
