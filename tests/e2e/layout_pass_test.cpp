// The laid-out example on the headless sway: widgets where the layout rules put them, the debug outlines
// on their records, the fallback theme's notice, and the report of a text too long for its box. (The window title bar: window_decoration_test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "ovk/text_overflow.hpp"
#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const bench::Rgba kPage{242, 242, 237, 255};
const bench::Rgba kFallbackRed{191, 25, 25, 255};

std::string shot_path(const std::string& name) {
  fs::create_directories(OVK_E2E_OUT);
  return std::string(OVK_E2E_OUT) + "/" + name + ".png";
}

// A themes directory with a minimal `default` theme (the real theme is active), or an empty one (the
// built-in fallback is).
std::string themes_dir(bool with_default) {
  if (with_default) return OVK_SOURCE_DIR "/tests/e2e/fixtures/themes";
  const fs::path dir = fs::path(OVK_E2E_OUT) / "no-themes";
  fs::create_directories(dir);
  return dir.string();
}

class LayoutOnSway : public ::testing::Test {
 protected:
  void SetUp() override { sway_ = bench::Sway::start({.width = 720, .height = 1280}); }

  std::optional<bench::Png> shot(bench::Env extra, const std::string& name) {
    bench::Env env = sway_.client_env();
    for (auto& [k, v] : extra) env[k] = v;
    auto app = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    if (!app.wait_err("hello: first frame")) {
      ADD_FAILURE() << app.err();
      return std::nullopt;
    }
    return sway_.screenshot_settled(shot_path(name));
  }

  bench::Sway sway_;
};

// Pixels in a box that differ from the page colour.
int painted_in(const bench::Png& png, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
               std::uint32_t y1) {
  int n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) n += bench::near(png.at(x, y), kPage, 10) ? 0 : 1;
  return n;
}

bool reddish(bench::Rgba p) {
  return p.r > 150 && p.g < 110 && p.b < 110;
}

TEST_F(LayoutOnSway, TheLaidOutTreeShowsWidgetsWhereTheLayoutPutsThem) {
  auto png = shot({{"HELLO_LAYOUT", "1"}, {"OVK_THEMES_DIR", themes_dir(true)}}, "layout-tree");
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 720u);
  // The page's padding and the gaps between the widgets show the container's background.
  for (auto [x, y] : {std::pair{10u, 10u}, {710u, 600u}, {40u, 92u}, {360u, 172u}})
    EXPECT_TRUE(bench::near(png->at(x, y), kPage, 10)) << x << "," << y;
  // Something is painted in each of the three button boxes (74, 270, 466; y 100; 180 × 64), in the
  // slider's band, the switch's and the list's, and nothing beside the button row.
  for (std::uint32_t x : {74u, 270u, 466u}) EXPECT_GT(painted_in(*png, x + 20, 110, x + 160, 154), 500) << x;
  EXPECT_EQ(painted_in(*png, 30, 110, 70, 154), 0);
  EXPECT_GT(painted_in(*png, 24, 180, 696, 234), 200) << "slider";
  EXPECT_GT(painted_in(*png, 24, 250, 696, 298), 100) << "switch";
  EXPECT_GT(painted_in(*png, 24, 314, 696, 1256), 1000) << "list";
  // The real theme is active: no fallback notice.
  EXPECT_FALSE(bench::near(png->at(5, 5), kFallbackRed, 10));
}

TEST_F(LayoutOnSway, DebugOutlinesTraceTheRecordsInSurfaceCoordinates) {
  auto png = shot({{"HELLO_LAYOUT", "1"}, {"OVK_DEBUG_LAYOUT", ""}, {"OVK_THEMES_DIR", themes_dir(true)}},
                  "layout-debug");
  ASSERT_TRUE(png);
  // Left and top edges of the first button, and of the first list item inside the scroll (24, 314).
  EXPECT_TRUE(reddish(png->at(74, 132)) || reddish(png->at(73, 132)));
  EXPECT_TRUE(reddish(png->at(160, 100)) || reddish(png->at(160, 99)));
  EXPECT_TRUE(reddish(png->at(24, 354)) || reddish(png->at(23, 354)));
  EXPECT_TRUE(reddish(png->at(300, 394)) || reddish(png->at(300, 393)));  // between the first two items
}

TEST_F(LayoutOnSway, TheFallbackThemeShowsItsNotice) {
  auto png = shot({{"HELLO_LAYOUT", "1"}, {"OVK_THEMES_DIR", themes_dir(false)}}, "layout-fallback");
  ASSERT_TRUE(png);
  for (auto [x, y] : {std::pair{2u, 2u}, {2u, 22u}, {717u, 12u}})
    EXPECT_TRUE(bench::near(png->at(x, y), kFallbackRed, 10)) << x << "," << y;
  // White text in the middle of the bar, nothing red below it.
  int white = 0;
  for (std::uint32_t x = 150; x < 570; ++x)
    for (std::uint32_t y = 4; y < 22; ++y) white += png->at(x, y).g > 200 ? 1 : 0;
  EXPECT_GT(white, 150);
  EXPECT_FALSE(reddish(png->at(2, 30)));
}

// The example asked for the report, as the look checks ask the shell, names the line it draws past its
// narrow box: the report reaches a running program by the variable the checks set and is found by the
// prefix they look for, so they can fail.
TEST_F(LayoutOnSway, ATextTooLongForItsBoxIsReported) {
  bench::Env env = sway_.client_env();
  env[ovk::kTextOverflowVariable] = "1";
  env["HELLO_OVERFLOW"] = "1";
  auto app = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  const std::string report = std::string(ovk::kTextOverflowPrefix) + "\"This line is far too long for its box\" box ";
  EXPECT_TRUE(app.wait_err(report)) << app.err();
  EXPECT_EQ(bench::count(app.err(), ovk::kTextOverflowPrefix), 1u) << "only that line is too long\n" << app.err();
}

}  // namespace
