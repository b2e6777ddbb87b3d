// The version the toolkit binds wl_seat at on the test compositor: the lower of what is advertised and 7,
// also where the compositor and the client library know newer seats.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "process.hpp"
#include "testcomp_client.hpp"

namespace {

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
}

INSTANTIATE_TEST_SUITE_P(Advertised, SeatVersion, ::testing::Values(1u, 5u, 7u, 8u, 10u),
                         [](const ::testing::TestParamInfo<unsigned>& i) {
                           return "wl_seat_v" + std::to_string(i.param);
                         });

}  // namespace
