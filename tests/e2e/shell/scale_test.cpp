// An output scale change while the shell runs (swaymsg output HEADLESS-1 scale 2): sway halves the logical
// size and doubles the scale, so the buffers keep their physical size. What the shell sizes by the scale
// grows in them (the status strip above the home grid, the launcher's search row and the gap below it),
// and what it sizes as a share of the width keeps its size: the grids, and their labels with them.
// Checked on the main surface (the home page) and on an overlay (the launcher) that are both on the
// screen when the scale changes, on the software and the GPU canvas: the grids moved down by the grown
// lengths, the labels as tall as before, every one inside its cell and cut with dots, and each icon
// shown once as the square it is (a stale remnant of the old picture would make one a wider box).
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

// The tallest label of the coloured icons, in buffer pixels: the ink below each icon, down to half an
// icon's height.
int label_height(const bench::Png& png, const std::vector<GridRow>& rows) {
  int tallest = 0;
  for (const GridRow& row : rows) {
    for (const Box& icon : row.icons) {
      const Box label =
          find(png, ink, icon.x0 - 4, icon.y1 + 2, icon.x1 + 4, icon.y1 + 2 + icon.height() / 2);
      if (!label.empty()) tallest = std::max(tallest, label.height());
    }
  }
  return tallest;
}

// What a screenshot shows of the coloured icons: their rows and the labels' height.
struct Grid {
  std::vector<GridRow> rows;
  int labels = 0;
};
std::optional<Grid> grid_of(const bench::Png& png) {
  auto rows = coloured_rows(png);
  if (!rows) return std::nullopt;
  return Grid{*rows, label_height(png, *rows)};
}

// The launcher is open: its grid goes on past the ten coloured applications with grey icons, whole
// squares of their colour (label edges on the home page take it here and there too).
bool launcher_open(const bench::Png& p) {
  int grey = 0;
  for (std::uint32_t y = 0; y < p.height; y += 2)
    for (std::uint32_t x = 0; x < p.width; x += 2)
      grey += bench::near(p.at(x, y), bench::rgba(kIconGrey), 6) ? 1 : 0;
  return grey > 5000;  // a quarter of the samples of the ten grey icons at 720 px
}

// At scale 2, after the grid has moved down by at least `moved` pixels: labels as tall as at scale 1,
// give or take a pixel of rounding at each end.
bool rescaled(const Grid& at2, const Grid& at1, int moved) {
  return at2.rows[0].icons[0].y0 >= at1.rows[0].icons[0].y0 + moved && std::abs(at2.labels - at1.labels) <= 2;
}

void expect_labels_inside_cells(const bench::Png& png, const Grid& g, const std::string& where) {
  for (const GridRow& row : g.rows) expect_labels_inside(png, row, where);
}

class ScaleOnSway : public ::testing::TestWithParam<Backend> {};

TEST_P(ScaleOnSway, TheHomePageAndTheOpenLauncherFollowTheScale) {
  const Backend backend = GetParam();
  const std::string tag = std::string("scale-") + (backend == Backend::Gles ? "gles" : "software");
  const auto apps = long_named_apps(20);
  ShellSession s(
      {.width = 720, .height = 1440, .settings = home_settings(apps, 10), .apps = apps, .backend = backend});
  // The protocol log tells when the launcher's slide is over: the shell stops committing.
  s.start({.env = {{"QUARN_MOBILE", "1"}, {"WAYLAND_DEBUG", "client"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  if (backend == Backend::Gles) {
    ASSERT_TRUE(s.wait_log("[ovk] render backend: GLES")) << s.log();
  }
  ASSERT_TRUE(s.put_background_beneath_shell());
  const auto wait = patience(backend) * 15s;

  std::optional<Grid> home1, launcher1, launcher2, home2;
  ASSERT_TRUE(wait_screen(
      s, tag + "-home-1", [&](const bench::Png& p) { return !launcher_open(p) && (home1 = grid_of(p)); },
      wait));
  ASSERT_GT(home1->labels, 6);
  ASSERT_TRUE(s.request(R"({"action":"toggle_launcher"})"));
  // The grid at scale 1 is measured where the drawer comes to rest, not on its way there: on a busy
  // machine a frame of the slide can stand on the screen long enough to look like the launcher.
  ASSERT_TRUE(s.wait_quiet(wait)) << "the launcher never stopped sliding";
  Settled launcher_settled;
  ASSERT_TRUE(wait_screen(
      s, tag + "-launcher-1",
      [&](const bench::Png& p) {
        return launcher_settled(p) && launcher_open(p) && (launcher1 = grid_of(p)) && launcher1->labels > 6;
      },
      wait));

  // With the launcher open over the home page, both surfaces have their canvases when the scale changes.
  // The launcher's grid moves down by the grown strip, top padding, search row and gap: 28 + 24 + 64
  // pixels more, besides the taller field.
  ASSERT_EQ(s.sway().swaymsg({"output", "HEADLESS-1", "scale", "2"}).status, 0);
  const auto shot2 = wait_screen(
      s, tag + "-launcher-2",
      [&](const bench::Png& p) {
        return launcher_open(p) && (launcher2 = grid_of(p)) && rescaled(*launcher2, *launcher1, 28 + 24 + 64);
      },
      wait);
  ASSERT_TRUE(shot2) << "launcher labels " << (launcher2 ? launcher2->labels : 0) << " px tall, at scale 1 "
                     << launcher1->labels << "; first row at y "
                     << (launcher2 ? launcher2->rows[0].icons[0].y0 : 0) << ", at scale 1 "
                     << launcher1->rows[0].icons[0].y0;
  EXPECT_EQ(shot2->width, 720u) << "the buffer keeps its physical size";
  expect_labels_inside_cells(*shot2, *launcher2, "launcher at scale 2");

  // The home grid starts below the status strip, 28 pixels taller.
  ASSERT_TRUE(s.request(R"({"action":"toggle_launcher"})"));
  const auto home_shot = wait_screen(
      s, tag + "-home-2",
      [&](const bench::Png& p) {
        return !launcher_open(p) && (home2 = grid_of(p)) && rescaled(*home2, *home1, 27);
      },
      wait);
  ASSERT_TRUE(home_shot) << "home labels " << (home2 ? home2->labels : 0) << " px tall, at scale 1 "
                         << home1->labels << "; first row at y " << (home2 ? home2->rows[0].icons[0].y0 : 0)
                         << ", at scale 1 " << home1->rows[0].icons[0].y0;
  EXPECT_LE(home2->rows[0].icons[0].y0, home1->rows[0].icons[0].y0 + 29) << "moved by more than the strip";
  expect_labels_inside_cells(*home_shot, *home2, "home page at scale 2");
}

INSTANTIATE_TEST_SUITE_P(Backends, ScaleOnSway, ::testing::Values(Backend::Software, Backend::Gles),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(name_of(info.param));
                         });

}  // namespace
