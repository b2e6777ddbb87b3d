// A drag dropped on the example, over the real protocol against the test compositor: the type is accepted
// with the serial of the enter it answers, and the drop is finished only after its data was read.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kGlobals = {"wl_compositor:5", "wl_shm:1",  "xdg_wm_base:3",
                                           "wl_output:3",     "wl_seat:7", "wl_data_device_manager:3"};

// The number after "drag-enter " in the compositor's log.
std::string enter_serial(const std::string& log) {
  const auto p = log.find("drag-enter ");
  if (p == std::string::npos) return "";
  const auto start = p + 11;
  return log.substr(start, log.find('\n', start) - start);
}

TEST(ClipboardDrop, AcceptsWithTheEnterSerialAndFinishesOnceTheDataIsRead) {
  bench::TestComp tc = bench::TestComp::start(kGlobals);
  bench::Process app =
      bench::Process::start({.argv = {OVK_HELLO}, .env = tc.client_env(), .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err() << tc.log();
  ASSERT_TRUE(tc.wait_log("req wl_data_device_manager.get_data_device new")) << tc.log();

  tc.command("drag-drop text/plain");
  ASSERT_TRUE(tc.wait_log("req wl_data_offer.receive text/plain fd\n")) << tc.log();
  const std::string serial = enter_serial(tc.log());
  ASSERT_FALSE(serial.empty()) << tc.log();
  EXPECT_NE(tc.log().find("req wl_data_offer.accept " + serial + " text/plain\n"), std::string::npos)
      << tc.log();
  EXPECT_NE(tc.log().find("req wl_data_offer.set_actions 1 1\n"), std::string::npos) << tc.log();

  // The data has not come yet: the drop stays unfinished however long that takes.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(tc.log().find("req wl_data_offer.finish"), std::string::npos) << tc.log();

  tc.command("drag-data dropped text");
  ASSERT_TRUE(tc.wait_log("req wl_data_offer.finish\n")) << tc.log();
  EXPECT_TRUE(tc.wait_log("req wl_data_offer.destroy\n")) << tc.log();
  const std::string log = tc.log();
  EXPECT_LT(log.find("req wl_data_offer.receive"), log.find("req wl_data_offer.finish"));
}

}  // namespace
