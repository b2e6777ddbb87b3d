// Seat capabilities, pointer and touch, and layer-surface closes over the real protocol, against the test
// compositor, which sends the input events itself.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kGlobals = {
    "wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3", "zwlr_layer_shell_v1:4", "wl_seat:7"};

using bench::count;

// The shapes of every set_shape request, in order.
std::vector<std::string> shapes(const std::string& log) {
  std::vector<std::string> out;
  const std::string req = "req wp_cursor_shape_device_v1.set_shape ";
  for (auto p = log.find(req); p != std::string::npos; p = log.find(req, p + 1)) {
    const auto end = log.find('\n', p);
    const auto space = log.rfind(' ', end);
    out.push_back(log.substr(space + 1, end - space - 1));
  }
  return out;
}

class InputOnTestCompositor : public ::testing::Test {
 protected:
  void SetUp() override {
    tc_ = bench::TestComp::start(kGlobals);
    app_ = bench::Process::start({.argv = {OVK_HELLO}, .env = tc_.client_env(), .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err() << tc_.log();
  }
  // A round trip through the client: the seat's answer to a command shows up in the compositor's log.
  void caps(int bits, const std::string& then_logged = "") {
    tc_.command("seat-caps " + std::to_string(bits));
    if (!then_logged.empty()) {
      ASSERT_TRUE(tc_.wait_log(then_logged)) << tc_.log();
    }
  }
  bench::TestComp tc_;
  bench::Process app_;
};

TEST_F(InputOnTestCompositor, CapabilitiesActOnlyWhenTheyChange) {
  caps(5, "req wl_seat.get_touch new\n");
  EXPECT_EQ(count(tc_.log(), "req wl_seat.get_pointer new\n"), 1u);
  caps(5);
  caps(1);  // touch lost: dropped without a request
  caps(5);
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (count(tc_.log(), "req wl_seat.get_touch new\n") < 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(count(tc_.log(), "req wl_seat.get_pointer new\n"), 1u)
      << "announced again unchanged, nothing new";
  EXPECT_EQ(count(tc_.log(), "req wl_seat.get_touch new\n"), 2u) << tc_.log();
  EXPECT_EQ(app_.err().find("touch capability"), std::string::npos) << "no gesture was live: " << app_.err();
}

TEST_F(InputOnTestCompositor, APointerClickOnEmptySpaceReleasesOutside) {
  caps(1, "req wl_seat.get_pointer new\n");
  tc_.command("pointer-click 100 200");
  ASSERT_TRUE(app_.wait_err("hello: gesture released OutsideRelease")) << app_.err();
  const std::string err = app_.err();
  EXPECT_LT(err.find("hello: gesture released SwipeCancel"),
            err.find("hello: gesture released OutsideRelease"));
}

TEST_F(InputOnTestCompositor, ATouchTapCompletesWithoutAFrameAfterTheLastUp) {
  caps(4, "req wl_seat.get_touch new\n");
  tc_.command("touch-tap 100 200");
  ASSERT_TRUE(app_.wait_err("hello: gesture released OutsideRelease")) << app_.err();
}

TEST_F(InputOnTestCompositor, ClosingTheMainLayerSurfaceEndsTheProgram) {
  tc_.command("layer-closed");
  EXPECT_EQ(app_.wait(), 0);
  EXPECT_NE(app_.err().find("hello: loop ended"), std::string::npos) << app_.err();
}

}  // namespace

namespace {

TEST(SurfaceEventsOnTestCompositor, AZeroLayerConfigureBecomesOneByOne) {
  auto tc = bench::TestComp::start(kGlobals, "0x0");
  auto app =
      bench::Process::start({.argv = {OVK_HELLO}, .env = tc.client_env(), .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: resized 1x1")) << app.err() << tc.log();
  ASSERT_TRUE(tc.wait_log("req wl_surface.set_buffer_scale")) << tc.log();
  // The acknowledgement goes out before the surface changes.
  EXPECT_LT(tc.log().find("req zwlr_layer_surface_v1.ack_configure"),
            tc.log().find("req wl_surface.set_buffer_scale"))
      << tc.log();
}

}  // namespace

namespace {

// The text-input object on the wire: made for the seat as soon as its keyboard comes (before any surface
// has keyboard focus, so the compositor's enter can reach it), enabled while a text field has focus and
// disabled, not destroyed, when focus leaves the fields. A lost keyboard is released, as the core
// protocol asks; the text-input object stays with its seat.
TEST(TextInputOnTestCompositor, MadeWithTheKeyboardAndEnabledWhileAFieldHasFocus) {
  auto globals = kGlobals;
  globals.push_back("zwp_text_input_manager_v3:1");
  auto tc = bench::TestComp::start(globals);
  bench::Env env = tc.client_env();
  env["HELLO_FIELDS"] = "1";
  auto app = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  tc.command("seat-caps 3");
  ASSERT_TRUE(tc.wait_log("req zwp_text_input_manager_v3.get_text_input new wl_seat\n")) << tc.log();
  ASSERT_TRUE(tc.wait_log("req wl_seat.get_pointer new\n")) << tc.log();
  EXPECT_EQ(tc.log().find("req zwp_text_input_v3."), std::string::npos) << "nothing asks for text yet";

  // The field at 720 px wide spans y 314..370; a click there gives it focus.
  tc.command("pointer-click 300 342");
  ASSERT_TRUE(tc.wait_log("req zwp_text_input_v3.commit\n")) << tc.log();
  std::string log = tc.log();
  const auto enable = log.find("req zwp_text_input_v3.enable\n");
  const auto type = log.find("req zwp_text_input_v3.set_content_type 0 0\n");
  ASSERT_NE(enable, std::string::npos) << log;
  EXPECT_LT(enable, type) << log;
  EXPECT_LT(type, log.find("req zwp_text_input_v3.commit\n")) << log;

  // A click on the page beside the fields: focus leaves them.
  tc.command("pointer-click 8 1200");
  ASSERT_TRUE(tc.wait_log("req zwp_text_input_v3.disable\n")) << tc.log();
  tc.command("seat-caps 1");
  ASSERT_TRUE(tc.wait_log("req wl_keyboard.release\n")) << tc.log();
  log = tc.log();
  EXPECT_LT(log.find("req zwp_text_input_v3.disable\n"), log.rfind("req zwp_text_input_v3.commit\n")) << log;
  EXPECT_EQ(log.find("req zwp_text_input_v3.destroy"), std::string::npos) << log;
  EXPECT_EQ(count(log, "req zwp_text_input_manager_v3.get_text_input"), 1u) << log;
}

TEST(CursorShapeOnTestCompositor, SentOnEnterAndOnlyWhenItChanges) {
  auto globals = kGlobals;
  globals.push_back("wp_cursor_shape_manager_v1:1");
  auto tc = bench::TestComp::start(globals);
  auto app =
      bench::Process::start({.argv = {OVK_HELLO}, .env = tc.client_env(), .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  tc.command("seat-caps 1");
  ASSERT_TRUE(tc.wait_log("req wp_cursor_shape_manager_v1.get_pointer new wl_pointer\n")) << tc.log();
  tc.command("pointer-click 10 10");
  ASSERT_TRUE(app.wait_err("hello: gesture released OutsideRelease")) << app.err();
  // Enter, press and release over empty space: the default shape (1), sent once, with the enter's serial.
  // Requests reach the compositor at the client's next flush: wait for it rather than race.
  ASSERT_TRUE(tc.wait_log("req wp_cursor_shape_device_v1.set_shape")) << tc.log();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(count(tc.log(), "req wp_cursor_shape_device_v1.set_shape"), 1u) << tc.log();
  EXPECT_EQ(shapes(tc.log()), std::vector<std::string>{"1"}) << tc.log();
  tc.command("pointer-click 20 20");  // a new enter sends the shape again
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (shapes(tc.log()).size() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(shapes(tc.log()), (std::vector<std::string>{"1", "1"})) << tc.log();
}

}  // namespace

namespace {

// Without cursor shapes the pointer image comes from the user's Xcursor theme; with them, never.
class CursorImageOnTestCompositor : public ::testing::Test {
 protected:
  void start(bool shapes, bench::Env env) {
    auto globals = kGlobals;
    if (shapes) globals.push_back("wp_cursor_shape_manager_v1:1");
    tc_ = bench::TestComp::start(globals);
    for (auto& [k, v] : tc_.client_env()) env[k] = v;
    app_ = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();
    tc_.command("seat-caps 1");
    ASSERT_TRUE(tc_.wait_log("req wl_seat.get_pointer new\n")) << tc_.log();
  }
  // Clicks, then waits until the client has flushed what the click made it send.
  void click(const std::string& at) {
    const auto before = count(app_.err(), "hello: gesture released OutsideRelease");
    tc_.command("pointer-click " + at);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (count(app_.err(), "hello: gesture released OutsideRelease") == before &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    ASSERT_GT(count(app_.err(), "hello: gesture released OutsideRelease"), before) << app_.err();
  }
  bench::TestComp tc_;
  bench::Process app_;
};

TEST_F(CursorImageOnTestCompositor, AThemedImageIsSetOnEveryEnter) {
  // The theme the base system ships; its size doubles nothing at scale 1.
  start(false, {{"XCURSOR_THEME", "Adwaita"}, {"XCURSOR_SIZE", "24"}});
  if (IsSkipped() || HasFatalFailure()) return;
  click("100 200");
  ASSERT_TRUE(tc_.wait_log("req wl_pointer.set_cursor ")) << tc_.log() << app_.err();
  click("120 220");
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (count(tc_.log(), "req wl_pointer.set_cursor ") < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  const std::string log = tc_.log();
  EXPECT_EQ(count(log, "req wl_pointer.set_cursor "), 2u) << "once per enter, not per event: " << log;
  const auto at = log.find("req wl_pointer.set_cursor ");
  EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(" wl_surface "), std::string::npos)
      << "the image is shown on a surface: " << log;
  EXPECT_NE(log.find("req wl_shm.create_pool"), std::string::npos) << "the theme's images live in shm";
  EXPECT_EQ(log.find("set_shape"), std::string::npos);
  EXPECT_EQ(app_.err().find("cursor theme"), std::string::npos) << app_.err();
}

TEST_F(CursorImageOnTestCompositor, CursorShapesWinOverTheTheme) {
  start(true, {{"XCURSOR_THEME", "Adwaita"}});
  if (IsSkipped() || HasFatalFailure()) return;
  click("100 200");
  ASSERT_TRUE(tc_.wait_log("req wp_cursor_shape_device_v1.set_shape")) << tc_.log();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(tc_.log().find("req wl_pointer.set_cursor"), std::string::npos) << tc_.log();
}

TEST_F(CursorImageOnTestCompositor, AMissingThemeLeavesTheImageAloneWithOneLine) {
  start(false, {{"XCURSOR_THEME", "no-such-theme"}, {"XCURSOR_PATH", "/nonexistent/icons"}});
  if (IsSkipped() || HasFatalFailure()) return;
  click("100 200");
  click("120 220");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(tc_.log().find("req wl_pointer.set_cursor"), std::string::npos) << tc_.log();
  EXPECT_EQ(count(app_.err(), "cursor theme"), 1u) << app_.err();
  EXPECT_NE(app_.err().find("[ovk] cursor theme \"no-such-theme\" not installed"), std::string::npos)
      << app_.err();
}

}  // namespace
