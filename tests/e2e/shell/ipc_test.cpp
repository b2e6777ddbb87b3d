// The compositor drives the running shell through its socket: each of the 18 actions becomes the
// shell's message and is handled (seen in its DEBUG log), numbers beyond a double cost no request,
// requests the listener must refuse change nothing, the socket is the user's alone, and a crowd of idle
// peers holds up no request.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ipc_actions.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using halvoris::e2e::ActionCase;
using halvoris::e2e::kActions;
using halvoris::e2e::ShellSession;

using bench::count;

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
    for (auto end = bench::deadline_in(5s); std::chrono::steady_clock::now() < end;) {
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

// Requests the listener drops; each is followed by a calendar toggle, sent once the dropped one's
// connection is closed and so handled after it, so the absence of the dropped one's message is
// certain by then.
const char* const kRefused[] = {
    R"({"action":"Toggle_Launcher"})",
    R"(["toggle_launcher"])",
    R"({"action":"toggle_launcher"} x)",
    R"({"action":"toggle_launcher")",
    R"({"verb":"toggle_launcher"})",
    "\xff{\"action\":\"toggle_launcher\"}",
    "\xEF\xBB\xBF{\"action\":\"toggle_launcher\"}",
};

TEST_F(ShellIpc, RefusedRequestsChangeNothing) {
  ASSERT_TRUE(session_->wait_running()) << session_->log();
  std::vector<std::string> refused(std::begin(kRefused), std::end(kRefused));
  refused.push_back("{\"action\":\"toggle_launcher\"}\0junk"s);
  for (const std::string& request : refused) {
    SCOPED_TRACE(request);
    const std::size_t launcher = count(session_->log(), handled("ToggleLauncher"));
    ASSERT_TRUE(session_->request(request));
    ASSERT_TRUE(applied(R"({"action":"toggle_calendar"})", "ToggleCalendar")) << session_->log();
    EXPECT_EQ(count(session_->log(), handled("ToggleLauncher")), launcher);
  }
}

// A number beyond a double is valid JSON and costs no request: a pull-down whose end comes with one is
// still ended (the panel clamps it), and an unknown member holding one leaves the action as it is.
TEST_F(ShellIpc, NumbersBeyondADoubleStillReachTheShell) {
  ASSERT_TRUE(session_->wait_running()) << session_->log();
  ASSERT_TRUE(applied(R"({"action":"start_wipe_down"})", "StartWipeDown")) << session_->log();
  ASSERT_TRUE(applied(R"({"action":"wiping","progress":1e400})", "Wiping")) << session_->log();
  EXPECT_TRUE(applied(R"({"action":"wipe_done","committed":false,"progress":-1e400})", "WipeDone"))
      << "the pull-down's end was dropped\n" << session_->log();
  EXPECT_TRUE(applied(R"({"action":"toggle_launcher","x":1e400})", "ToggleLauncher")) << session_->log();
  EXPECT_TRUE(applied(R"({"action":"toggle_launcher","x":[-1e999]})", "ToggleLauncher")) << session_->log();
}

TEST_F(ShellIpc, TheSocketIsTheUsersAlone) {
  ASSERT_TRUE(session_->wait_running()) << session_->log();
  struct stat st{};
  ASSERT_EQ(::stat(session_->shell_socket().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A connection to the shell's socket that has sent its bytes and then holds still until it goes.
class HeldConnection {
 public:
  HeldConnection(const std::string& socket, const std::string& bytes) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socket.size() >= sizeof addr.sun_path) return;
    std::memcpy(addr.sun_path, socket.c_str(), socket.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return;
    connected_ = bytes.empty() || ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                      static_cast<ssize_t>(bytes.size());
  }
  HeldConnection(HeldConnection&& o) noexcept
      : fd_(std::exchange(o.fd_, -1)), connected_(o.connected_) {}
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;
  HeldConnection& operator=(HeldConnection&&) = delete;
  ~HeldConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] bool connected() const { return connected_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Peers that connect and never finish (half of them silent, half stopping mid-line) delay no request,
// and cost the shell no more descriptors than its limit of open connections.
TEST_F(ShellIpc, ACrowdOfIdlePeersDelaysNoRequest) {
  ASSERT_TRUE(session_->wait_running()) << session_->log();
  constexpr std::size_t kCrowd = 1000;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_cur < 2 * kCrowd) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4 * kCrowd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  }
  const std::string socket = session_->shell_socket().string();
  std::vector<HeldConnection> crowd;
  for (std::size_t i = 0; i < kCrowd; ++i) {
    crowd.emplace_back(socket, i % 2 == 0 ? "" : R"({"action":"toggle_launcher")");
    ASSERT_TRUE(crowd.back().connected()) << i;
  }

  // The listener closes a connection once it has sent the request's message to the loop; when the
  // loop gets round to it depends on what the loop is drawing, not on the listener.
  const std::size_t before = count(session_->log(), handled("ToggleCalendar"));
  const auto start = std::chrono::steady_clock::now();
  const bool taken = session_->request(R"({"action":"toggle_calendar"})", 500ms);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  RecordProperty("taken_after_ms", static_cast<int>(took.count()));
  ASSERT_TRUE(taken) << "the request was not taken within 0.5 s";

  const std::size_t descriptors = halvoris::e2e::open_descriptors_of(session_->pid());
  RecordProperty("shell_descriptors", static_cast<int>(descriptors));
  EXPECT_LT(descriptors, 128u);

  bool seen = false;
  for (auto end = start + 5s; !seen && std::chrono::steady_clock::now() < end;) {
    seen = count(session_->log(), handled("ToggleCalendar")) > before;
    if (!seen) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(seen) << session_->log();
}

}  // namespace
