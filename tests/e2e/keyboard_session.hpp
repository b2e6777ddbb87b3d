#pragma once
// The example on a headless sway whose seat has a keyboard, a pointer and touch (the input preload), with
// clicks by sway's cursor commands, keys typed by a virtual-keyboard client (wtype) and what the fields
// show read back from screenshots; and its HELLO_FIELDS page with the keyboard at its text field.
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

#ifdef OVK_INPUT_PRELOAD

namespace e2e {

using namespace std::chrono_literals;

// Where the HELLO_FIELDS page puts its text field at 720 × 1280: the row inside its frame.
constexpr int kInnerLeft = 32, kInnerRight = 680, kInnerTop = 328, kInnerBottom = 358;

using bench::count;

// Text and caret; the grey placeholder (90 and lighter) is not dark.
inline bool dark(bench::Rgba c) {
  return c.r < 80 && c.g < 80 && c.b < 80;
}

// What a screenshot shows inside the field: the rightmost dark column (the caret sits right of the
// text), the number of dark pixels (the text), and the number of selection-grey ones.
struct FieldLook {
  std::optional<int> rightmost_dark;
  int dark_pixels = 0;
  int selection_pixels = 0;
  int rightmost_height = 0;  // dark pixels in that column: the caret is a tall thin line
};

// The example at 720 × 1280 on the bench's sway.
class ExampleOnSway : public ::testing::Test {
 protected:
  void start_sway() {
    sway_ = bench::Sway::start({.width = 720, .height = 1280, .preload = OVK_INPUT_PRELOAD});
    const auto seats = sway_.swaymsg({"-t", "get_seats"});
    ASSERT_NE(seats.out.find("\"capabilities\": 7"), std::string::npos) << seats.out << sway_.log();
  }
  // The example with these variables set, until its first frame.
  void start_example(const bench::Env& vars) {
    bench::Env env = sway_.client_env();
    for (const auto& [name, value] : vars) env[name] = value;
    app_ = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();
  }
  // Until the page is on the screen (the compositor routes the pointer only to a surface it shows): the
  // page's own colour at its lower left, below every widget.
  void wait_page(const std::string& name) {
    std::filesystem::create_directories(OVK_E2E_OUT);
    ASSERT_TRUE(
        sway_.screenshot_until(std::string(OVK_E2E_OUT) + "/" + name + ".png", [](const bench::Png& p) {
          return bench::near(p.at(8, 1200), bench::Rgba{242, 242, 237, 255}, 6);
        }));
  }
  void TearDown() override { app_.stop(); }

  void click(int x, int y) {
    for (std::vector<std::string> a : {std::vector<std::string>{"set", std::to_string(x), std::to_string(y)},
                                       {"press", "button1"},
                                       {"release", "button1"}}) {
      a.insert(a.begin(), {"--", "seat", "seat0", "cursor"});
      const auto r = sway_.swaymsg(a);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
  }
  // One wtype run; each waits for the compositor to take its keys.
  void wtype(std::vector<std::string> args) {
    args.insert(args.begin(), "wtype");
    const auto r = bench::run({.argv = args, .env = sway_.client_env(), .unset = {"WAYLAND_SOCKET"}});
    ASSERT_EQ(r.status, 0) << "wtype: " << r.err;
  }

  bench::Sway sway_;
  bench::Process app_;
};

class FieldsOnSway : public ExampleOnSway {
 protected:
  void SetUp() override {
    start_sway();
    if (HasFatalFailure()) return;
    bench::Env vars = extra_env_;
    vars["HELLO_FIELDS"] = "1";
    start_example(vars);
    if (HasFatalFailure()) return;
    // The layer surface takes keyboard focus on demand: a click on empty space gives it (a click on the
    // field would also start a pointer selection there), then Tab goes over the buttons One, Two and
    // Three, the slider and the switch to the field.
    // sway moves the keyboard focus while it handles the click, before swaymsg returns, and every key
    // that wtype sends after it reaches the example behind that focus change: no wait is needed here,
    // and what the tests type next lands behind the Tabs.
    click(700, 60);
    wtype({"-k", "Tab", "-k", "Tab", "-k", "Tab", "-k", "Tab", "-k", "Tab", "-k", "Tab"});
  }
  bench::Env extra_env_;  // more for the example, set by a fixture's constructor

  void key(const std::string& name) { wtype({"-k", name}); }
  void shift_tab() { wtype({"-M", "shift", "-k", "Tab", "-m", "shift"}); }
  // Waits until `needle` appears `n` times in the example's log.
  bool wait_count(const std::string& needle, std::size_t n, std::chrono::milliseconds d = 5s) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (count(app_.err(), needle) < n && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(20ms);
    return count(app_.err(), needle) >= n;
  }
  // What the field shows in `png`.
  static FieldLook field_look(const bench::Png& png) {
    FieldLook l;
    for (int y = kInnerTop; y <= kInnerBottom; ++y) {
      for (int x = kInnerLeft; x <= kInnerRight; ++x) {
        const bench::Rgba c = png.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        if (dark(c)) {
          ++l.dark_pixels;
          if (!l.rightmost_dark || x > *l.rightmost_dark) l.rightmost_dark = x;
        } else if (bench::near(c, bench::Rgba{158, 158, 158, 255}, 12)) {
          ++l.selection_pixels;
        }
      }
    }
    if (l.rightmost_dark) {
      for (int y = kInnerTop; y <= kInnerBottom; ++y) {
        if (dark(png.at(static_cast<std::uint32_t>(*l.rightmost_dark), static_cast<std::uint32_t>(y))))
          ++l.rightmost_height;
      }
    }
    return l;
  }
  // The field once it looks as `ready` says (the frame that shows the last change has reached the
  // screen), or as last seen when it never does; the checks that follow then say what was wrong.
  FieldLook look(const std::string& name, const std::function<bool(const FieldLook&)>& ready) {
    std::filesystem::create_directories(OVK_E2E_OUT);
    const auto png = sway_.screenshot_until(std::string(OVK_E2E_OUT) + "/" + name + ".png",
                                            [&](const bench::Png& p) { return ready(field_look(p)); });
    EXPECT_TRUE(png) << name;
    return png ? field_look(*png) : FieldLook{};
  }
  // The same once two screenshots in a row also agree on where the ink ends. For typed text: its line
  // in the output comes with the edit, while the screen may still show a frame from a few keys before.
  FieldLook settled_look(const std::string& name, const std::function<bool(const FieldLook&)>& ready) {
    std::optional<int> last_end;
    return look(name, [&](const FieldLook& l) {
      const bool settled = l.rightmost_dark && last_end == l.rightmost_dark;
      last_end = l.rightmost_dark;
      return settled && ready(l);
    });
  }
};

}  // namespace e2e

#endif
