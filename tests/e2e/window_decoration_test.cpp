// The laid-out example as an xdg window (HELLO_WINDOW) and who draws its title bar: the toolkit where the
// compositor offers no decorations, the compositor where it decorates (sway, and the test compositor in
// server-side mode), and a switch between the two at a configure moving the page by the bar's height.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const bench::Rgba kPage{242, 242, 237, 255};
// The toolkit's title bar, and sway's title bar of a focused window (its default colours).
const bench::Rgba kBar{38, 38, 46, 255};
const bench::Rgba kSwayTitle{0x28, 0x55, 0x77, 255};

std::string shot_path(const std::string& name) {
  fs::create_directories(OVK_E2E_OUT);
  return std::string(OVK_E2E_OUT) + "/" + name + ".png";
}

bench::Process start_window(const bench::Env& compositor) {
  bench::Env env = compositor;
  env["HELLO_LAYOUT"] = "1";
  env["HELLO_WINDOW"] = "1";
  env["OVK_THEMES_DIR"] = OVK_SOURCE_DIR "/tests/e2e/fixtures/themes";
  env["OVK_FORCE_SOFTWARE"] = "1";
  return bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
}

// Rows holding a run of at least 300 pixels of `colour`, as bands of consecutive rows.
struct Band {
  std::uint32_t top = 0, bottom = 0;  // inclusive
  std::uint32_t left = 0;             // where the first row's run starts
};
std::vector<Band> bands_of(const bench::Png& png, bench::Rgba colour) {
  std::vector<Band> out;
  for (std::uint32_t y = 0; y < png.height; ++y) {
    std::optional<std::uint32_t> left;
    std::uint32_t run = 0;
    for (std::uint32_t x = 0; x < png.width && !left; ++x) {
      run = bench::near(png.at(x, y), colour, 6) ? run + 1 : 0;
      if (run == 300) left = x - 299;
    }
    if (!left) continue;
    if (!out.empty() && out.back().bottom + 1 == y) {
      out.back().bottom = y;
    } else {
      out.push_back(Band{y, y, *left});
    }
  }
  return out;
}

// The first row at or below `from` with a pixel that differs from the page: the top of the example's
// title text, the highest thing on its page.
std::optional<std::uint32_t> first_ink(const bench::Png& png, std::uint32_t from) {
  for (std::uint32_t y = from; y < png.height; ++y) {
    for (std::uint32_t x = 0; x < png.width; ++x) {
      if (!bench::near(png.at(x, y), kPage, 24)) return y;
    }
  }
  return std::nullopt;
}

// The test compositor's copy of the window's last committed buffer, taken until `seen` holds for one.
std::optional<bench::Png> window_buffer(bench::TestComp& tc, const std::string& name,
                                        const std::function<bool(const bench::Png&)>& seen) {
  const std::string path = shot_path(name);
  const std::string reply = " " + path + " ";
  const auto count = [&] { return bench::count(tc.log(), reply); };
  for (const auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    const std::size_t before = count();
    std::error_code ec;
    fs::remove(path, ec);
    tc.command("snapshot-app ovk-hello " + path);
    for (const auto answered = std::chrono::steady_clock::now() + 5s;
         count() == before && std::chrono::steady_clock::now() < answered;)
      std::this_thread::sleep_for(10ms);
    if (auto png = bench::read_png(path); png && png->width > 0 && seen(*png)) return png;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// The toolkit's bar across the top of the buffer: its colour from row 0, the close button (a lighter
// square with a white X) at its right end and the page below it.
void expect_toolkit_bar(const bench::Png& png) {
  const std::vector<Band> bars = bands_of(png, kBar);
  ASSERT_EQ(bars.size(), 1u) << "one title bar";
  EXPECT_EQ(bars[0].top, 0u);
  EXPECT_GE(bars[0].bottom, 30u);
  EXPECT_LE(bars[0].bottom, 35u) << "36 px, its bottom line lighter";
  bool lighter = false, cross = false;
  for (std::uint32_t y = 0; y < 36; ++y) {
    for (std::uint32_t x = png.width - 60; x < png.width; ++x) {
      const bench::Rgba p = png.at(x, y);
      if (p.r > 45 && p.r < 80 && p.b > 50) lighter = true;
      if (p.r > 200 && p.g > 200 && p.b > 200) cross = true;
    }
  }
  EXPECT_TRUE(lighter) << "the close button";
  EXPECT_TRUE(cross) << "its X";
  EXPECT_TRUE(bench::near(png.at(5, 40), kPage, 10)) << "the page below the bar";
}

bool starts_with_bar(const bench::Png& p) {
  return bench::near(p.at(5, 5), kBar, 6);
}
bool starts_with_page(const bench::Png& p) {
  return bench::near(p.at(5, 5), kPage, 10);
}

const std::vector<std::string> kWindowGlobals = {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3",
                                                 "wl_output:3", "zwlr_layer_shell_v1:4"};

TEST(WindowDecoration, WithoutDecorationsOnOfferTheToolkitDrawsTheTitleBar) {
  auto tc = bench::TestComp::start(kWindowGlobals);
  auto app = start_window(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err() << tc.log();
  auto png = window_buffer(tc, "window-own-title-bar", starts_with_bar);
  ASSERT_TRUE(png) << tc.log();
  expect_toolkit_bar(*png);
}

// The compositor's mode at each configure: server-side first, then client-side, then server-side again.
TEST(WindowDecoration, TheCompositorsModeDecidesAtEachConfigure) {
  std::vector<std::string> globals = kWindowGlobals;
  globals.push_back("zxdg_decoration_manager_v1:1");
  auto tc = bench::TestComp::start(globals);
  auto app = start_window(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err() << tc.log();
  // The decoration object exists before the window's first commit, as the protocol asks.
  const std::string log = tc.log();
  const auto decoration =
      log.find("req zxdg_decoration_manager_v1.get_toplevel_decoration new xdg_toplevel\n");
  ASSERT_NE(decoration, std::string::npos) << log;
  EXPECT_LT(decoration, log.find("req wl_surface.commit")) << log;
  EXPECT_EQ(log.find("req zxdg_toplevel_decoration_v1.set_mode"), std::string::npos)
      << "the compositor decides";

  auto server = window_buffer(tc, "window-server-side", starts_with_page);
  ASSERT_TRUE(server) << tc.log();
  EXPECT_TRUE(bands_of(*server, kBar).empty()) << "no title bar of the toolkit's";
  const auto title_top = first_ink(*server, 0);
  ASSERT_TRUE(title_top);

  tc.command("decoration-mode 1");
  ASSERT_TRUE(tc.wait_log("decoration-mode 1 1\n")) << tc.log();
  auto client = window_buffer(tc, "window-client-side", starts_with_bar);
  ASSERT_TRUE(client) << tc.log();
  expect_toolkit_bar(*client);
  // The page is laid out below the bar, not painted over by it.
  EXPECT_EQ(first_ink(*client, 36), *title_top + 36);

  tc.command("decoration-mode 2");
  ASSERT_TRUE(tc.wait_log("decoration-mode 2 1\n")) << tc.log();
  auto again = window_buffer(tc, "window-server-side-again", starts_with_page);
  ASSERT_TRUE(again) << tc.log();
  EXPECT_TRUE(bands_of(*again, kBar).empty());
  EXPECT_EQ(first_ink(*again, 0), title_top);
}

// sway decorates every window it is given the say over; with its title bars on (the bench's sway has
// them off) the window shows sway's bar only, with the page right below it.
TEST(WindowDecoration, OnSwayTheWindowHasOneTitleBar) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280, .extra_config = "default_border normal"});
  auto app = start_window(sway.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  const std::string path = shot_path("window-on-sway");
  auto png = sway.screenshot_until(path, [](const bench::Png& p) {
    const auto titles = bands_of(p, kSwayTitle);
    return !titles.empty() && titles[0].bottom + 8 < p.height &&
           bench::near(p.at(p.width / 2, titles[0].bottom + 8), kPage, 10);
  });
  ASSERT_TRUE(png) << path;
  const std::vector<Band> titles = bands_of(*png, kSwayTitle);
  ASSERT_EQ(titles.size(), 1u) << path;
  EXPECT_TRUE(bands_of(*png, kBar).empty()) << "no second title bar: " << path;
  // Below sway's bar (and the line under it) the window's own content starts with the page.
  std::optional<std::uint32_t> page;
  for (std::uint32_t y = titles[0].bottom + 1; y < titles[0].bottom + 8 && !page; ++y)
    if (bench::near(png->at(png->width / 2, y), kPage, 10)) page = y;
  ASSERT_TRUE(page) << path;
  EXPECT_LE(*page - titles[0].bottom, 4u) << path;
}

}  // namespace
