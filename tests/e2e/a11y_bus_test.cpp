// A running program on a real accessibility bus: a private session bus with the AT-SPI bus launcher, and
// pyatspi as the assistive technology that finds the application and its window.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "a11y_session.hpp"
#include "process.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

const std::string kHere = std::string(OVK_SOURCE_DIR) + "/tests/e2e";
const std::string kClient = kHere + "/../../toolkit/tests/a11y/atspi_client.py";
using e2e::kPython;
const std::vector<std::string> kGlobals = {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3",
                                           "zwlr_layer_shell_v1:4"};

class A11yBus : public ::testing::Test {
 protected:
  void SetUp() override { bus_.start("ovk-a11y-e2e"); }
  void TearDown() override {
    app_.stop();
    bus_.stop();
  }

  e2e::A11ySession bus_;
  bench::Process app_;
};

TEST_F(A11yBus, AssistiveTechnologyFindsTheApplicationAndItsWindow) {
  auto enabled = bus_.set_enabled(true);
  ASSERT_EQ(enabled.status, 0) << enabled.out << enabled.err;

  auto tc = bench::TestComp::start(kGlobals);
  bench::Env env = tc.client_env();
  env["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
  app_ = bench::Process::start(
      {.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET", "AT_SPI_BUS_ADDRESS"}});
  ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();

  // The first tree is the window named "ovk"; the next painted turn names it after the application.
  bench::RunResult r;
  const auto end = std::chrono::steady_clock::now() + 20s;
  do {
    r = bench::run({.argv = {kPython, kClient, "ovk-hello"}, .env = bus_.env()}, 30s);
    if (r.status == 0 && r.out.find("1|69|ovk-hello|") != std::string::npos) break;
    std::this_thread::sleep_for(200ms);
  } while (std::chrono::steady_clock::now() < end);
  ASSERT_EQ(r.status, 0) << r.out << r.err << app_.err();
  // depth|role|name|states|actions: the application object, then the window.
  EXPECT_NE(r.out.find("0|75|ovk-hello|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1|69|ovk-hello|"), std::string::npos) << r.out;
}

TEST_F(A11yBus, UnpublishedUntilAssistiveTechnologyTurnsOn) {
  auto tc = bench::TestComp::start(kGlobals);
  bench::Env env = tc.client_env();
  env["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
  app_ = bench::Process::start(
      {.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET", "AT_SPI_BUS_ADDRESS"}});
  ASSERT_TRUE(app_.wait_err("hello: update tick 1")) << app_.err();
  const auto r = bench::run({.argv = {kPython, kClient, "ovk-hello"}, .env = bus_.env()}, 30s);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out.find("'ovk"), std::string::npos) << "not even the initial window: " << r.out;

  // Turned on while the program runs, accessibility activates it: first the window "ovk", then, in the
  // loop's turn that the activation wakes, the window named after the application.
  auto enabled = bus_.set_enabled(true);
  ASSERT_EQ(enabled.status, 0) << enabled.out << enabled.err;
  bool published = false;
  bench::RunResult found;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!published && std::chrono::steady_clock::now() < end) {
    found = bench::run({.argv = {kPython, kClient, "ovk-hello"}, .env = bus_.env()}, 30s);
    published = found.status == 0 || found.out.find("'ovk'") != std::string::npos;
    if (!published) std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(published) << found.out << found.err << app_.err();
}

}  // namespace
