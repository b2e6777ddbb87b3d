// The text context menu on a real headless sway: a right click on the example's text field shows the
// four-row panel where it was clicked, its rows act on the field, a press outside closes it, and so does
// focus leaving the field; a mouse selecting slowly opens none.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

#ifdef OVK_INPUT_PRELOAD

// The fixture theme sets no colours: the panel is the built-in white surface on the example's page.
const bench::Rgba kPanel{255, 255, 255, 255};
const bench::Rgba kPage{242, 242, 237, 255};
// The field (key "field") spans x 24..696, y 314..370 at 720 px wide; the menu opens where it is clicked.
constexpr int kClickX = 300, kClickY = 342;
constexpr int kRowHeight = 44;

using bench::count;

class ContextMenuOnSway : public ::testing::Test {
 protected:
  void SetUp() override {
    sway_ = bench::Sway::start({.width = 720, .height = 1280, .preload = OVK_INPUT_PRELOAD});
    bench::Env env = sway_.client_env();
    env["HELLO_FIELDS"] = "1";
    env["OVK_THEMES_DIR"] = OVK_SOURCE_DIR "/tests/e2e/fixtures/themes";
    app_ = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();
    // The compositor routes the pointer only to a surface it shows: wait until the page is on screen.
    ASSERT_TRUE(shot("context-menu-page", [](const bench::Png& png) {
      return bench::near(png.at(kClickX - 8, kClickY + 150), kPage, 6);
    }));
  }
  void cursor(std::vector<std::string> args) {
    args.insert(args.begin(), {"--", "seat", "seat0", "cursor"});
    const auto r = sway_.swaymsg(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void click(int x, int y, const std::string& button = "button1") {
    cursor({"set", std::to_string(x), std::to_string(y)});
    cursor({"press", button});
    cursor({"release", button});
  }
  bool type(std::vector<std::string> args) {
    args.insert(args.begin(), "wtype");
    return bench::run({.argv = args, .env = sway_.client_env()}).status == 0;
  }
  bool wait_count(const std::string& needle, std::size_t n) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (count(app_.err(), needle) >= n) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // The screen once `ready` holds, or the last capture when it never does.
  std::optional<bench::Png> shot(const std::string& name, const std::function<bool(const bench::Png&)>& ready) {
    fs::create_directories(OVK_E2E_OUT);
    return sway_.screenshot_until(std::string(OVK_E2E_OUT) + "/" + name + ".png", ready);
  }
  // The screen once it stops changing: for a look that should stay as it was.
  std::optional<bench::Png> settled_shot(const std::string& name) {
    fs::create_directories(OVK_E2E_OUT);
    return sway_.screenshot_settled(std::string(OVK_E2E_OUT) + "/" + name + ".png");
  }
  // The menu opened at (x, kClickY) is on the screen.
  static bool menu_open(const bench::Png& png, int x = kClickX) {
    const auto [px, py] = row_probe(3, x);
    return bench::near(png.at(px, py), kPanel, 6);
  }
  // The middle of a row's label-free right part, and the darkest red byte in its label box.
  static std::pair<int, int> row_probe(int row, int x = kClickX) {
    return {x + 170, kClickY + row * kRowHeight + 22};
  }
  static int darkest_label(const bench::Png& png, int row) {
    int darkest = 255;
    for (int y = kClickY + row * kRowHeight + 8; y < kClickY + (row + 1) * kRowHeight - 8; ++y)
      for (int x = kClickX + 14; x < kClickX + 110; ++x)
        darkest = std::min(darkest, int(png.at(std::uint32_t(x), std::uint32_t(y)).r));
    return darkest;
  }

  // Until `needle` is in the example's log, or a deadline.
  bool wait_any(const std::vector<std::string>& needles) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      for (const std::string& n : needles)
        if (app_.err().find(n) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  bench::Sway sway_;
  bench::Process app_;
};

TEST_F(ContextMenuOnSway, ARightClickShowsFourRowsAndAPressOutsideClosesThem) {
  click(kClickX, kClickY, "button3");
  auto png = shot("context-menu-empty-field", [](const bench::Png& p) { return menu_open(p); });
  ASSERT_TRUE(png);
  for (int row = 0; row < 4; ++row) {
    const auto [x, y] = row_probe(row);
    EXPECT_TRUE(bench::near(png->at(x, y), kPanel, 6)) << "panel, row " << row;
    // Nothing to copy and an empty clipboard: every label is in the secondary text colour (black at 0.6).
    const int dark = darkest_label(*png, row);
    EXPECT_LT(dark, 170) << "a label is drawn, row " << row;
    EXPECT_GT(dark, 70) << "disabled label, row " << row;
  }
  EXPECT_TRUE(bench::near(png->at(kClickX - 8, kClickY + 150), kPage, 6)) << "left of the panel";
  EXPECT_TRUE(bench::near(png->at(kClickX + 90, kClickY + 190), kPage, 10)) << "below the panel";

  // A press on a disabled row keeps the menu; a press outside closes it and goes no further.
  click(kClickX + 90, kClickY + 22);
  png = settled_shot("context-menu-disabled-row");
  ASSERT_TRUE(png);
  EXPECT_TRUE(bench::near(png->at(row_probe(3).first, row_probe(3).second), kPanel, 6)) << "still open";
  click(600, 1200);
  png = shot("context-menu-closed", [](const bench::Png& p) { return !menu_open(p); });
  ASSERT_TRUE(png);
  EXPECT_FALSE(bench::near(png->at(row_probe(3).first, row_probe(3).second), kPanel, 6)) << "closed";
  EXPECT_EQ(app_.err().find("hello: message item"), std::string::npos)
      << "the closing press reached a widget";
}

TEST_F(ContextMenuOnSway, CutAndPasteFromTheMenu) {
  click(kClickX, kClickY);
  ASSERT_TRUE(type({"hello"})) << "wtype cannot type on this sway";
  ASSERT_TRUE(app_.wait_err("hello: field text=hello\n")) << app_.err();
  ASSERT_TRUE(type({"-M", "ctrl", "a", "-m", "ctrl"}));

  click(kClickX, kClickY, "button3");
  auto png = shot("context-menu-selection",
                  [](const bench::Png& p) { return menu_open(p) && darkest_label(p, 0) < 60; });
  ASSERT_TRUE(png);
  EXPECT_LT(darkest_label(*png, 0), 60) << "Copy enabled";
  EXPECT_LT(darkest_label(*png, 1), 60) << "Cut enabled";
  EXPECT_GT(darkest_label(*png, 2), 70) << "Paste disabled: the clipboard is empty";
  EXPECT_LT(darkest_label(*png, 3), 60) << "Delete enabled";

  click(kClickX + 90, kClickY + kRowHeight + 22);  // Cut
  ASSERT_TRUE(app_.wait_err("hello: field text=\n")) << app_.err();

  click(kClickX, kClickY, "button3");
  // Paste is enabled once the clipboard's offer has reached the example.
  png = shot("context-menu-clipboard",
             [](const bench::Png& p) { return menu_open(p) && darkest_label(p, 2) < 60; });
  ASSERT_TRUE(png);
  EXPECT_LT(darkest_label(*png, 2), 60) << "Paste enabled";
  click(kClickX + 90, kClickY + 2 * kRowHeight + 22);  // Paste
  ASSERT_TRUE(wait_count("hello: field text=hello\n", 2)) << app_.err();
}

TEST_F(ContextMenuOnSway, FocusLeavingTheFieldClosesItsMenu) {
  click(kClickX, kClickY);
  ASSERT_TRUE(type({"hello"})) << "wtype cannot type on this sway";
  ASSERT_TRUE(app_.wait_err("hello: field text=hello\n")) << app_.err();
  ASSERT_TRUE(type({"-M", "ctrl", "a", "-m", "ctrl"}));
  ASSERT_TRUE(type({"-M", "ctrl", "c", "-m", "ctrl"}));  // the clipboard holds "hello"

  click(kClickX, kClickY, "button3");
  ASSERT_TRUE(shot("context-menu-before-tab", [](const bench::Png& p) {
    return menu_open(p) && darkest_label(p, 2) < 60;
  })) << "Paste enabled";
  // Tab takes the focus to the password field, away from the field the menu belongs to.
  ASSERT_TRUE(type({"-k", "Tab"}));
  auto png = shot("context-menu-after-tab", [](const bench::Png& p) { return !menu_open(p); });
  ASSERT_TRUE(png);
  EXPECT_FALSE(menu_open(*png)) << "the menu stays over a field that lost the focus";

  // Where Paste was, the press now lands on the page between the password field and the list.
  click(kClickX + 90, kClickY + 2 * kRowHeight + 22);
  ASSERT_TRUE(wait_any({"hello: gesture released OutsideRelease", "hello: field password"})) << app_.err();
  EXPECT_EQ(app_.err().find("hello: field password"), std::string::npos) << "pasted into the password field";
  EXPECT_EQ(count(app_.err(), "hello: field text="), 5u) << app_.err();
}

TEST_F(ContextMenuOnSway, AMouseSelectingSlowlyOpensNoMenu) {
  click(kClickX, kClickY);
  ASSERT_TRUE(type({"hello world"})) << "wtype cannot type on this sway";
  ASSERT_TRUE(app_.wait_err("hello: field text=hello world\n")) << app_.err();
  auto vp = bench::VirtualPointer::create(sway_.client_env(), 720, 1280);
  ASSERT_TRUE(vp) << vp.error();

  // From the start of the text rightwards, the button held, over longer than a press takes to be a hold.
  constexpr int kStartX = 44;
  const auto pressed = std::chrono::steady_clock::now();
  auto r = vp->move_to(kStartX, kClickY);
  if (r) r = vp->press();
  if (r) r = vp->glide_to(240, kClickY, 16, 50ms);
  ASSERT_TRUE(r) << r.error();
  ASSERT_GT(std::chrono::steady_clock::now() - pressed, 700ms) << "the glide ended before a hold would fire";
  // A menu would open where the press began once the hold fired, half a second after the press: it does
  // not come while the button stays down.
  fs::create_directories(OVK_E2E_OUT);
  const auto open_here = [](const bench::Png& p) { return menu_open(p, kStartX); };
  auto held =
      sway_.screenshot_until(std::string(OVK_E2E_OUT) + "/context-menu-drag-held.png", open_here, 1500ms);
  ASSERT_TRUE(held);
  EXPECT_FALSE(open_here(*held)) << "a menu opened over the selection";
  r = vp->release();
  ASSERT_TRUE(r) << r.error();

  // The text was selected from its start: a letter typed now takes the selection's place.
  ASSERT_TRUE(type({"X"}));
  ASSERT_TRUE(wait_count("hello: field text=X", 1)) << app_.err();
  EXPECT_EQ(app_.err().find("hello: field text=hello worldX"), std::string::npos) << app_.err();
  const auto released = settled_shot("context-menu-drag-released");
  ASSERT_TRUE(released);
  EXPECT_FALSE(open_here(*released));
}

#endif

}  // namespace
