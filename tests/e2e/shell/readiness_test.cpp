// The readiness notice to the login manager: one connection carrying the byte 0x01 after the shell's
// first frame, then the end of the stream; and a login-manager socket that is missing or not a socket
// costs the shell nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::RecordingListener;
using halvoris::e2e::ShellSession;
namespace fs = std::filesystem;

TEST(ShellReadiness, OneByteAfterTheFirstFrameThenEndOfStream) {
  ShellSession session({.width = 720, .height = 1440, .session_listener = true});
  session.start();
  ASSERT_TRUE(session.login_manager().wait_for([](const auto& cs) { return !cs.empty(); }))
      << session.log();
  auto first = session.login_manager().connections();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].bytes, std::string(1, '\x01'));
  EXPECT_TRUE(first[0].ended) << "the shell closes the connection after the byte";

  // Later frames, at a new size, send nothing more. Nothing marks the absence of a second notice, so
  // the check waits out a grace period after a frame at the new size was asked for.
  ASSERT_EQ(session.sway().swaymsg({"output", "HEADLESS-1", "resolution", "800x1500"}).status, 0);
  ASSERT_TRUE(session.request(R"({"action":"toggle_calendar"})"));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(session.login_manager().connections().size(), 1u);
  EXPECT_EQ(session.terminate(), 0) << session.log();
}

// What LOGINMANAGER_SESSION_SOCK names when no login manager listens there.
struct AbsentCase {
  const char* name;
  void (*make)(const fs::path&);
};
const AbsentCase kAbsent[] = {
    {"nothing at the path", [](const fs::path&) {}},
    {"a regular file", [](const fs::path& p) { std::ofstream(p) << "not a socket"; }},
    {"a directory", [](const fs::path& p) { fs::create_directories(p); }},
};

TEST(ShellReadiness, WithoutAListeningLoginManagerTheShellRunsOnQuietly) {
  ShellSession session({.width = 720, .height = 1440, .session_bus = true});
  for (const AbsentCase& c : kAbsent) {
    SCOPED_TRACE(c.name);
    const fs::path path = session.dir() / (std::string("login-") + std::to_string(&c - kAbsent));
    c.make(path);
    session.start({.env = {{"LOGINMANAGER_SESSION_SOCK", path.string()}}});
    ASSERT_TRUE(session.wait_running()) << session.log();
    // The loop still serves requests after its first frame.
    ASSERT_TRUE(session.request(R"({"action":"toggle_calendar"})"));
    EXPECT_EQ(session.terminate(), 0) << session.log();
    // Nothing about the notice is worth a line above DEBUG.
    const std::string log = session.log();
    EXPECT_EQ(log.find(path.string()), std::string::npos) << log;
    EXPECT_EQ(log.find("halvoris::ipc"), std::string::npos) << log;
  }
}

}  // namespace
