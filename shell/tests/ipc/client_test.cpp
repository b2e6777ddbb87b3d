// Notices to the compositor and the readiness byte, received by recording listeners on real sockets.
#include "ipc/client.hpp"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ipc/notice.hpp"
#include "ipc/sockets.hpp"
#include "support/test_env.hpp"

namespace halvoris::ipc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LogCapture;
using testing::RecordingListener;

// Supplies only a path in a scratch directory. Nothing listens there until a test sets up a
// listener, so each test decides what the sender meets.
class Compositor : public ::testing::Test {
 protected:
  [[nodiscard]] std::string path() const { return (dir_.path() / "quarn-wayland-t.sock").string(); }
  testing::ScratchDir dir_;
};

// The expected bytes include the closing line feed, which the sender adds: the raw text "{}"
// arrives as "{}\n".
struct NoticeCase {
  const char* name;
  std::function<void(std::string_view path)> send;
  std::string bytes;
};
// Without this GoogleTest has no readable form for the std::function inside and would print the
// case as raw bytes.
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class Notice : public Compositor, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(Notice, ArrivesAsExactBytesOnItsOwnConnection) {
  // The listener has to stand before the notice is sent, because a notice to a socket that is not
  // there is dropped and not tried again.
  RecordingListener quarn(path());
  ASSERT_TRUE(quarn.ok());
  LogCapture log;
  GetParam().send(path());
  EXPECT_EQ(quarn.wait_for(1), std::vector<std::string>{GetParam().bytes});
  // Delivery happens on the worker thread, so the log can be judged only when that thread has
  // nothing left to do. Checked earlier, a late error would go unnoticed.
  ASSERT_TRUE(Notifier::shared().wait_idle(5s));
  EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Every, Notice,
    ::testing::Values(
        NoticeCase{"raise", [](auto p) { activate_app_id(p, "org.foo.Bar"); },
                   "{\"action\":\"activate_app_id\",\"app_id\":\"org.foo.Bar\"}\n"},
        NoticeCase{"raise_with_quote", [](auto p) { activate_app_id(p, "say \"hi\""); },
                   "{\"action\":\"activate_app_id\",\"app_id\":\"say \\\"hi\\\"\"}\n"},
        NoticeCase{"close", [](auto p) { close_app_id(p, "foot"); },
                   "{\"action\":\"close_app_id\",\"app_id\":\"foot\"}\n"},
        NoticeCase{"close_with_backslash_and_quote", [](auto p) { close_app_id(p, "a\\\"b"); },
                   "{\"action\":\"close_app_id\",\"app_id\":\"a\\\\\\\"b\"}\n"},
        NoticeCase{"close_with_control_characters", [](auto p) { close_app_id(p, "a\nb\tc\x01"); },
                   "{\"action\":\"close_app_id\",\"app_id\":\"a\\u000ab\\u0009c\\u0001\"}\n"},
        NoticeCase{"close_with_non_ascii", [](auto p) { close_app_id(p, "caf\xC3\xA9.\xE6\x97\xA5\xF0\x9F\x98\x80"); },
                   "{\"action\":\"close_app_id\",\"app_id\":\"caf\xC3\xA9.\xE6\x97\xA5\xF0\x9F\x98\x80\"}\n"},
        NoticeCase{"close_with_invalid_utf8", [](auto p) { close_app_id(p, "x\xFFy"); },
                   "{\"action\":\"close_app_id\",\"app_id\":\"x\xEF\xBF\xBDy\"}\n"},
        NoticeCase{"close_cannot_inject_a_lock", [](auto p) { close_app_id(p, "x\"}\n{\"action\":\"lock"); },
                   "{\"action\":\"close_app_id\",\"app_id\":\"x\\\"}\\u000a{\\\"action\\\":\\\"lock\"}\n"},
        NoticeCase{"theme_dark", [](auto p) { set_theme(p, true); }, "{\"action\":\"set_theme\",\"mode\":\"dark\"}\n"},
        NoticeCase{"theme_light", [](auto p) { set_theme(p, false); },
                   "{\"action\":\"set_theme\",\"mode\":\"light\"}\n"},
        NoticeCase{"dock_zone", [](auto p) { set_dock_zone(p, 86); },
                   "{\"action\":\"set_dock_zone\",\"height\":86}\n"},
        NoticeCase{"dock_zone_cleared", [](auto p) { set_dock_zone(p, 0); },
                   "{\"action\":\"set_dock_zone\",\"height\":0}\n"},
        NoticeCase{"lock", [](auto p) { lock(p); }, "{\"action\":\"lock\"}\n"},
        NoticeCase{"raw_text", [](auto p) { send(p, "{}"); }, "{}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Compositor, NoticesKeepTheirOrder) {
  RecordingListener quarn(path());
  ASSERT_TRUE(quarn.ok());
  std::vector<std::string> expected;
  // Every third notice is a close and the others set the dock zone, which makes 10 and 20. Mixing
  // the kinds shows that they share one order: app0, zone 1, zone 2, app3 and so on.
  for (std::uint32_t h = 0; h < 30; ++h) {
    if (h % 3 == 0) {
      close_app_id(path(), "app" + std::to_string(h));
      expected.push_back(close_app_id_notice("app" + std::to_string(h)) + "\n");
    } else {
      set_dock_zone(path(), h);
      expected.push_back(set_dock_zone_notice(h) + "\n");
    }
  }
  // Each notice has its own connection, so the listener's list shows the order in which the
  // connections were made.
  EXPECT_EQ(quarn.wait_for(expected.size()), expected);
}

// Nobody to tell: the notice is dropped without a word.
TEST_F(Compositor, UnreachableSocketStaysSilent) {
  struct Row {
    const char* name;
    std::function<std::string(const fs::path& dir)> place;
  };
  const std::vector<Row> rows{
      {"no_file", [](const fs::path& d) { return (d / "quarn-none.sock").string(); }},
      {"dead_socket",
       [](const fs::path& d) {
         const auto at = (d / "quarn-dead.sock").string();
         // Bound but not listening, and closed when the lambda returns. The file stays behind, and
         // a connect to it is refused.
         ipc::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
         const auto addr = testing::unix_address(at);
         EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
         return at;
       }},
      {"regular_file",
       [](const fs::path& d) {
         testing::write_file(d / "quarn-file.sock", "");
         return (d / "quarn-file.sock").string();
       }},
      {"path_too_long", [](const fs::path& d) { return (d / std::string(120, 'x')).string(); }},
      {"empty_path", [](const fs::path&) { return std::string(); }},
  };
  LogCapture log;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string at = r.place(dir_.path());
    // Two notices and the readiness byte go to the same place, so one wait covers both kinds of
    // sending.
    set_theme(at, true);
    lock(at);
    notify_ready(at);
    ASSERT_TRUE(Notifier::shared().wait_idle(5s));
    EXPECT_TRUE(log.lines().empty());
  }
}

// A listener whose backlog is full and that never accepts: the caller returns at once, the worker
// gives up at its deadline and logs each lost notice once; the readiness byte stays silent.
TEST_F(Compositor, ListenerThatNeverAcceptsDoesNotBlockTheCaller) {
  ipc::UniqueFd stuck(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const auto addr = testing::unix_address(path());
  ASSERT_EQ(::bind(stuck.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  // On Linux a backlog of 0 still lets one finished connection wait. The filler below takes that
  // place, and the next connect has to wait until its deadline.
  ASSERT_EQ(::listen(stuck.get(), 0), 0);
  auto filler = testing::connect_to(path());  // takes the one place the backlog has
  ASSERT_TRUE(filler);

  LogCapture log;
  // A notifier of its own, because the deadline is set when it is made; the short one keeps the
  // test quick.
  Notifier notifier(200ms);
  notifier.send(path(), set_theme_notice(true));
  notifier.notify_ready(path());
  notifier.send(path(), lock_notice());
  // The three deliveries take at least a deadline each; the calls above returned before any ended.
  EXPECT_FALSE(notifier.wait_idle(0ms));
  ASSERT_TRUE(notifier.wait_idle(10s));
  EXPECT_EQ(log.lines(), std::vector<std::string>(2, "error Failed to send IPC message to quarn: connect timed out "
                                                     "after 200 ms"));
}

TEST_F(Compositor, WorkerThreadHasItsName) {
  Notifier notifier;
  std::vector<std::string> names;
  // Linux lists each thread of the process here, with its name in comm. A name holds at most 15
  // characters, and "halvoris-notify" is exactly that long; a longer one could not be set.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "halvoris-notify"), names.end());
}

TEST_F(Compositor, ReadinessIsOneByteThenEndOfStream) {
  const std::string at = (dir_.path() / "session.sock").string();
  RecordingListener login_manager(at);
  ASSERT_TRUE(login_manager.ok());
  notify_ready(at);
  // The byte has the value 1 and comes without a line feed, unlike the notices.
  EXPECT_EQ(login_manager.wait_for(1), std::vector<std::string>{std::string(1, '\x01')});
}

}  // namespace
}  // namespace halvoris::ipc
