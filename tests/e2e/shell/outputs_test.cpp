// A second monitor beside the phone's screen: the shell puts its home screen on the first output and the
// theme's wallpaper alone on every other one, cut from the picture's left edge to that output's shape and
// stretched over it, in light and dark, for an output that was there when the shell started and for one
// plugged in while it runs (swaymsg create_output). A desktop beside a wider monitor too: both landscape,
// of two shapes, so the main view and the second output each paint their own crop in turn. Seen on a
// screenshot of the second output alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "png_probe.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using namespace halvoris::e2e;

struct Size {
  int width, height;
};

// Where the default theme's sun (light) or moon (dark) lands on an output: the picture is drawn twice as
// wide as high with its disc centred at (560, 380) of 2400 x 1200, radius 110 (the moon 96). An output
// narrower than that shows the picture's leftmost columns at the output's height, so every place scales
// with the height; a wider one its topmost rows at the output's width, so every place scales with that.
struct Disc {
  double cx, cy, r;
};
Disc expected_disc(bool dark, Size output) {
  const double k = std::max(output.width / 2400.0, output.height / 1200.0);
  return {560 * k, 380 * k, (dark ? 96 : 110) * k};
}

// The lit part of the disc: the sun's own colour, or the moon's where its shadow does not cover it.
Box disc_on(const bench::Png& png, bool dark) {
  const bench::Rgba colour = dark ? bench::Rgba{0x2f, 0x3b, 0x4b, 0xff} : bench::Rgba{0xff, 0xfd, 0xf7, 0xff};
  return find(png, [&](bench::Rgba p) { return bench::near(p, colour, 1); });
}

// The disc stands where the uncut, unstretched left part of the picture puts it: its left, top and bottom
// edges within a few pixels (the moon's right side is in shadow), and the sun as wide as it is high.
bool disc_in_place(const bench::Png& png, bool dark, Size output) {
  if (png.width != static_cast<std::uint32_t>(output.width) || png.height != static_cast<std::uint32_t>(output.height))
    return false;
  const Box b = disc_on(png, dark);
  if (b.empty()) return false;
  const Disc d = expected_disc(dark, output);
  const auto near = [](double got, double want) { return std::abs(got - want) <= 4; };
  return near(b.x0, d.cx - d.r) && near(b.y0, d.cy - d.r) && near(b.y1, d.cy + d.r) &&
         (dark || near(b.x1, d.cx + d.r));
}

std::string text_of(bench::Rgba p) {
  return "rgb(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

struct Case {
  const char* theme;
  bool plugged_later;
  bool desktop = false;  // the desktop layout on the main output, else the phone's
  Size main{720, 1440};
  Size second{720, 1280};
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.theme) + (info.param.desktop ? "_Desktop" : "") +
         (info.param.plugged_later ? "_PluggedIn" : "_AtStart");
}

class SecondOutput : public ::testing::TestWithParam<Case> {};

TEST_P(SecondOutput, ShowsTheWallpaperCutToItsShape) {
  const Case c = GetParam();
  const bool dark = std::string(c.theme) == "dark";
  const std::string tag = "outputs-" + case_name({c, 0});
  ShellSession s({.width = c.main.width,
                  .height = c.main.height,
                  .settings = "[shell]\ntheme = \"" + std::string(c.theme) + "\"\n",
                  .sway_config = "output HEADLESS-2 resolution " + std::to_string(c.second.width) + "x" +
                                 std::to_string(c.second.height) + "\n",
                  .outputs = c.plugged_later ? 1 : 2});
  bench::Env env = {{"QUARN_MOBILE", c.desktop ? "0" : "1"}};
  // The protocol log shows when the shell has made its surface on an output plugged in later.
  if (c.plugged_later) env["WAYLAND_DEBUG"] = "client";
  s.start({.env = env});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  if (c.plugged_later) {
    // The home screen is up on the only output before the second one comes.
    ASSERT_TRUE(s.put_background_beneath_shell());
    ASSERT_TRUE(wait_screen(s, tag + "-main", [](const bench::Png& p) {
      return !bench::near(p.at(p.width / 2, p.height / 3), bench::rgba(kSwayBackground), 8);
    })) << s.log();
    ASSERT_EQ(s.sway().swaymsg({"create_output"}).status, 0);
    // A background client started before the shell's surface there would lie above it for good.
    ASSERT_TRUE(s.wait_log("\"ovk-secondary\")")) << "no surface on the new output\n" << s.log();
  }
  ASSERT_TRUE(s.put_background_beneath_shell());

  const auto shot = wait_screen(
      s, tag + "-second", [&](const bench::Png& p) { return disc_in_place(p, dark, c.second); }, 15s,
      "HEADLESS-2");
  if (!shot) {
    if (const auto last = bench::read_png(s.screenshot(tag + "-second", "HEADLESS-2"))) {
      const Box b = disc_on(*last, dark);
      const Disc d = expected_disc(dark, c.second);
      ADD_FAILURE() << "second output " << last->width << " x " << last->height << ", disc at x " << b.x0 << ".."
                    << b.x1 << ", y " << b.y0 << ".." << b.y1 << "; expected centre (" << d.cx << ", " << d.cy
                    << "), radius " << d.r << "; centre pixel " << text_of(last->at(last->width / 2, last->height / 2));
    }
    FAIL() << s.log();
  }
  // The sky above the disc is the wallpaper's, not the compositor's background.
  const bench::Rgba sky = shot->at(static_cast<std::uint32_t>(c.second.width / 2), 40);
  EXPECT_FALSE(bench::near(sky, bench::rgba(kSwayBackground), 40)) << text_of(sky);
  EXPECT_EQ(sky.r + sky.g + sky.b > 3 * 128, !dark) << text_of(sky);
}

INSTANTIATE_TEST_SUITE_P(Themes, SecondOutput,
                         ::testing::Values(Case{"light", false}, Case{"dark", false}, Case{"light", true},
                                           Case{"dark", true},
                                           Case{"light", false, true, {1920, 1080}, {2560, 1080}}),
                         case_name);

}  // namespace
