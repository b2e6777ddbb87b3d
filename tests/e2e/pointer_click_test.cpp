// The pointer against a real headless sway whose seat has devices (the input preload): the seat's devices
// are created, and clicks reach the example application as gesture outcomes.
#include <gtest/gtest.h>

#include <regex>

#include <string>
#include <vector>

#include "process.hpp"
#include "sway.hpp"

namespace {

using namespace std::chrono_literals;

#ifdef OVK_INPUT_PRELOAD

class PointerOnSway : public ::testing::Test {
 protected:
  void SetUp() override {
    sway_ = bench::Sway::start({.width = 720, .height = 1280, .preload = OVK_INPUT_PRELOAD});
    const auto seats = sway_.swaymsg({"-t", "get_seats"});
    ASSERT_NE(seats.out.find("\"capabilities\": 7"), std::string::npos) << seats.out << sway_.log();
    // The protocol log tells which devices the seat handling created and whether a buffer was shown.
    bench::Env env = sway_.client_env();
    env["WAYLAND_DEBUG"] = "client";
    app_ = bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();
  }
  // The compositor routes the pointer only to a surface that has shown a buffer.
  void require_mapped() {
    ASSERT_TRUE(app_.wait_err(".attach(wl_buffer@", 3s)) << "the main surface never attached a buffer\n" << app_.err();
  }
  void cursor(std::vector<std::string> args) {
    // "--" keeps negative distances from reading as options.
    args.insert(args.begin(), {"--", "seat", "seat0", "cursor"});
    const auto r = sway_.swaymsg(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  bench::Sway sway_;
  bench::Process app_;
};

TEST_F(PointerOnSway, TheSeatGetsAPointerAndATouchDevice) {
  // Object ids depend on what else was bound first: match any seat.
  const std::string err = app_.err();
  EXPECT_TRUE(std::regex_search(err, std::regex(R"(wl_seat@\d+\.capabilities\(7\))"))) << err;
  EXPECT_TRUE(std::regex_search(err, std::regex(R"(-> wl_seat@\d+\.get_pointer\(new id wl_pointer@)"))) << err;
  EXPECT_TRUE(std::regex_search(err, std::regex(R"(-> wl_seat@\d+\.get_touch\(new id wl_touch@)"))) << err;
  EXPECT_EQ(app_.err().find("get_pointer", app_.err().find("get_pointer") + 1), std::string::npos)
      << "one pointer for the program";
}

TEST_F(PointerOnSway, AClickOnEmptySpaceReleasesOutside) {
  require_mapped();
  if (HasFatalFailure()) return;
  cursor({"set", "360", "640"});
  cursor({"press", "button1"});
  cursor({"release", "button1"});
  ASSERT_TRUE(app_.wait_err("hello: gesture released OutsideRelease")) << app_.err();
  // The empty view has no widgets: the tap is a cancelled vertical gesture, then a release outside.
  const std::string err = app_.err();
  EXPECT_LT(err.find("hello: gesture released SwipeCancel"),
            err.find("hello: gesture released OutsideRelease"))
      << err;
}

// sway 1.7 sends no motion while a button that a cursor command pressed is held (the motion follows the
// release), so drags and swipes are covered by the handler tests instead.

#endif

}  // namespace
