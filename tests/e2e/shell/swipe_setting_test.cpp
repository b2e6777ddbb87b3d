// The home pages of the real shell whose settings file says swipe_threshold = nan, a float the file may
// hold: the shell uses the default in its place, so the page follows a pan, settles back when let go
// short of a swipe, and a swipe to the left settles on the second page with its page dot. A page offset
// of NaN instead drew both pages over each other at rest, whatever the pointer did, and no dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "png_probe.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
using namespace halvoris::e2e;

TEST(SwipeSettingOnSway, ANotANumberThresholdStillPansAndSwipesThePages) {
  const auto apps = long_named_apps(20);
  std::string settings = home_settings(apps, 10);
  settings.replace(settings.find("[shell]\n"), 8, "[shell]\nswipe_threshold = nan\n");
  ShellSession s({.width = 1080, .height = 2340, .input_devices = true, .settings = settings, .apps = apps});
  auto pointer = bench::VirtualPointer::create(s.sway().client_env(), 1080, 2340);
  ASSERT_TRUE(pointer) << pointer.error();
  s.start({.env = {{"QUARN_MOBILE", "1"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());
  const auto grid = two_rows_shown(s, "swipe-nan-page1");
  ASSERT_TRUE(grid) << s.log();

  // A pan of 300 px held there: the page follows the pointer (its third icon, whole on the screen
  // still, moves left with it).
  const int home_x0 = grid->first.icons[0].x0;
  ASSERT_TRUE(pointer->move_to(900, 1400));
  ASSERT_TRUE(pointer->press());
  ASSERT_TRUE(pointer->glide_to(600, 1400, 10, 15ms));
  EXPECT_TRUE(wait_screen(s, "swipe-nan-held", [&](const bench::Png& p) {
    const Box third = find_colour(p, kIconColours[2]);
    return !third.empty() && third.x0 < grid->first.icons[2].x0 - 100;
  })) << "the page did not follow the pointer\n" << s.log();
  // Let go short of a swipe: the page settles back.
  ASSERT_TRUE(pointer->release());
  EXPECT_TRUE(wait_screen(s, "swipe-nan-back", [&](const bench::Png& p) {
    const Box first = find_colour(p, kIconColours[0]);
    const auto dot = current_dot_middle(p);
    return !first.empty() && std::abs(first.x0 - home_x0) <= 1 && dot && *dot < 540;
  })) << s.log();

  // A swipe across most of the width.
  ASSERT_TRUE(pointer->move_to(900, 1400));
  ASSERT_TRUE(pointer->press());
  ASSERT_TRUE(pointer->glide_to(150, 1400, 12, 15ms));
  ASSERT_TRUE(pointer->release());
  // Settled on page 2: its first grey icon where page 1's first icon was, none of page 1's icons, and
  // the second of the two page dots the current one (right of the middle).
  EXPECT_TRUE(wait_screen(s, "swipe-nan-page2", [&](const bench::Png& p) {
    const Box grey = find_colour(p, kIconGrey);
    const auto dot = current_dot_middle(p);
    return !grey.empty() && std::abs(grey.x0 - grid->first.icons[0].x0) <= 1 &&
           std::all_of(std::begin(kIconColours), std::end(kIconColours),
                       [&](std::uint32_t c) { return find_colour(p, c).empty(); }) &&
           dot && *dot > 540;
  })) << s.log();
}

}  // namespace
