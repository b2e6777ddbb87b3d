// What a person sees on the real shell at the sizes where faults showed: icon labels that stay inside
// their cells (launcher and home pages at 1080 x 2340, on the software and the GPU canvas), a round sun on
// the landscape desktop's wallpaper, the on-screen display's German notice inside its card, and the power
// menu's backdrop reaching every edge. Every application has an icon of one colour, so a screenshot tells
// where each cell is; labels are the only dark pixels on the light theme's wallpaper.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_probe.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace halvoris::e2e;

std::string backend_name(const ::testing::TestParamInfo<Backend>& info) { return name_of(info.param); }

// Starts the shell (on the phone's layout unless a test asks for the desktop) and puts sway's background
// beneath it; on the GPU canvas the shell must say so, or the run would prove nothing about it.
void start_on(ShellSession& s, Backend b, bench::Env env = {}) {
  env.emplace("QUARN_MOBILE", "1");
  ShellSession::Launch l{.env = std::move(env)};
  s.start(std::move(l));
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  if (b == Backend::Gles) {
    ASSERT_TRUE(s.wait_log("[ovk] render backend: GLES")) << s.log();
  }
  ASSERT_TRUE(s.put_background_beneath_shell());
}

class LabelsOnSway : public ::testing::TestWithParam<Backend> {};

TEST_P(LabelsOnSway, LauncherLabelsStayInsideTheirCellsAt1080) {
  const auto apps = long_named_apps(300);
  ShellSession s({.width = 1080, .height = 2340, .settings = "[shell]\ntheme = \"light\"\n", .apps = apps,
                  .backend = GetParam()});
  start_on(s, GetParam());
  if (HasFatalFailure()) return;
  const std::string name = std::string("labels-launcher-") + (GetParam() == Backend::Gles ? "gles" : "software");
  // The launcher is asked for once the home screen is on the screen, not while the shell still starts.
  ASSERT_TRUE(wait_screen(s, name + "-home", [](const bench::Png& p) { return light(p.at(540, 300)); }));
  ASSERT_TRUE(s.request(R"({"action":"toggle_launcher"})"));
  EXPECT_TRUE(two_rows_shown(s, name)) << s.log();
}

TEST_P(LabelsOnSway, HomePageLabelsStayOnTheirPageAt1080) {
  const auto apps = long_named_apps(20);
  ShellSession s({.width = 1080,
                  .height = 2340,
                  .input_devices = true,
                  .settings = home_settings(apps, 10),
                  .apps = apps,
                  .backend = GetParam()});
  auto pointer = bench::VirtualPointer::create(s.sway().client_env(), 1080, 2340);
  ASSERT_TRUE(pointer) << pointer.error();
  start_on(s, GetParam());
  if (HasFatalFailure()) return;
  const std::string name = std::string("labels-home-") + (GetParam() == Backend::Gles ? "gles" : "software");
  const auto grid = two_rows_shown(s, name + "-page1");
  ASSERT_TRUE(grid) << s.log();

  // A swipe to the left shows page 2, whose grey icons start in the same column: nothing of page 1's
  // right column reaches into the margin on its left.
  ASSERT_TRUE(pointer->move_to(900, 1400));
  ASSERT_TRUE(pointer->press());
  ASSERT_TRUE(pointer->glide_to(150, 1400, 12, 15ms));
  ASSERT_TRUE(pointer->release());
  const int margin = grid->first.icons[0].x0 - 2;
  // Settled: page 2's first grey icon where page 1's first icon was, and nothing of page 1's icons.
  auto page2 = wait_screen(s, name + "-page2", [&](const bench::Png& p) {
    const Box grey = find_colour(p, kIconGrey);
    return !grey.empty() && std::abs(grey.x0 - grid->first.icons[0].x0) <= 1 &&
           std::all_of(std::begin(kIconColours), std::end(kIconColours),
                       [&](std::uint32_t c) { return find_colour(p, c).empty(); });
  });
  ASSERT_TRUE(page2) << s.log();
  for (const GridRow* row : {&grid->first, &grid->second}) {
    const Box stray = find(*page2, ink, 0, row->label_top, margin, row->label_bottom);
    EXPECT_TRUE(stray.empty()) << "ink at x = " << stray.x0 << ", y = " << stray.y0 << " left of page 2's grid";
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, LabelsOnSway, ::testing::Values(Backend::Software, Backend::Gles), backend_name);

// The desktop's sun is round whatever the output's shape: the picture is 2400 x 1200 with a sun of
// radius 110, and the output shows the part of it that has its own aspect, stretched to fit.
struct SunCase {
  int width, height;
  int diameter;  // of the sun on the screen
};
class WallpaperOnSway : public ::testing::TestWithParam<SunCase> {};

TEST_P(WallpaperOnSway, TheDesktopSunIsRound) {
  const SunCase c = GetParam();
  ShellSession s({.width = c.width, .height = c.height, .settings = "[shell]\ntheme = \"light\"\n"});
  start_on(s, Backend::Software, {{"QUARN_MOBILE", "0"}});
  if (HasFatalFailure()) return;
  Box disc;
  const std::string name = "wallpaper-desktop-" + std::to_string(c.width) + "x" + std::to_string(c.height);
  auto png = wait_screen(s, name, [&](const bench::Png& p) {
    disc = find(p, sun, 0, 0, c.width - 1, c.height * 2 / 3);
    return disc.width() > 100;
  });
  ASSERT_TRUE(png) << s.log();
  EXPECT_NEAR(disc.width(), disc.height(), 2) << disc.width() << " x " << disc.height();
  EXPECT_NEAR(disc.height(), c.diameter, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WallpaperOnSway,
    ::testing::Values(SunCase{1920, 1080, 198},  // narrower than the picture: its height fits, 220 x 1080 / 1200
                      SunCase{1280, 1024, 188},  // narrower still: 220 x 1024 / 1200
                      SunCase{3440, 1440, 315}),  // wider: its width fits, 220 x 3440 / 2400
    [](const auto& info) { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

// The launcher's action buttons: text-primary (#18202B) on the light theme, darker than its labels
// (text-secondary) and than any part of the wallpaper.
bool button_ink(bench::Rgba p) { return p.r + p.g + p.b < 3 * 80; }

struct StripCase {
  const char* name;
  const char* request;
  // The first of the coloured applications the grid must not show; their count when it shows them all.
  std::size_t first_hidden;
};

class LauncherStripOnSway : public ::testing::TestWithParam<StripCase> {};

// The desktop launcher's six buttons sit at the left edge, in the content's 80 px left padding, at the
// bottom of the full height, and nothing of them is drawn over the grid, with or without a query. The 40
// applications fill three of the grid's rows; the rest of the screen beside the strip is wallpaper.
TEST_P(LauncherStripOnSway, TheActionStripStaysAtTheLeftEdgeAt1920x1080) {
  const auto& c = GetParam();
  const auto apps = long_named_apps(40);
  ShellSession s({.width = 1920, .height = 1080, .settings = "[shell]\ntheme = \"light\"\n", .apps = apps});
  start_on(s, Backend::Software, {{"QUARN_MOBILE", "0"}});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_screen(s, std::string("launcher-strip-") + c.name + "-home",
                          [](const bench::Png& p) { return light(p.at(960, 300)); }));
  ASSERT_TRUE(s.request(c.request));
  Box strip;
  auto png = wait_screen(s, std::string("launcher-strip-") + c.name, [&](const bench::Png& p) {
    strip = find(p, button_ink, 0, 28, 79, 1079);
    const bool hidden_gone =
        c.first_hidden == std::size(kIconColours) || find_colour(p, kIconColours[c.first_hidden]).empty();
    return !find_colour(p, kIconColours[0]).empty() && hidden_gone && strip.height() > 200;
  });
  ASSERT_TRUE(png) << s.log();
  // 22 px buttons inside 17 px sides; six of them 24 px apart end at the bottom padding of 24 px.
  EXPECT_GE(strip.x0, 15);
  EXPECT_LE(strip.x1, 41);
  EXPECT_NEAR(strip.y1, 1080 - 24, 6);
  EXPECT_NEAR(strip.height(), 6 * 22 + 5 * 24, 10);
  for (std::size_t i = 0; i < c.first_hidden; ++i) EXPECT_GE(find_colour(*png, kIconColours[i]).x0, 80) << "icon " << i;
  // Below the grid's rows (which end above y = 600 with a query or without) only the wallpaper shows.
  const Box stray = find(*png, button_ink, 80, 600, 1919, 1079);
  EXPECT_TRUE(stray.empty()) << "button ink at x " << stray.x0 << "-" << stray.x1 << ", y " << stray.y0 << "-"
                             << stray.y1;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, LauncherStripOnSway,
    ::testing::Values(StripCase{"AllApplications", R"({"action":"toggle_launcher"})",
                                std::size(kIconColours)},
                      // "Atlas" names the first five applications.
                      StripCase{"WithAQuery", R"({"action":"launcher_search_open","query":"atlas"})", 5}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(OsdOnSway, TheGermanUninstallNoticeStaysInsideItsCardAt720) {
  // "Quartz Mail 42" on page 1 at cell (2, 3); the shell in German.
  ShellSession s({.width = 720,
                  .height = 1440,
                  .input_devices = true,
                  .settings = quartz_page_settings(),
                  .apps = quartz_app("Quartz Mail 42")});
  auto pointer = bench::VirtualPointer::create(s.sway().client_env(), 720, 1440);
  ASSERT_TRUE(pointer) << pointer.error();
  start_on(s, Backend::Software, {{"LANG", "de_DE.UTF-8"}});
  if (HasFatalFailure()) return;
  Box icon;
  auto home = wait_screen(s, "osd-de-home", [&](const bench::Png& p) {
    icon = find_colour(p, kQuartzColour);
    return icon.width() > 60;
  });
  ASSERT_TRUE(home) << s.log();
  ASSERT_TRUE(ask_to_uninstall(s, *pointer, icon, "osd-de")) << s.log();

  // The card: the surface-alt colour (#E9EDF2) in a run across the foot of the screen, 250 px at most.
  const bench::Rgba card{0xe9, 0xed, 0xf2, 0xff};
  Box box;
  auto osd = wait_screen(s, "osd-de-notice", [&](const bench::Png& p) {
    box = find(p, [&](bench::Rgba q) { return bench::near(q, card, 2); }, 200, 1150, 520, 1439);
    return box.width() > 200;
  });
  ASSERT_TRUE(osd) << s.log();
  EXPECT_LE(box.width(), 251);
  EXPECT_NEAR((box.x0 + box.x1) / 2.0, 359.5, 2);
  // The text is inside the card: its rows beside the card look as they did before the notice.
  int changed = 0;
  for (int y = box.y0; y <= box.y1; ++y)
    for (int x = 0; x < 720; ++x) {
      if (x >= box.x0 - 1 && x <= box.x1 + 1) continue;
      const auto at = [&](const bench::Png& p) { return p.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)); };
      if (!bench::near(at(*osd), at(*home), 6)) ++changed;
    }
  EXPECT_EQ(changed, 0) << "pixels beside the card changed: text ran out of it";
  // And it wrapped: the card is taller than one line, the bar and the padding.
  EXPECT_GT(box.height(), 95);
}

class PowerMenuOnSway : public ::testing::TestWithParam<Backend> {};

TEST_P(PowerMenuOnSway, TheBackdropReachesEveryEdgeAt1080) {
  ShellSession s({.width = 1080, .height = 2340, .settings = "[shell]\ntheme = \"light\"\n", .backend = GetParam()});
  start_on(s, GetParam());
  if (HasFatalFailure()) return;
  const std::string name = std::string("power-menu-edges-") + (GetParam() == Backend::Gles ? "gles" : "software");
  ASSERT_TRUE(wait_screen(s, name + "-home", [](const bench::Png& p) { return light(p.at(540, 300)); }));
  ASSERT_TRUE(s.request(R"({"action":"show_power_menu"})"));
  // Black at 80 % over the light wallpaper, with the white labels in the middle: dark everywhere, its
  // first and last rows and columns too.
  auto png = wait_screen(s, name, [&](const bench::Png& p) {
    const auto q = p.at(540, 300);
    return q.r < 70 && q.g < 70 && q.b < 70 &&
           !find(p, [](bench::Rgba c) { return c.r > 230 && c.g > 230 && c.b > 230; }, 300, 1000, 780, 1340).empty();
  });
  ASSERT_TRUE(png) << s.log();
  const std::uint32_t W = png->width, H = png->height;
  for (std::uint32_t x = 0; x < W; x += 7) {
    EXPECT_TRUE(bench::near(png->at(x, 0), png->at(x, 4), 3)) << "row 0 at x = " << x;
    EXPECT_TRUE(bench::near(png->at(x, H - 1), png->at(x, H - 5), 3)) << "the last row at x = " << x;
  }
  for (std::uint32_t y = 0; y < H; y += 11) {
    EXPECT_TRUE(bench::near(png->at(0, y), png->at(4, y), 3)) << "column 0 at y = " << y;
    EXPECT_TRUE(bench::near(png->at(W - 1, y), png->at(W - 5, y), 3)) << "the last column at y = " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PowerMenuOnSway, ::testing::Values(Backend::Software, Backend::Gles),
                         backend_name);

}  // namespace
