/*
 * Moves the drawer between closed, opening, open and closing, and keeps the search hits for the
 * current query. toggle and finish_wipe set only the target, by way of open_anim or close_delay;
 * the steps in between are taken by whoever polls the state. reset skips all of that and puts the
 * drawer's fields straight to closed, leaving the applications, recents and images as they are.
 */
#include "launcher/mod.hpp"

#include "launcher/search.hpp"

namespace halvoris::launcher {

void LauncherState::close() {
  query.clear();
  selected = 0;
  focus_requests = 0;
  if (open_anim) open_anim->last_tick.reset();
  if (settled_open) {
    // The poll starts the close animation two turns later, so the drawer's last frame stays up while
    // the overlay hands over.
    close_delay = 2;
    open_anim.reset();
  } else {
    open_anim = animation::Anim{0.0f, std::nullopt};
  }
}

void LauncherState::toggle() {
  // An opening drawer, or one resting partly open, turns round and closes. These tests come before
  // the one for settled_open.
  bool opening = animation::towards(open_anim, 1.0f);
  bool resting_visible = !open_anim && progress > 0.0f;
  if (opening || resting_visible) {
    close();
    return;
  }
  if (close_delay != 0) {
    close_delay = 0;
    return;
  }
  if (settled_open) return;
  open_anim = animation::Anim{1.0f, std::nullopt};
  wipe_active = false;
}

void LauncherState::finish_wipe(bool committed, float p) {
  // A wipe that closes has the opposite sense: committed means close, and otherwise the drawer
  // stays as it was.
  if (closing_wipe) {
    closing_wipe = false;
    if (committed) close();
    return;
  }
  wipe_active = false;
  swipe_opening = false;
  // Progress is set to where the wipe ended, so that a following animation can go on from there.
  progress = animation::unit(p);
  if (!committed) {
    close();
    return;
  }
  if (close_delay != 0) {
    close_delay = 0;
    return;
  }
  if (settled_open || animation::towards(open_anim, 1.0f)) return;
  open_anim = animation::Anim{1.0f, std::nullopt};
}

void LauncherState::reset() {
  query.clear();
  selected = 0;
  open_anim.reset();
  progress = 0.0f;
  wipe_active = false;
  settled_open = false;
  closing_wipe = false;
  touch_closing = false;
  swipe_opening = false;
  focus_requests = 0;
  settle_frames = 0;
  close_delay = 0;
}

const AppEntry* LauncherState::find(std::string_view id) const {
  for (const auto& a : apps)
    if (a.id == id) return &a;
  return nullptr;
}

const std::vector<ScoredMatch>& LauncherState::results() const {
  Results& r = results_;
  // The list is compared by address and length only, so an entry edited in place would not trigger
  // a new search.
  if (!r.valid || r.query != query || r.apps != apps.data() || r.count != apps.size()) {
    r.hits = search_hits(apps, query);
    r.query = query;
    r.apps = apps.data();
    r.count = apps.size();
    r.valid = true;
  }
  return r.hits;
}

std::optional<std::string> selected_result_id(const LauncherState& state) {
  // An empty query matches every application, so without this test the first one would count as
  // selected.
  if (state.query.empty()) return std::nullopt;
  const auto& hits = state.results();
  if (state.selected >= hits.size()) return std::nullopt;
  return state.apps[hits[state.selected].index].id;
}

}  // namespace halvoris::launcher
