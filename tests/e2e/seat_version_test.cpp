// The version the toolkit binds wl_seat at on the test compositor: the lower of what is advertised and 7,
// also where the compositor and the client library know newer seats. A device the seat loses is released
// from version 3 on, where the protocol has the request, so that the compositor frees its side.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "process.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

using bench::count;

class SeatVersion : public ::testing::TestWithParam<unsigned> {};

TEST_P(SeatVersion, BoundAtTheLowerOfAdvertisedAndSeven) {
  const unsigned advertised = GetParam();
  auto tc = bench::TestComp::start({"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3",
                                    "zwlr_layer_shell_v1:4", "wl_seat:" + std::to_string(advertised)});
  auto app =
      bench::Process::start({.argv = {OVK_HELLO}, .env = tc.client_env(), .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err() << tc.log();
  const unsigned want = std::min(advertised, 7u);
  EXPECT_TRUE(tc.wait_log("bind wl_seat " + std::to_string(want) + "\n")) << tc.log();
  // With a pointer on it, the seat's pointer carries the same version and its events reach the program.
  tc.command("seat-caps 1");
  ASSERT_TRUE(tc.wait_log("req wl_seat.get_pointer new\n")) << tc.log();
  tc.command("pointer-click 100 200");
  EXPECT_TRUE(app.wait_err("hello: gesture released OutsideRelease")) << app.err();

  tc.command("seat-caps 7");
  ASSERT_TRUE(tc.wait_log("req wl_seat.get_touch new\n")) << tc.log();
  ASSERT_TRUE(tc.wait_log("req wl_seat.get_keyboard new\n")) << tc.log();
  tc.command("seat-caps 0");
  if (want >= 3) {
    for (const char* device : {"wl_keyboard", "wl_pointer", "wl_touch"})
      EXPECT_TRUE(tc.wait_log(std::string("req ") + device + ".release\n")) << tc.log();
  } else {
    // Before version 3 there is no request: the proxies go on the client's side alone. Once the program
    // has asked for a pointer again, it has taken the loss.
    tc.command("seat-caps 1");
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (count(tc.log(), "req wl_seat.get_pointer new\n") < 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    ASSERT_EQ(count(tc.log(), "req wl_seat.get_pointer new\n"), 2u) << tc.log();
    EXPECT_EQ(tc.log().find(".release\n"), std::string::npos) << tc.log();
  }
}

INSTANTIATE_TEST_SUITE_P(Advertised, SeatVersion, ::testing::Values(1u, 5u, 7u, 8u, 10u),
                         [](const ::testing::TestParamInfo<unsigned>& i) {
                           return "wl_seat_v" + std::to_string(i.param);
                         });

}  // namespace
