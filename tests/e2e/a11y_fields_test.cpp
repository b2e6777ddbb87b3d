// The example's fields page on a real sway, used through a real assistive-technology client (pyatspi) on
// a private accessibility bus: values, focus, text, the password field, a click, the events the client
// hears, and bounds that match the screenshot at every output scale.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "a11y_session.hpp"
#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"

namespace {

using namespace std::chrono_literals;

const std::string kHere = std::string(OVK_SOURCE_DIR) + "/tests/e2e";
const std::string kSteps = kHere + "/../../toolkit/tests/a11y/atspi_steps.py";
using e2e::kPython;
// AT-SPI's numbers: roles push button, slider, entry; the focused state.
constexpr const char* kField = "role:79:0";
constexpr const char* kSlider = "role:51:0";
constexpr int kFocused = 12;

class A11yFields : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    bus_.start("ovk-a11y-fields");
    if (IsSkipped() || HasFatalFailure()) return;
    const auto enabled = bus_.set_enabled(true);
    ASSERT_EQ(enabled.status, 0) << enabled.out << enabled.err;

    const int scale = GetParam();
    sway_ = bench::Sway::start(
        {.width = 720, .height = 1280, .extra_config = "output HEADLESS-1 scale " + std::to_string(scale)});
    bench::Env env = sway_.client_env();
    env["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
    env["HELLO_FIELDS"] = "1";
    app_ = bench::Process::start(
        {.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET", "AT_SPI_BUS_ADDRESS"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame", 20s)) << app_.err();
  }
  void TearDown() override {
    app_.stop();
    sway_.stop();
    bus_.stop();
  }
  // Runs the client with these steps; every step's line is in the result.
  bench::RunResult client(std::vector<std::string> steps) {
    steps.insert(steps.begin(), {kPython, kSteps, "ovk-hello"});
    auto r = bench::run({.argv = steps, .env = bus_.env()}, 60s);
    EXPECT_EQ(r.status, 0) << r.out << r.err << app_.err();
    return r;
  }
  // The line of a step's result that starts with `prefix`, split at "|".
  static std::vector<std::string> line(const std::string& out, const std::string& prefix) {
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind(prefix, 0) != 0) continue;
      std::vector<std::string> fields;
      std::istringstream f(l);
      for (std::string part; std::getline(f, part, '|');) fields.push_back(part);
      return fields;
    }
    return {};
  }
  // The tree of the first painted turn replaces the initial one; until then only the window is there.
  void wait_for_full_tree() {
    const auto r = client({"info=One"});
    ASSERT_FALSE(line(r.out, "info|One|").empty()) << r.out;
  }

  e2e::A11ySession bus_;
  bench::Sway sway_;
  bench::Process app_;
};

TEST_P(A11yFields, ValueFocusTextAndAClickThroughTheBus) {
  wait_for_full_tree();
  if (IsSkipped() || HasFatalFailure()) return;
  // A client that listens while another one works the page hears each change the loop publishes.
  bench::Process listener = bench::Process::start(
      {.argv =
           {kPython, kSteps, "ovk-hello",
            "listen=object:property-change:accessible-value,object:text-changed,object:state-changed:focused,"
            "focus:",
            "pump=60"},
       .env = bus_.env()});
  ASSERT_TRUE(listener.wait_out("listening|", 30s)) << listener.out() << listener.err();
  // The slider through the Value interface: its bound message comes with that value.
  client({"value=" + std::string(kSlider) + "=0.6"});
  EXPECT_TRUE(app_.wait_err("hello: slider 0.600")) << app_.err();

  // Focus through Component.GrabFocus; the tree then shows the field focused.
  const auto focused = client(
      {"focus=" + std::string(kField), "until=" + std::string(kField) + "=" + std::to_string(kFocused)});
  const auto until = line(focused.out, "until|");
  ASSERT_EQ(until.size(), 4u) << focused.out;
  EXPECT_NE(("," + until[3] + ",").find("," + std::to_string(kFocused) + ","), std::string::npos)
      << focused.out;

  // Its text through EditableText, read back through the Text interface.
  client({"settext=" + std::string(kField) + "=héllo bus"});
  ASSERT_TRUE(app_.wait_err("hello: field text=héllo bus")) << app_.err();
  const auto read = client({"pump=0.5", "text=" + std::string(kField)});
  EXPECT_EQ(line(read.out, "text|"), (std::vector<std::string>{"text", kField, "9", "héllo bus"}))
      << read.out;

  // A button's action reaches the application as the button's message.
  client({"do=One=click"});
  EXPECT_TRUE(app_.wait_err("hello: message One")) << app_.err();

  // event|type|source name|source role|detail1|detail2|data
  ASSERT_TRUE(listener.wait_out("event|object:text-changed:insert|", 20s)) << listener.out();
  listener.stop();
  const std::string heard = listener.out();
  // The field is named by what it shows while empty.
  for (const std::string want : {"event|object:property-change:accessible-value||51|0|0|value:0.6",
                                 "event|object:state-changed:focused|Type here|79|1|0|0",
                                 "event|focus:|Type here|79|0|0|0",
                                 "event|object:text-changed:insert|Type here|79|0|9|héllo bus"}) {
    EXPECT_NE(heard.find(want), std::string::npos) << want << "\n" << heard;
  }
}

TEST_P(A11yFields, ThePasswordIsNeverExposed) {
  wait_for_full_tree();
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string secret = "s3cr3t-word";
  // A client listening to every text and name change while the password is set and the field focused.
  bench::Process listener = bench::Process::start(
      {.argv =
           {kPython, kSteps, "ovk-hello",
            "listen=object:text-changed,object:property-change,object:text-caret-moved,object:state-changed",
            "pump=60"},
       .env = bus_.env()});
  ASSERT_TRUE(listener.wait_out("listening|", 30s)) << listener.out() << listener.err();
  client({"focus=password", "settext=password=" + secret});
  ASSERT_TRUE(app_.wait_err("hello: field password length=" + std::to_string(secret.size()))) << app_.err();
  const auto r = client({"pump=0.5", "info=password", "text=password"});
  const auto info = line(r.out, "info|password|");
  ASSERT_GE(info.size(), 5u) << r.out;
  EXPECT_EQ(info[2], "password") << "the name says what it is, never what it holds";
  EXPECT_EQ(info[3], "") << "no description";
  EXPECT_EQ(line(r.out, "text|password|"), (std::vector<std::string>{"text", "password", "0"})) << r.out;
  // What the password page did is published by now; let it reach the listener, then stop listening.
  std::this_thread::sleep_for(1s);
  listener.stop();
  // The listener did hear the field: it took the focus.
  EXPECT_NE(listener.out().find("event|object:state-changed:focused|password|79|1|"), std::string::npos)
      << listener.out();
  EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
  EXPECT_EQ(listener.out().find(secret), std::string::npos) << listener.out();
  EXPECT_EQ(listener.out().find("event|object:text-changed"), std::string::npos) << listener.out();
}

TEST_P(A11yFields, BoundsAreThePixelsOfTheScreenshot) {
  wait_for_full_tree();
  if (IsSkipped() || HasFatalFailure()) return;
  const auto r = client({"pump=0.5", "info=One", "info=role:69:0"});
  const auto button = line(r.out, "info|One|");
  const auto window = line(r.out, "info|role:69:0|");
  ASSERT_EQ(button.size(), 8u) << r.out;
  ASSERT_EQ(window.size(), 8u) << r.out;
  EXPECT_EQ(window[7], "0,0,720,1280") << "the window covers the output's pixels";
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(button[7].c_str(), "%d,%d,%d,%d", &x, &y, &w, &h), 4) << r.out;
  const auto outputs = sway_.swaymsg({"-t", "get_outputs"});
  ASSERT_NE(outputs.out.find("\"scale\": " + std::to_string(GetParam()) + ".0"), std::string::npos)
      << outputs.out;

  std::filesystem::create_directories(OVK_E2E_OUT);
  const std::string shot =
      std::string(OVK_E2E_OUT) + "/a11y-bounds-scale" + std::to_string(GetParam()) + ".png";
  ASSERT_TRUE(sway_.screenshot(shot));
  const auto png = bench::read_png(shot);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 720u);
  ASSERT_EQ(png->height, 1280u);
  // The button as the screenshot shows it: from its reported centre outwards to where the page begins,
  // along its middle row and column (its rounded ends reach the edges there).
  const bench::Rgba page{242, 242, 237, 255};
  const int cx = x + w / 2, cy = y + h / 2;
  auto painted = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < 720 && py < 1280 &&
           !bench::near(png->at(std::uint32_t(px), std::uint32_t(py)), page, 24);
  };
  ASSERT_TRUE(painted(cx, cy)) << shot;
  int left = cx, right = cx, top = cy, bottom = cy;
  while (painted(left - 1, cy)) --left;
  while (painted(right + 1, cy)) ++right;
  while (painted(cx, top - 1)) --top;
  while (painted(cx, bottom + 1)) ++bottom;
  EXPECT_NEAR(left, x, 2) << shot;
  EXPECT_NEAR(right + 1, x + w, 2) << shot;
  EXPECT_NEAR(top, y, 2) << shot;
  EXPECT_NEAR(bottom + 1, y + h, 2) << shot;
}

INSTANTIATE_TEST_SUITE_P(Scales, A11yFields, ::testing::Values(1, 2),
                         [](const auto& info) { return "scale" + std::to_string(info.param); });

}  // namespace
