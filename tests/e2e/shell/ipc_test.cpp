// The compositor drives the running shell through its socket: each of the 18 actions becomes the
// shell's message and is handled (seen in its DEBUG log), requests the listener must refuse change
// nothing, and the socket is the user's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ipc_actions.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::ActionCase;
using halvoris::e2e::kActions;
using halvoris::e2e::ShellSession;

std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

std::string handled(const char* message) { return std::string("DEBUG halvoris::app: Handling ") + message + "\n"; }

// One shell for the suite: every case only adds requests to the ones before it.
class ShellIpc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = std::make_unique<ShellSession>(
        ShellSession::Options{.width = 720, .height = 1440, .apps = halvoris::e2e::generated_apps(3)});
    session_->start({.env = {{"SPDLOG_LEVEL", "halvoris::app=debug"}}});
  }
  static void TearDownTestSuite() { session_.reset(); }

  // Sends `request` and waits until the shell has handled one more `message`.
  static bool applied(const std::string& request, const char* message) {
    const std::size_t before = count(session_->log(), handled(message));
    if (!session_->request(request)) return false;
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
      if (count(session_->log(), handled(message)) > before) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  static inline std::unique_ptr<ShellSession> session_;
};

TEST_F(ShellIpc, EveryActionIsHandled) {
  ASSERT_TRUE(session_->wait_running()) << session_->log();
  for (const ActionCase& c : kActions) {
    EXPECT_TRUE(applied(c.request, c.message)) << c.request << "\n" << session_->log();
  }
}

// Requests the listener drops; each is followed by a calendar toggle, which is handled after it (one
// peer at a time, in order), so the absence of the dropped one's message is certain by then.
const char* const kRefused[] = {
    R"({"action":"Toggle_Launcher"})",
    R"(["toggle_launcher"])",
    R"({"action":"toggle_launcher"} x)",
    R"({"action":"toggle_launcher")",
    R"({"verb":"toggle_launcher"})",
    "\xff{\"action\":\"toggle_launcher\"}",
};

TEST_F(ShellIpc, RefusedRequestsChangeNothing) {
  ASSERT_TRUE(session_->wait_running()) << session_->log();
  for (const char* request : kRefused) {
    SCOPED_TRACE(request);
    const std::size_t launcher = count(session_->log(), handled("ToggleLauncher"));
    ASSERT_TRUE(session_->request(request));
    ASSERT_TRUE(applied(R"({"action":"toggle_calendar"})", "ToggleCalendar")) << session_->log();
    EXPECT_EQ(count(session_->log(), handled("ToggleLauncher")), launcher);
  }
}

TEST_F(ShellIpc, TheSocketIsTheUsersAlone) {
  ASSERT_TRUE(session_->wait_running()) << session_->log();
  struct stat st{};
  ASSERT_EQ(::stat(session_->shell_socket().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
