#pragma once
// The launcher's part of the shell state: the application list, the search, the recents, how far the
// drawer is open and why, the keyboard selection, and the drawer's own images.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "animation.hpp"
#include "launcher/app_grid.hpp"
#include "launcher/search.hpp"
#include "ovk/image.hpp"
#include "ovk/wallpaper.hpp"
#include "ovk/color.hpp"

namespace halvoris::launcher {

// The built-in icons of the drawer (0 log out, 1 settings, 2 suspend, 3 restart, 4 power off, 5 close,
// 6 search) and their tinted copies, one per source raster.
struct LauncherIcons {
  std::array<ovk::ImageRef, 7> icons{};
  struct Tinted {
    ovk::Color color;
    ovk::ImageRef image;
  };
  std::map<const ovk::Image*, Tinted> tinted;
};

struct LauncherState {
  std::vector<AppEntry> apps;
  std::string query;
  std::vector<std::string> recents;  // newest first, at most 8
  std::optional<animation::Anim> open_anim;
  ovk::ImageRef default_icon;
  std::size_t selected = 0;
  LauncherIcons icons;
  std::uint64_t revision = 0;
  float progress = 0.0f;
  bool wipe_active = false;
  bool settled_open = false;
  bool closing_wipe = false;
  bool touch_closing = false;  // a touch drag on the open drawer is closing it
  bool swipe_opening = false;  // an upward swipe on the shell's own surface is opening it
  std::uint64_t icon_arrivals = 0;  // prewarmed icons taken into the cache while the drawer was drawn
  std::uint8_t focus_requests = 0;
  std::uint8_t settle_frames = 0;
  std::uint8_t close_delay = 0;
  std::optional<ovk::wallpaper::Wallpaper> lockscreen;

  // Settled open, animating, or partly open.
  [[nodiscard]] bool is_shown() const { return settled_open || open_anim.has_value() || progress > 0.0f; }
  // Sliding, pulled, partly open at rest, or in the turns that hand it between the drawer and the
  // settled overlay: anything but closed or settled open.
  [[nodiscard]] bool in_transition() const {
    return open_anim.has_value() || wipe_active || close_delay != 0 || settle_frames != 0 ||
           (!settled_open && progress > 0.0f);
  }

  // On its way closed: the turns before the close animation, or the animation towards 0.
  [[nodiscard]] bool closing() const { return close_delay != 0 || animation::towards(open_anim, 0.0f); }

  void toggle();
  void finish_wipe(bool committed, float progress);
  // Gone at once, without animation: after a launch, and when something else takes the screen.
  void reset();
  // The first entry with this desktop id.
  [[nodiscard]] const AppEntry* find(std::string_view id) const;
  // The hits of `search_hits` for the current query, best first. A keystroke
  // asks for them several times (the overlay list is built twice a turn, the selection is clamped to
  // them, Enter launches from them), so they are kept until the query changes; `apps` does not change
  // after start-up, and a list put in its place (another buffer or length) is searched afresh.
  [[nodiscard]] const std::vector<ScoredMatch>& results() const;

 private:
  void close();

  struct Results {
    bool valid = false;
    std::string query;
    const AppEntry* apps = nullptr;
    std::size_t count = 0;
    std::vector<ScoredMatch> hits;
  };
  mutable Results results_;
};

// The desktop id of the selected search result, when there is a query and the index names a result.
[[nodiscard]] std::optional<std::string> selected_result_id(const LauncherState& state);

}  // namespace halvoris::launcher
