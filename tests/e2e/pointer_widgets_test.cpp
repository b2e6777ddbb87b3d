// The pointer on the laid-out example under a real headless sway with input devices: clicks and long
// presses reach the bound widgets, the wheel scrolls the list, and a held button shows its pressed look.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"

namespace {

using namespace std::chrono_literals;

#ifdef OVK_INPUT_PRELOAD

// At 720 px wide the first button sits at (74, 100), 180 × 64.
constexpr int kOneX = 164, kOneY = 132;

std::string shot_path(const std::string& name) {
  std::filesystem::create_directories(OVK_E2E_OUT);
  return std::string(OVK_E2E_OUT) + "/" + name + ".png";
}

class PointerOnWidgets : public ::testing::Test {
 protected:
  // The page with the two text fields pushes the list down far enough that it no longer fits and scrolls.
  virtual bool with_fields() const { return false; }
  void SetUp() override {
    sway_ = bench::Sway::start({.width = 720, .height = 1280, .preload = OVK_INPUT_PRELOAD});
    bench::Env env = sway_.client_env();
    env["HELLO_LAYOUT"] = "1";
    if (with_fields()) env["HELLO_FIELDS"] = "1";
    env["OVK_THEMES_DIR"] = OVK_SOURCE_DIR "/tests/e2e/fixtures/themes";
    env["WAYLAND_DEBUG"] = "client";
    app_ = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();
    // The compositor routes the pointer only to a surface that has shown a buffer.
    ASSERT_TRUE(app_.wait_err(".attach(wl_buffer@", 5s)) << app_.err();
  }
  void cursor(std::vector<std::string> args) {
    args.insert(args.begin(), {"--", "seat", "seat0", "cursor"});
    const auto r = sway_.swaymsg(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void click_at(int x, int y) {
    cursor({"set", std::to_string(x), std::to_string(y)});
    cursor({"press", "button1"});
    cursor({"release", "button1"});
  }
  // How many times `needle` is in the example's log so far.
  std::size_t seen(const std::string& needle) const { return bench::count(app_.err(), needle); }
  // Waits for one more "hello: message item N" line and returns N, or -1.
  int next_item(std::size_t before) const {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (seen("hello: message item ") <= before && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    const std::string err = app_.err();
    std::smatch m;
    std::vector<int> items;
    for (auto it = err.cbegin();
         std::regex_search(it, err.cend(), m, std::regex(R"(hello: message item (\d+)\n)"));
         it = m.suffix().first)
      items.push_back(std::stoi(m[1]));
    return items.size() > before ? items[before] : -1;
  }
  // The screen once `ready` holds (the client has painted what the last event changed), or the last
  // capture when it never does: the checks that follow then say what was seen.
  std::optional<bench::Png> shot(const std::string& name, const std::function<bool(const bench::Png&)>& ready) {
    return sway_.screenshot_until(shot_path(name), ready);
  }
  bench::Sway sway_;
  bench::Process app_;
};

TEST_F(PointerOnWidgets, AClickReachesTheButtonsMessage) {
  click_at(kOneX, kOneY);
  ASSERT_TRUE(app_.wait_err("hello: message One\n")) << app_.err();
  EXPECT_EQ(seen("hello: message One held"), 0u) << "a quick click is no long press";
  click_at(466 + 90, kOneY);
  ASSERT_TRUE(app_.wait_err("hello: message Three\n")) << app_.err();
}

TEST_F(PointerOnWidgets, AHeldPressFiresTheLongPress) {
  cursor({"set", std::to_string(kOneX), std::to_string(kOneY)});
  cursor({"press", "button1"});
  EXPECT_TRUE(app_.wait_err("hello: message One held", 5s)) << app_.err();
  cursor({"release", "button1"});
  // A click on Two comes after the release in the pointer's stream: once it is seen, the release is too.
  click_at(270 + 90, kOneY);
  ASSERT_TRUE(app_.wait_err("hello: message Two\n")) << app_.err();
  EXPECT_EQ(seen("hello: message One held"), 1u) << "a hold fires once";
}

TEST_F(PointerOnWidgets, AHeldPressShowsThePressedLook) {
  // Label buttons have no pressed look of their own; list rows tint when hovered and more when pressed.
  // Sample the first row (y 315 to 395) away from its title and from the pointer's image.
  // Each capture waits for the look it expects, well inside the 500 ms after which a press becomes a hold.
  const std::uint32_t x = 600, y = 355;
  const bench::Rgba page{242, 242, 237, 255};
  auto idle = shot("pointer-row-idle", [&](const bench::Png& png) { return bench::near(png.at(x, y), page, 6); });
  ASSERT_TRUE(idle);
  const int idle_r = idle->at(x, y).r;
  cursor({"set", "400", std::to_string(y)});
  auto hovered =
      shot("pointer-row-hovered", [&](const bench::Png& png) { return png.at(x, y).r + 4 < idle_r; });
  ASSERT_TRUE(hovered);
  const int hovered_r = hovered->at(x, y).r;
  cursor({"press", "button1"});
  auto pressed =
      shot("pointer-row-pressed", [&](const bench::Png& png) { return png.at(x, y).r + 4 < hovered_r; });
  cursor({"release", "button1"});
  ASSERT_TRUE(hovered && pressed);
  EXPECT_TRUE(app_.wait_err("hello: message item 0\n")) << "the press was the first row's";
  const bench::Rgba a = idle->at(x, y), h = hovered->at(x, y), p = pressed->at(x, y);
  auto describe = [](bench::Rgba c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  EXPECT_TRUE(bench::near(a, bench::Rgba{242, 242, 237, 255}, 6)) << "idle on the page: " << describe(a);
  // Tints of the text colour over the page: pressed darker than hovered, hovered darker than idle.
  EXPECT_LT(h.r + 4, a.r) << "hovered " << describe(h) << " vs idle " << describe(a);
  EXPECT_LT(p.r + 4, h.r) << "pressed " << describe(p) << " vs hovered " << describe(h);
  // Outside the row nothing changed.
  EXPECT_TRUE(bench::near(pressed->at(x, 435), idle->at(x, 435), 2));
}

class PointerOnScrollingList : public PointerOnWidgets {
 protected:
  bool with_fields() const override { return true; }
  // Waits until the list has moved away from `before` and come to rest: the wheel's notches are applied
  // (and any easing done) before the next click is hit-tested.
  void wait_scrolled(const bench::Png& before, const std::string& name) {
    const auto moved = shot(name, [&](const bench::Png& png) { return png.rgba != before.rgba; });
    ASSERT_TRUE(moved && moved->rgba != before.rgba) << "the list did not move";
    ASSERT_TRUE(sway_.screenshot_settled(shot_path(name)));
  }
};

TEST_F(PointerOnScrollingList, TheWheelScrollsTheList) {
  // The list begins at y 459 under the fields; its viewport ends at 1256, short of its 960 px.
  const int lx = 360, ly = 500;
  click_at(lx, ly);
  const int first = next_item(0);
  ASSERT_EQ(first, 0) << app_.err();
  // sway 1.7 turns buttons 4 and 5 of its cursor command into one vertical wheel notch each (up, down),
  // for a press as for a release.
  const auto top = sway_.screenshot_settled(shot_path("pointer-list-top"));
  ASSERT_TRUE(top);
  for (int i = 0; i < 3; ++i) cursor({"press", "button5"});
  wait_scrolled(*top, "pointer-list-scrolled");
  click_at(lx, ly);
  const int after = next_item(1);
  ASSERT_GE(after, 0) << app_.err();
  EXPECT_GT(after, first) << "the same point hits a later item once the list scrolled";
  const auto scrolled = sway_.screenshot_settled(shot_path("pointer-list-scrolled"));
  ASSERT_TRUE(scrolled);
  // Scrolling back up returns to the first item, and never above it.
  for (int i = 0; i < 12; ++i) cursor({"press", "button4"});
  wait_scrolled(*scrolled, "pointer-list-back");
  click_at(lx, ly);
  EXPECT_EQ(next_item(2), first);
}

#endif

}  // namespace
