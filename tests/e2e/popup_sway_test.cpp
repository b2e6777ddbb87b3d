// A popup anchored to a widget on a real headless sway: it appears under button "One" of the laid-out
// example, a click outside that button and Escape bring its dismiss message, and it goes away once the
// example stops declaring it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// The example's popup page (a popup under button One) on the test compositor; with `window` the main
// surface is an xdg window instead of a layer surface.
struct PopupPage {
  bench::TestComp tc;
  bench::Process app;
};
PopupPage start_popup_page(bool window) {
  auto tc = bench::TestComp::start(
      {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3", "zwlr_layer_shell_v1:4", "wl_seat:7"});
  bench::Env env = tc.client_env();
  env["HELLO_LAYOUT"] = "1";
  env["HELLO_POPUP"] = "1";
  if (window) env["HELLO_WINDOW"] = "1";
  auto app = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  return {std::move(tc), std::move(app)};
}

// The positioner on the wire, against the test compositor: the anchor rectangle is button One's, the
// popup hangs below it, and popup_done brings the dismiss message and the popup's destruction.
TEST(PopupOnTestCompositor, PositionedUnderTheButtonAndDismissedByPopupDone) {
  auto [tc, app] = start_popup_page(false);
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err() << tc.log();
  ASSERT_TRUE(tc.wait_log("req zwlr_layer_surface_v1.get_popup xdg_popup\n")) << tc.log();
  const std::string log = tc.log();
  const std::vector<std::string> in_order = {
      "req xdg_wm_base.get_xdg_surface new wl_surface\n",
      "req xdg_wm_base.create_positioner new\n",
      "req xdg_positioner.set_size 180 120\n",
      "req xdg_positioner.set_anchor_rect 74 100 180 64\n",
      "req xdg_positioner.set_anchor 2\n",                 // bottom
      "req xdg_positioner.set_gravity 2\n",                // bottom
      "req xdg_positioner.set_constraint_adjustment 9\n",  // slide x (1) and flip y (8)
      "req xdg_surface.get_popup new (null) xdg_positioner\n",
      "req zwlr_layer_surface_v1.get_popup xdg_popup\n",
  };
  std::size_t at = 0;
  for (const std::string& line : in_order) {
    const auto found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << log;
    at = found + line.size();
  }
  EXPECT_EQ(log.find("req xdg_popup.grab"), std::string::npos) << "the toolkit dismisses by itself";

  tc.command("popup-done");
  ASSERT_TRUE(app.wait_err("hello: message popup dismissed")) << app.err();
  ASSERT_TRUE(tc.wait_log("req xdg_popup.destroy\n")) << tc.log();
}

// Losing the main surface's output makes the main layer surface again: its popup goes before it (a popup
// left on a destroyed parent would never show) and comes back under the new one.
TEST(PopupOnTestCompositor, GoesBeforeItsParentAndComesBackWhenTheMainSurfaceMoves) {
  auto [tc, app] = start_popup_page(false);
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err() << tc.log();
  ASSERT_TRUE(tc.wait_log("req zwlr_layer_surface_v1.get_popup xdg_popup\n")) << tc.log();
  tc.command("output");
  ASSERT_TRUE(app.wait_err("hello: secondary view")) << app.err();
  tc.command("output-remove-first");
  const std::string get_popup = "req zwlr_layer_surface_v1.get_popup xdg_popup\n";
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (tc.log().find(get_popup, tc.log().find(get_popup) + 1) == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  const std::string log = tc.log();
  const auto popup_gone = log.find("req xdg_popup.destroy\n");
  const auto main_gone = log.find("req zwlr_layer_surface_v1.destroy\n");
  ASSERT_NE(popup_gone, std::string::npos) << log;
  ASSERT_NE(main_gone, std::string::npos) << log;
  EXPECT_LT(popup_gone, main_gone) << log;
  EXPECT_NE(log.find(get_popup, main_gone), std::string::npos) << "made again under the new surface" << log;
  EXPECT_FALSE(app.wait(200ms).has_value()) << "the program keeps running: " << app.err();
}

// With the main surface an xdg window, the popup's parent is that window's xdg_surface.
TEST(PopupOnTestCompositor, AWindowIsThePopupsXdgParent) {
  auto [tc, app] = start_popup_page(true);
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err() << tc.log();
  ASSERT_TRUE(tc.wait_log("req xdg_surface.get_popup new xdg_surface xdg_positioner\n")) << tc.log();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(tc.log().find("req zwlr_layer_surface_v1.get_popup"), std::string::npos) << tc.log();
}

#ifdef OVK_INPUT_PRELOAD

// The example's popup colour, (0.80, 0.20, 0.60).
const bench::Rgba kPopup{204, 51, 153, 255};

using bench::count;

class PopupOnSway : public ::testing::Test {
 protected:
  void SetUp() override {
    sway_ = bench::Sway::start({.width = 720, .height = 1280, .preload = OVK_INPUT_PRELOAD});
    bench::Env env = sway_.client_env();
    env["HELLO_LAYOUT"] = "1";
    env["HELLO_POPUP"] = "1";
    env["OVK_THEMES_DIR"] = OVK_SOURCE_DIR "/tests/e2e/fixtures/themes";
    env["WAYLAND_DEBUG"] = "client";
    app_ = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();
  }

  // Waits until the program's stderr holds `needle` at least `n` times.
  bool wait_count(const std::string& needle, std::size_t n, std::chrono::milliseconds deadline = 10s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      if (count(app_.err(), needle) >= n) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // The screen once the popup is shown (or gone), or the last capture when that never comes.
  std::optional<bench::Png> shot(const std::string& name, bool popup) {
    fs::create_directories(OVK_E2E_OUT);
    const std::string path = std::string(OVK_E2E_OUT) + "/" + name + ".png";
    return sway_.screenshot_until(path, [&](const bench::Png& png) { return popup_shown(png) == popup; });
  }
  void click(int x, int y) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"set", std::to_string(x), std::to_string(y)},
          std::vector<std::string>{"press", "button1"}, std::vector<std::string>{"release", "button1"}}) {
      args.insert(args.begin(), {"--", "seat", "seat0", "cursor"});
      const auto r = sway_.swaymsg(args);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
  }
  // The popup shows in the box under button One (x 74..254, y 164..284 at scale 1).
  static bool popup_shown(const bench::Png& png) {
    return bench::near(png.at(164, 224), kPopup, 12) && bench::near(png.at(80, 170), kPopup, 12) &&
           bench::near(png.at(248, 278), kPopup, 12);
  }

  bench::Sway sway_;
  bench::Process app_;
};

TEST_F(PopupOnSway, HangsUnderItsButtonAndIsDismissedByAClickOutsideAndByEscape) {
  // The popup is a child of the main layer surface, placed by the compositor under the button.
  ASSERT_TRUE(wait_count(".get_popup(", 2)) << app_.err();
  auto png = shot("popup-shown", true);
  ASSERT_TRUE(png);
  EXPECT_TRUE(popup_shown(*png)) << "popup under button One";
  EXPECT_FALSE(bench::near(png->at(164, 132), kPopup, 40)) << "the button itself stays visible";
  EXPECT_FALSE(bench::near(png->at(164, 300), kPopup, 40));
  EXPECT_FALSE(bench::near(png->at(360, 224), kPopup, 40));

  // A click on the main surface outside the anchor widget: the dismiss message, and the example stops
  // declaring the popup, so its surface goes.
  click(600, 40);
  ASSERT_TRUE(wait_count("hello: message popup dismissed", 1)) << app_.err();
  png = shot("popup-dismissed-by-click", false);
  ASSERT_TRUE(png);
  EXPECT_FALSE(popup_shown(*png)) << "the popup went away";

  // A click on the button is inside the anchor: nothing is dismissed, and the example shows it again.
  click(164, 132);
  ASSERT_TRUE(app_.wait_err("hello: message One")) << app_.err();
  ASSERT_TRUE(wait_count(".get_popup(", 4)) << app_.err();
  png = shot("popup-shown-again", true);
  ASSERT_TRUE(png);
  EXPECT_TRUE(popup_shown(*png));
  EXPECT_EQ(count(app_.err(), "hello: message popup dismissed"), 1u);

  // Escape goes to the main surface, which took keyboard focus with the clicks.
  const auto typed = bench::run({.argv = {"wtype", "-k", "Escape"}, .env = sway_.client_env()});
  ASSERT_EQ(typed.status, 0) << "wtype cannot type here: " << typed.err;
  ASSERT_TRUE(wait_count("hello: message popup dismissed", 2)) << app_.err();
  png = shot("popup-dismissed-by-escape", false);
  ASSERT_TRUE(png);
  EXPECT_FALSE(popup_shown(*png));
}

#endif

}  // namespace
