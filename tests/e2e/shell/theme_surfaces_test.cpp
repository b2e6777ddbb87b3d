// Theme surfaces of the real shell on headless sway, on each back-end, in the dark mode of a desktop
// screen: through OpenGL ES the dock bar's card ("surface-card") casts its shadow on the wallpaper
// beside it and the quick-settings panel's active toggle ("surface-toggle-active"; dark mode is on)
// shades from #17766B on its left to #13665C on its right; the software canvas shows the same screens
// flat, the wallpaper beside the card untouched. Screenshots: e2e-out/halvoris/surfaces-*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "png_probe.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using namespace halvoris::e2e;

const bench::Rgba kNightRaised{0x1c, 0x22, 0x2c, 0xff};  // the dark card
const bench::Rgba kTealDark{0x17, 0x76, 0x6b, 0xff};     // the dark toggle's first stop
const bench::Rgba kTealNight{0x13, 0x66, 0x5c, 0xff};    // and its last

// How far two colours lie apart, over the three channels.
int distance(bench::Rgba a, bench::Rgba b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The dark toggle's colours and those between them; a slider's flat fill is one of them too.
bool night_teal(bench::Rgba p) {
  return p.r >= 0x11 && p.r <= 0x19 && p.g >= 0x62 && p.g <= 0x78 && p.b >= 0x58 && p.b <= 0x6d;
}

// The dock bar's card: the dark card colour in the band at the foot of the screen, in its middle third.
Box dock_card(const bench::Png& png) {
  const int W = static_cast<int>(png.width), H = static_cast<int>(png.height);
  return find(
      png, [](bench::Rgba p) { return bench::near(p, kNightRaised, 1); }, W / 3, H * 17 / 20, W * 2 / 3,
      H - 1);
}

// The active toggle: the night teal below the sliders, whose filled parts are the rows where it runs
// longer than any toggle is wide. The sliders' knobs hold a dot of it too, so the toggle is the box round
// the longest run below them (its middle row), as far up and down as that run is long.
Box active_toggle(const bench::Png& png) {
  const int W = static_cast<int>(png.width), H = static_cast<int>(png.height);
  struct Run {
    int x0 = 0, x1 = -1;
    [[nodiscard]] int length() const { return x1 - x0 + 1; }
  };
  std::vector<Run> longest(static_cast<std::size_t>(H));
  int below = 0;
  for (int y = 0; y < H; ++y) {
    Run& best = longest[static_cast<std::size_t>(y)];
    for (int x = 0, start = 0; x < W; ++x) {
      if (!night_teal(png.at(x, y))) {
        start = x + 1;
      } else if (x - start + 1 > best.length()) {
        best = {start, x};
      }
    }
    if (best.length() > 150) below = y + 10;
  }
  int middle = below;
  for (int y = below; y < H; ++y)
    if (longest[static_cast<std::size_t>(y)].length() > longest[static_cast<std::size_t>(middle)].length()) middle = y;
  const Run& across = longest[static_cast<std::size_t>(middle)];
  if (across.length() <= 0) return {};
  return find(png, night_teal, across.x0 - 4, middle - across.length(), across.x1 + 4, middle + across.length());
}

class ThemeSurfacesOnSway : public ::testing::TestWithParam<Backend> {};

TEST_P(ThemeSurfacesOnSway, TheCardsShadowAndTheToggleGradientShowOnTheGpuOnly) {
  const Backend backend = GetParam();
  const bool gpu = backend == Backend::Gles;
  const std::string tag = std::string("surfaces-") + name_of(backend);
  const auto deadline = 15s * patience(backend);
  ShellSession s(
      {.width = 1920, .height = 1080, .settings = home_settings({}, 0, "dark"), .backend = backend});
  s.start({.env = {{"QUARN_MOBILE", "0"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());

  // Beside the card, 3 px off each side, against the wallpaper 40 px further out on the same row.
  Box card;
  const auto home = wait_screen(
      s, tag + "-home",
      [&](const bench::Png& p) {
        const Box b = dock_card(p);
        const bool same = !card.empty() && b.x0 == card.x0 && b.x1 == card.x1 && b.y0 == card.y0;
        card = b;
        return same && b.width() > 40 && b.height() > 30;
      },
      deadline);
  ASSERT_TRUE(home) << s.log();
  const int y = (card.y0 + card.y1) / 2;
  for (const int side : {-1, 1}) {
    SCOPED_TRACE(side < 0 ? "left of the card" : "right of the card");
    const int edge = side < 0 ? card.x0 : card.x1;
    const bench::Rgba beside = home->at(edge + 3 * side, y), away = home->at(edge + 40 * side, y);
    if (gpu) {
      EXPECT_GT(distance(beside, away), 9) << "no shadow";
      EXPECT_LT(beside.r + beside.g + beside.b, away.r + away.g + away.b) << "darker, not lighter";
    } else {
      EXPECT_LE(distance(beside, away), 3) << "the wallpaper alone";
    }
  }

  // The panel open and still: its active toggle found twice in the same place.
  ASSERT_TRUE(s.request(R"({"action":"open_quick_settings"})")) << s.log();
  Box toggle;
  const auto open = wait_screen(
      s, tag + "-qs",
      [&](const bench::Png& p) {
        const Box b = active_toggle(p);
        const bool same = !toggle.empty() && b.x0 == toggle.x0 && b.x1 == toggle.x1 && b.y0 == toggle.y0 &&
                          b.y1 == toggle.y1;
        toggle = b;
        return same && b.width() > 50 && std::abs(b.width() - b.height()) <= 4;
      },
      deadline);
  ASSERT_TRUE(open) << s.log();
  // A row a quarter of the way down the round tile passes above its icon; its ends are 0.1 and 0.9
  // of the way across the tile.
  const int row = toggle.y0 + toggle.height() / 4;
  const int w = toggle.width();
  const bench::Rgba left = open->at(toggle.x0 + w / 10, row), right = open->at(toggle.x1 - w / 10, row);
  if (gpu) {
    EXPECT_TRUE(bench::near(left, kTealDark, 4))
        << "left " << int(left.r) << "," << int(left.g) << "," << int(left.b);
    EXPECT_TRUE(bench::near(right, kTealNight, 4))
        << "right " << int(right.r) << "," << int(right.g) << "," << int(right.b);
    EXPECT_GE(left.g - right.g, 10);
  } else {
    EXPECT_TRUE(bench::near(left, kTealDark, 1))
        << "left " << int(left.r) << "," << int(left.g) << "," << int(left.b);
    EXPECT_TRUE(bench::near(right, kTealDark, 1))
        << "right " << int(right.r) << "," << int(right.g) << "," << int(right.b);
  }
  EXPECT_TRUE(drawn_with(backend, s.log())) << s.log();
}

INSTANTIATE_TEST_SUITE_P(Backends, ThemeSurfacesOnSway, ::testing::Values(Backend::Software, Backend::Gles),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
