/*
 * Holds the one theme in use, with its light or dark mode, behind a shared lock. Readers get a
 * handle with its own reference to the theme, so it stays usable after a switch. The first read
 * tries to load "default" and otherwise takes an embedded black and white theme; set_theme
 * replaces whichever is there. An exception during a locked update marks the store, and later
 * reads and updates then abort the process.
 */
#include "ovk/theme/active.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "ovk/theme/assets.hpp"
#include "ovk/theme/search.hpp"

namespace ovk::theme::active {
namespace {

enum class State { NotInitialised, Fallback, Loaded };

// `lock` guards the other fields. `theme` stays null until initialise or set_theme has filled it.
struct Store {
  std::shared_mutex lock;
  std::shared_ptr<const Theme> theme;
  ThemeMode mode = ThemeMode::Light;
  State state = State::NotInitialised;
  bool poisoned = false;  // a failure escaped while the write lock was held
};

Store& store() {
  static Store s;
  return s;
}

[[noreturn]] void poisoned() {
  std::fputs("theme: ACTIVE poisoned\n", stderr);
  std::abort();
}

ActiveTheme handle(const Store& s) {
  return ActiveTheme{s.theme, s.mode, s.state == State::Fallback};
}

// Runs `f` with the write lock; an exception leaving it marks the store broken for good.
template <class F>
auto with_write_lock(F&& f) {
  // The lock is not recursive, so `f` must not call active_theme, set_theme or set_dark.
  Store& s = store();
  std::unique_lock lock(s.lock);
  if (s.poisoned) poisoned();
  try {
    return f(s);
  } catch (...) {
    s.poisoned = true;
    throw;
  }
}

void initialise(Store& s) {
  auto loaded = search::load_theme("default");
  if (loaded) {
    s.theme = std::make_shared<const Theme>(std::move(*loaded));
    s.state = State::Loaded;
  } else {
    std::fprintf(stderr,
                 "[ovk] default theme not found (%s); using embedded B/W fallback. Install the "
                 "`ovk-theme-default` Debian package (Provides: ovk-theme) or set `OVK_THEMES_DIR` to a "
                 "directory containing `default/theme.json` to get the real theme back.\n",
                 to_string(loaded.error()).c_str());
    s.theme = std::make_shared<const Theme>(fallback_theme());
    // Fallback counts as initialised, so later reads do not try the disk again.
    s.state = State::Fallback;
  }
  s.mode = ThemeMode::Light;
}

void put_color(SlotMap& slots, const char* name, Color c) {
  slots.emplace(name, Slot{Slot::Color{c}, {}});
}

}  // namespace

ActiveTheme active_theme() {
  Store& s = store();
  {
    std::shared_lock lock(s.lock);
    if (s.poisoned) poisoned();
    if (s.state != State::NotInitialised) return handle(s);
  }
  return with_write_lock([](Store& st) {
    // Another thread may have initialised the store after the shared lock was released, so the
    // state is tested again.
    if (st.state == State::NotInitialised) initialise(st);
    return handle(st);
  });
}

void set_theme(Theme theme) {
  // Allocated before the lock is taken, so a failure here leaves the store untouched and unmarked.
  auto shared = std::make_shared<const Theme>(std::move(theme));
  std::shared_ptr<const Theme> old;
  with_write_lock([&](Store& s) {
    if (s.state == State::NotInitialised) s.mode = ThemeMode::Light;
    old = std::move(s.theme);
    s.theme = std::move(shared);
    s.state = State::Loaded;
    // Lock order is store first, then icon cache. The icon lookups let go of the store lock before
    // they take the cache lock, so the two cannot deadlock.
    assets::clear_catalogue_cache();
  });
  // `old` is released here, outside the lock.
}

// The store is initialised first because initialise sets Light and would otherwise overwrite the
// mode chosen here.
void set_dark(bool dark) {
  (void)active_theme();
  with_write_lock([dark](Store& s) { s.mode = dark ? ThemeMode::Dark : ThemeMode::Light; });
}

// Both modes get the same slot names, so a lookup that works in one works in the other.
Theme fallback_theme() {
  Theme t;
  t.id = "fallback";
  t.name = "Fallback (B/W)";
  SlotMap& light = t.modes[0].slots;
  SlotMap& dark = t.modes[1].slots;
  put_color(light, "bg-page", {1, 1, 1, 1});
  put_color(dark, "bg-page", {0, 0, 0, 1});
  put_color(light, "surface", {1, 1, 1, 1});
  put_color(dark, "surface", {0, 0, 0, 1});
  put_color(light, "surface-alt", {0.95f, 0.95f, 0.95f, 1});
  put_color(dark, "surface-alt", {0.1f, 0.1f, 0.1f, 1});
  put_color(light, "text-primary", {0, 0, 0, 1});
  put_color(dark, "text-primary", {1, 1, 1, 1});
  put_color(light, "text-secondary", {0, 0, 0, 0.6f});
  put_color(dark, "text-secondary", {1, 1, 1, 0.6f});
  put_color(light, "accent", {0, 0, 0, 1});
  put_color(dark, "accent", {1, 1, 1, 1});
  put_color(light, "divider", {0, 0, 0, 0.1f});
  put_color(dark, "divider", {1, 1, 1, 0.1f});
  put_color(light, "icon", {0, 0, 0, 1});
  put_color(dark, "icon", {1, 1, 1, 1});
  return t;
}

namespace testing {
void reset() {
  Store& s = store();
  std::unique_lock lock(s.lock);
  s.theme.reset();
  s.mode = ThemeMode::Light;
  s.state = State::NotInitialised;
}
}  // namespace testing

}  // namespace ovk::theme::active
