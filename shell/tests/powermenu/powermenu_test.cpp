#include "powermenu.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <expected>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "splash/spawn.hpp"
#include "support/frame_listener.hpp"
#include "support/log_capture.hpp"
#include "support/syscall_filter.hpp"
#include "support/test_env.hpp"

namespace halvoris::powermenu {
namespace {

namespace fs = std::filesystem;
using testing::FrameListener;

const fs::path kFakeTool = fs::path(HALVORIS_TEST_FIXTURES) / ".." / ".." / ".." / "tests" / "fakes" / "fake-tool";

std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

struct FrameCase {
  const char* label;
  PowerAction action;
  std::string frame;  // empty: the action has no request
};

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, FramesTheRequest) {
  const auto& c = GetParam();
  auto name = request_name(c.action);
  if (c.frame.empty()) {
    EXPECT_EQ(name, std::nullopt);
    return;
  }
  ASSERT_TRUE(name);
  EXPECT_EQ(request_frame(*name), c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Power, FrameTest,
    ::testing::Values(FrameCase{"suspend", PowerAction::Suspend, bytes({18, 0, 0, 0}) + R"({"type":"Suspend"})"},
                      FrameCase{"reboot", PowerAction::Reboot, bytes({17, 0, 0, 0}) + R"({"type":"Reboot"})"},
                      FrameCase{"poweroff", PowerAction::PowerOff, bytes({19, 0, 0, 0}) + R"({"type":"PowerOff"})"},
                      FrameCase{"lock", PowerAction::Lock, ""}, FrameCase{"logout", PowerAction::LogOut, ""},
                      FrameCase{"cancel", PowerAction::Cancel, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A platform whose LOGINMANAGER_SOCK is a path in the scratch directory and whose spawner starts
// programs from a bin directory holding the fake busctl, logging to a file there.
class PerformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin());
    fs::create_symlink(fs::canonical(kFakeTool), bin() / "busctl");
    env_.vars["LOGINMANAGER_SOCK"] = sock().string();
    platform_.env = env_.env();
    platform_.spawn = [this](const process::Command& cmd) {
      {
        std::lock_guard lock(mutex_);
        spawned_.push_back(cmd);
      }
      process::Command c = cmd;
      c.env.emplace_back("FAKE_TOOL_LOG", log().string());
      return splash::spawn_detached(c, bin().string());
    };
  }

  fs::path bin() const { return dir_.path() / "bin"; }
  fs::path sock() const { return dir_.path() / "lm.sock"; }
  fs::path log() const { return dir_.path() / "tool.log"; }

  // The fake tool's log once it holds a whole line, or what it holds at the deadline.
  std::string wait_for_log() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      auto text = testing::read_file(log());
      if (!text.empty() && text.back() == '\n') return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::read_file(log());
  }

  std::vector<process::Command> spawned() {
    std::lock_guard lock(mutex_);
    return spawned_;
  }

  testing::ScratchDir dir_;
  testing::FakeEnv env_;
  platform::Platform platform_;
  std::mutex mutex_;
  std::vector<process::Command> spawned_;
};

TEST_F(PerformTest, SuspendWritesTheFrameToTheListener) {
  FrameListener listener(sock());
  perform(PowerAction::Suspend, platform_);
  auto got = listener.received();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 22u);
  EXPECT_EQ(*got, bytes({0x12, 0, 0, 0}) + R"({"type":"Suspend"})");
  EXPECT_TRUE(spawned().empty());
}

struct FallbackCase {
  const char* label;
  PowerAction action;
  const char* method;
};

class FallbackTest : public PerformTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackTest, WithoutListenerBusctlIsStarted) {
  perform(GetParam().action, platform_);
  EXPECT_EQ(wait_for_log(), std::string("busctl\tcall\t--system\torg.freedesktop.login1\t/org/freedesktop/login1\t"
                                        "org.freedesktop.login1.Manager\t") +
                                GetParam().method + "\tb\tfalse\n");
}

INSTANTIATE_TEST_SUITE_P(Power, FallbackTest,
                         ::testing::Values(FallbackCase{"suspend", PowerAction::Suspend, "Suspend"},
                                           FallbackCase{"reboot", PowerAction::Reboot, "Reboot"},
                                           FallbackCase{"poweroff", PowerAction::PowerOff, "PowerOff"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PerformTest, ActionsWithoutRequestTouchNothing) {
  FrameListener listener(sock(), std::chrono::milliseconds(200));
  for (auto a : {PowerAction::Lock, PowerAction::LogOut, PowerAction::Cancel}) perform(a, platform_);
  EXPECT_EQ(listener.received(), std::nullopt);
  EXPECT_TRUE(spawned().empty());
}

TEST_F(PerformTest, EmptySocketVariableFailsToConnectAndFallsBack) {
  env_.vars["LOGINMANAGER_SOCK"] = "";
  platform_.env = env_.env();
  perform(PowerAction::Reboot, platform_);
  EXPECT_EQ(spawned(), std::vector<process::Command>{busctl_command("Reboot")});
}

TEST_F(PerformTest, UnsetSocketVariableUsesTheDefaultPath) {
  env_.vars.erase("LOGINMANAGER_SOCK");
  platform_.env = env_.env();
  EXPECT_EQ(socket_path(platform_), "/run/loginmanager/ctrl.sock");
}

// A login manager that took the connection may have taken the request too: logind is not asked as well,
// and nothing is said about it.
TEST_F(PerformTest, WriteFailureAfterConnectingStartsNothing) {
  testing::CapturedLog log;
  std::vector<std::string> frames;
  perform_via(PowerAction::PowerOff, platform_, [&](const std::string&, std::string_view frame) {
    frames.emplace_back(frame);
    return std::expected<void, SendError>(std::unexpected(SendError{true, "Broken pipe (os error 32)"}));
  });
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_TRUE(spawned().empty());
  EXPECT_TRUE(log.lines({"halvoris::powermenu"}).empty());
}

// The same on a real socket: a login manager that accepts the connection and closes it at once. A send
// made right after connecting lands in the socket before the login manager even accepts, so the shell's
// write of the frame is held until the connection has been accepted and closed: then it runs and fails
// for real with a broken pipe, and still busctl is not started.
TEST_F(PerformTest, AListenerThatClosesBeforeTheWriteGetsNoFallback) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock().c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 4), 0);

  std::promise<int> held_promise;
  auto held_future = held_promise.get_future();
  std::optional<std::expected<void, SendError>> sent;
  std::thread performer([&] {
    const int held = testing::hold_calls_of_size_on_this_thread(SYS_sendto, 22);
    held_promise.set_value(held);
    if (held < 0) return;
    perform_via(PowerAction::Suspend, platform_, [&](const std::string& path, std::string_view frame) {
      sent = send_request(path, frame);
      return *sent;
    });
  });
  const int held = held_future.get();
  bool closed = false;
  const bool let_go = held >= 0 && testing::let_held_call_run(held, std::chrono::seconds(5), [&] {
    const int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    closed = conn >= 0 && ::close(conn) == 0;
  });
  if (held >= 0) ::close(held);  // a call still held fails at once
  performer.join();
  ::close(fd);
  ASSERT_GE(held, 0) << "the kernel refused the filter";
  ASSERT_TRUE(let_go) << "the frame was never written";
  ASSERT_TRUE(closed) << "the login manager did not take the connection";
  ASSERT_TRUE(sent);
  ASSERT_FALSE(*sent) << "the write went through";
  EXPECT_TRUE(sent->error().connected);
  EXPECT_EQ(sent->error().message, "Broken pipe (os error 32)");
  EXPECT_TRUE(spawned().empty());
}

// A login manager that takes the connection and is gone when the request is written: on a real socket,
// the write fails as it does after the peer has closed (the thread's sends of the frame's 22 bytes get
// a broken pipe), and still logind is not asked.
TEST_F(PerformTest, AWriteThatFailsOnARealConnectionStartsNothing) {
  FrameListener listener(sock());
  bool filtered = false;
  std::thread([&] {
    filtered = testing::fail_calls_of_size_on_this_thread(SYS_sendto, 22, EPIPE);
    if (filtered) perform(PowerAction::Suspend, platform_);
  }).join();
  ASSERT_TRUE(filtered) << "the kernel refused the filter";
  EXPECT_EQ(listener.received(), std::string()) << "the connection was made, and nothing came over it";
  EXPECT_TRUE(spawned().empty());
}

TEST_F(PerformTest, DeliveredRequestStartsNothing) {
  perform_via(PowerAction::Reboot, platform_,
              [](const std::string&, std::string_view) { return std::expected<void, SendError>(); });
  EXPECT_TRUE(spawned().empty());
}

TEST(SendRequest, NoListenerIsAConnectFailure) {
  testing::ScratchDir dir;
  auto sent = send_request((dir.path() / "none.sock").string(), request_frame("Suspend"));
  ASSERT_FALSE(sent);
  EXPECT_FALSE(sent.error().connected);
  EXPECT_EQ(sent.error().message, "No such file or directory (os error 2)");
}

TEST(SendRequest, OverlongPathIsAConnectFailure) {
  auto sent = send_request("/tmp/" + std::string(200, 'x'), request_frame("Suspend"));
  ASSERT_FALSE(sent);
  EXPECT_FALSE(sent.error().connected);
}

}  // namespace
}  // namespace halvoris::powermenu
