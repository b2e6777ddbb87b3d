// The run loop against real compositors: headless sway, and the test compositor with chosen globals.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "process.hpp"
#include "sway.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

// Runs the hello program as a child process and judges the run loop from outside, by its error
// output, its exit status and, on the test compositor, the log of requests. A test starts a
// compositor, hands its client environment to start_hello, waits for a line showing how far the
// program has come, then acts on it with a signal, a command or a stopped compositor, and checks
// how it ends. That wait has to come before the act, or the act could hit a program still setting
// up. WAYLAND_SOCKET is unset because libwayland would take an inherited connection from it ahead
// of WAYLAND_DISPLAY.
bench::Process start_hello(const bench::Env& env) {
  return bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
}

// Globals as "interface:version". There is no activation global here, which
// WithoutTheProtocolTheKeyGetsAnEmptyToken relies on; adding one would break that test.
const std::vector<std::string> kFull = {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3",
                                        "zwlr_layer_shell_v1:4"};

// gtest builds a new fixture for every test, so a test may stop its sway without touching
// another's. The output size is the one the resize check expects.
class OnSway : public ::testing::Test {
 protected:
  void SetUp() override { sway_ = bench::Sway::start({.width = 720, .height = 1280}); }
  bench::Sway sway_;
};

TEST_F(OnSway, ThreadMessageReachesUpdateInTheTurnItArrives) {
  auto app = start_hello(sway_.client_env());
  // The space after the 2 keeps "tick 20" from matching. The checks below do not wait, so they
  // rely on tick 2 coming after the lines they look for.
  ASSERT_TRUE(app.wait_err("hello: update tick 2 ")) << app.err();
  EXPECT_NE(app.err().find("hello: resized 720x1280"), std::string::npos) << app.err();
  // One poll per turn: a message handled in the turn it woke the loop for sees exactly one more poll.
  EXPECT_NE(app.err().find("hello: update tick 1 turns_since_send=1"), std::string::npos) << app.err();
  EXPECT_NE(app.err().find("hello: update tick 2 turns_since_send=1"), std::string::npos) << app.err();
}

struct SignalCase {
  int sig;
  const char* line;
};
// WithParamInterface rather than TestWithParam: OnSway is already a ::testing::Test, and
// TestWithParam would bring in a second one.
class SignalEndsLoop : public OnSway, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalEndsLoop, CleanlyWithStatusZero) {
  auto app = start_hello(sway_.client_env());
  // The first update shows that the loop is turning. A signal sent sooner could arrive before the
  // program handles it.
  ASSERT_TRUE(app.wait_err("hello: update tick 1")) << app.err();
  app.signal(GetParam().sig);
  EXPECT_EQ(app.wait(), 0);
  EXPECT_NE(app.err().find(GetParam().line), std::string::npos) << app.err();
  EXPECT_NE(app.err().find("hello: loop ended"), std::string::npos) << app.err();
}
INSTANTIATE_TEST_SUITE_P(Signals, SignalEndsLoop,
                         ::testing::Values(SignalCase{SIGTERM, "ovk: SIGTERM received, exiting cleanly\n"},
                                           SignalCase{SIGINT, "ovk: SIGINT received, exiting cleanly\n"}),
                         [](const auto& info) {
                           // Names the case, as in CleanlyWithStatusZero/SIGTERM; without it gtest
                           // would number the cases.
                           return std::string(info.param.sig == SIGINT ? "SIGINT" : "SIGTERM");
                         });

TEST_F(OnSway, LostCompositorEndsLoop) {
  auto app = start_hello(sway_.client_env());
  ASSERT_TRUE(app.wait_err("hello: update tick 1")) << app.err();
  sway_.stop();
  EXPECT_EQ(app.wait(), 0);
  // The reason between the brackets is not compared, so the text before and after it is looked for
  // separately.
  EXPECT_NE(app.err().find("ovk: wayland connection lost ("), std::string::npos) << app.err();
  EXPECT_NE(app.err().find("); exiting\n"), std::string::npos) << app.err();
}

TEST(OnTestCompositor, WithoutShmSetUpFails) {
  // Everything a window or layer surface needs except wl_shm. The program gives up by itself, so
  // the test goes straight to the exit status.
  auto tc = bench::TestComp::start({"wl_compositor:5", "xdg_wm_base:3", "zwlr_layer_shell_v1:4"});
  auto app = start_hello(tc.client_env());
  EXPECT_EQ(app.wait(), 1);
  EXPECT_NE(app.err().find("Wayland protocol `wl_shm` unavailable: NotPresent"), std::string::npos)
      << app.err();
}

TEST(OnTestCompositor, AWindowWithoutXdgShellFails) {
  // Neither shell is offered, so the fallback from layer shell to an xdg window has nothing to
  // fall back on.
  auto tc = bench::TestComp::start({"wl_compositor:5", "wl_shm:1"});
  auto app = start_hello(tc.client_env());
  EXPECT_EQ(app.wait(), 1);
  EXPECT_NE(app.err().find("Wayland protocol `xdg_wm_base` unavailable: NotPresent"), std::string::npos)
      << app.err();
}

// `offered` also names the case: the 14 characters of "wl_compositor:" are cut off, so
// "wl_compositor:7" gives Offered7. `bound` ends in a newline so that the whole version number is
// compared.
struct VersionCase {
  const char* offered;
  const char* bound;
};
class CompositorVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompositorVersion, BoundAtTheSmallerOfOfferedAndKnown) {
  auto tc = bench::TestComp::start(
      {GetParam().offered, "wl_shm:1", "xdg_wm_base:3", "wl_output:3", "zwlr_layer_shell_v1:4"});
  auto app = start_hello(tc.client_env());
  // A surface has to exist before it is resized, and that takes a bound wl_compositor, so the bind
  // has happened by now.
  ASSERT_TRUE(app.wait_err("hello: resized")) << app.err() << tc.log();
  EXPECT_NE(tc.log().find(GetParam().bound), std::string::npos) << tc.log();
}
// Debian 12's libwayland knows wl_compositor only up to 5, so an offered 6 or 7 is bound at 5.
INSTANTIATE_TEST_SUITE_P(Versions, CompositorVersion,
                         ::testing::Values(VersionCase{"wl_compositor:4", "bind wl_compositor 4\n"},
                                           VersionCase{"wl_compositor:7", "bind wl_compositor 5\n"}),
                         [](const auto& info) { return "Offered" + std::string(info.param.offered).substr(14); });

TEST(OnTestCompositor, WithoutLayerShellTheMainSurfaceIsAWindow) {
  auto tc = bench::TestComp::start({"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3"});
  auto app = start_hello(tc.client_env());
  // 800x600 is the window's size; as a layer surface the same program reports 720x1280.
  ASSERT_TRUE(app.wait_err("hello: resized 800x600")) << app.err() << tc.log();
  EXPECT_NE(app.err().find("ovk: wlr-layer-shell not available, falling back to xdg window\n"),
            std::string::npos);
  EXPECT_NE(tc.log().find("req xdg_toplevel.set_title ovk\n"), std::string::npos) << tc.log();
  EXPECT_NE(tc.log().find("req xdg_toplevel.set_app_id ovk-hello\n"), std::string::npos) << tc.log();
  // Closing the main window ends the program.
  tc.command("close");
  EXPECT_EQ(app.wait(), 0);
  EXPECT_NE(app.err().find("hello: loop ended"), std::string::npos) << app.err();
}

TEST(OnTestCompositor, LayerShellMainSurfaceOnTheFirstOutput) {
  auto tc = bench::TestComp::start(kFull);
  auto app = start_hello(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: resized 720x1280")) << app.err() << tc.log();
  EXPECT_NE(
      tc.log().find("req zwlr_layer_shell_v1.get_layer_surface new wl_surface wl_output 0 ovk-wayland\n"),
      std::string::npos)
      << tc.log();
  // The anchor is a bit set: top 1, bottom 2, left 4 and right 8 add up to 15, all four edges.
  EXPECT_NE(tc.log().find("req zwlr_layer_surface_v1.set_anchor 15\n"), std::string::npos);
  // 2 is on-demand keyboard focus, which the protocol has from version 4 on, the version kFull
  // offers.
  EXPECT_NE(tc.log().find("req zwlr_layer_surface_v1.set_keyboard_interactivity 2\n"), std::string::npos);
}

TEST(OnTestCompositor, UnreachableDisplayFailsToConnect) {
  auto dir = bench::make_temp_dir("ovk-nodisplay");
  // The directory is newly made, so no socket called nobody-here is in it and connecting fails
  // before the loop starts.
  auto app = start_hello({{"XDG_RUNTIME_DIR", dir}, {"WAYLAND_DISPLAY", "nobody-here"}});
  EXPECT_EQ(app.wait(), 1);
  EXPECT_NE(app.err().find("ovk::run failed during init: Wayland connection failed: "), std::string::npos)
      << app.err();
}

TEST(OnTestCompositor, ProtocolErrorEndsTheLoopCleanly) {
  auto tc = bench::TestComp::start(kFull);
  auto app = start_hello(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: resized")) << app.err();
  tc.command("error wl_compositor");
  // A protocol error ends the program with status 0, as a lost compositor does; the undecodable
  // event below gives 1.
  EXPECT_EQ(app.wait(), 0);
  // The object id is left out of the comparison, so the message is checked in two parts around it.
  EXPECT_NE(app.err().find("ovk: wayland protocol error — interface=wl_compositor object_id="),
            std::string::npos)
      << app.err();
  EXPECT_NE(app.err().find(" code=0: injected by test\n"), std::string::npos) << app.err();
}

// A display broken by something other than a protocol error or a lost connection ends the program with
// a failure status and the cause, not an abort.
TEST(OnTestCompositor, AnUndecodableEventEndsTheProgramWithAFailure) {
  auto tc = bench::TestComp::start(kFull);
  auto app = start_hello(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: resized")) << app.err();
  tc.command("garbage");
  EXPECT_EQ(app.wait(), 1) << app.err();
  EXPECT_NE(app.err().find("ovk::run failed: Wayland dispatch failed: "), std::string::npos) << app.err();
  // wl_display has just the events 0 and 1, so libwayland cannot decode an event 9.
  EXPECT_NE(app.err().find("(libwayland: interface 'wl_display' has no event 9)\n"), std::string::npos) << app.err();
  // On this path the program must not report an ordinary end of the loop, unlike after a signal or
  // a protocol error.
  EXPECT_EQ(app.err().find("hello: loop ended"), std::string::npos) << app.err();
}

TEST(OnTestCompositor, ForeignToplevelsBecomeMessages) {
  // A copy, since kFull is const and shared by other tests.
  auto globals = kFull;
  globals.push_back("ext_foreign_toplevel_list_v1:1");
  auto tc = bench::TestComp::start(globals);
  auto app = start_hello(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: resized")) << app.err();
  tc.command("toplevel org.example.Notes");
  // Waiting here keeps the close from being sent before the program has reported the toplevel as
  // opened.
  ASSERT_TRUE(app.wait_err("hello: toplevel opened")) << app.err();
  tc.command("toplevel-close");
  ASSERT_TRUE(app.wait_err("hello: toplevel closed")) << app.err();
  EXPECT_NE(app.err().find("app_id=org.example.Notes\n"), std::string::npos) << app.err();
}

}  // namespace

namespace {

TEST(Activation, SwayAnswersALaunchKeyWithARealToken) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto env = sway.client_env();
  env["HELLO_ACTIVATE"] = "org.example.Notes";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: activation key=org.example.Notes token_length=")) << app.err();
  EXPECT_EQ(app.err().find("token_length=0\n"), std::string::npos) << app.err();
}

// Thousands of launches at once: every token answer is an event, and a compositor whose events to the
// program pile up unread while it goes on asking drops the connection.
TEST(Activation, ThousandsOfKeysAtOnceAreAllAnsweredInOrder) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto env = sway.client_env();
  env["HELLO_ACTIVATE"] = "org.example.Notes";
  // The keys get a number each, from org.example.Notes.0 to org.example.Notes.4999.
  env["HELLO_ACTIVATE_TIMES"] = "5000";
  auto app = start_hello(env);
  // With answers in order the last key's line means that the others are in the output too, so one
  // snapshot of it is enough below.
  ASSERT_TRUE(app.wait_err("hello: activation key=org.example.Notes.4999 token_length=", 30s))
      << app.err().substr(0, 4000);
  const std::string err = app.err();
  std::size_t at = 0;
  for (int i = 0; i < 5000; ++i) {
    // The search goes on from the previous key's place, so a key answered too early is not found.
    // The text after the number keeps key 1 from matching key 10.
    at = err.find("hello: activation key=org.example.Notes." + std::to_string(i) + " token_length=", at);
    ASSERT_NE(at, std::string::npos) << "key " << i << " answered out of order or not at all";
  }
  EXPECT_EQ(err.find("token_length=0\n"), std::string::npos);
  EXPECT_EQ(err.find("ovk: wayland connection lost"), std::string::npos) << err.substr(err.size() - 2000);
  // The loop must still react to a signal after the flood of events.
  app.signal(SIGTERM);
  EXPECT_EQ(app.wait(), 0);
}

TEST(Activation, WithoutTheProtocolTheKeyGetsAnEmptyToken) {
  auto tc = bench::TestComp::start(kFull);
  auto env = tc.client_env();
  env["HELLO_ACTIVATE"] = "org.example.Notes";
  auto app = start_hello(env);
  // The request is still answered when the compositor lacks the protocol, with a token of length
  // 0, so the program is not left waiting.
  EXPECT_TRUE(app.wait_err("hello: activation key=org.example.Notes token_length=0\n")) << app.err();
}

TEST(Activation, TheStartupTokenActivatesTheMainSurfaceOnce) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto env = sway.client_env();
  // The token is made up: the test looks at the request the program sends, not at whether sway
  // honours it.
  env["XDG_ACTIVATION_TOKEN"] = "not-a-real-token";
  // Makes libwayland print the protocol messages to the error output, where the checks below find
  // the request.
  env["WAYLAND_DEBUG"] = "1";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  const std::string err = app.err();
  const auto first = err.find("xdg_activation_v1@");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(err.find(".activate(\"not-a-real-token\""), std::string::npos);
  // Searches again from one character past the first match; finding nothing means that the token
  // was sent a single time up to the first frame.
  EXPECT_EQ(err.find(".activate(", err.find(".activate(") + 1), std::string::npos) << "used once";
}

}  // namespace
