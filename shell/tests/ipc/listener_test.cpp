// The shell's socket on real Unix sockets in a private runtime directory: the bytes a peer writes and
// the message each gives, who may talk to it, what it does with the file at its path, and peers that
// stall.
#include "ipc/listener.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "channel.hpp"
#include "ipc/describe.hpp"
#include "ipc/sockets.hpp"
#include "process.hpp"
#include "support/test_env.hpp"

namespace halvoris::ipc {
namespace {

namespace fs = std::filesystem;
using namespace message;
using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::closed_by_peer;
using testing::connect_to;
using testing::describe;
using testing::LogCapture;
using testing::write_all;

// Becomes part of the file name: the socket of this display is halvoris-wayland-t.sock in the
// scratch directory.
constexpr const char* kDisplay = "wayland-t";

std::vector<std::string> describe_all(const std::vector<Message>& ms) {
  std::vector<std::string> out;
  for (const auto& m : ms) out.push_back(describe(m));
  return out;
}

// A listener on its own thread over a fresh runtime directory; the test talks to it as a peer.
class Listener : public ::testing::Test {
 protected:
  // Binds in the test's thread and hands the descriptor to the listener's thread, together with a
  // sink that feeds the channel. The test then acts as a peer on the socket and reads the results
  // from received_.
  explicit Listener(ListenerOptions options = {}) {
    // bind_listener refuses a directory that others can write to, so the mode is set here and not
    // left to the umask.
    fs::permissions(dir_.path(), fs::perms::owner_all, fs::perm_options::replace);
    auto fd = bind_listener(dir_.path().string(), kDisplay);
    if (!fd) {
      ADD_FAILURE() << fd.error().message;
      // The thread has not started and stopper_ is empty, which is why the destructor asks about
      // both.
      return;
    }
    // The original descriptor moves into the thread. The duplicate refers to the same socket, so a
    // shutdown through it reaches the listener there.
    stopper_.reset(::dup(fd->get()));
    auto [tx, rx] = channel::make<Message>();
    received_ = std::move(rx);
    // With loop_gone_ set the sink reports failure without touching the channel, just as if the
    // receiving side had gone. It captures this, so the thread must have ended before the
    // fixture's members do.
    Sink sink = [tx = std::move(tx), this](Message m) { return !loop_gone_ && tx.send(std::move(m)); };
    thread_ = std::thread(listener_thread, std::move(*fd), std::move(sink), options);
  }
  ~Listener() override {
    // Shutting the listening socket down makes its accept fail, which ends the listener.
    if (stopper_) ::shutdown(stopper_.get(), SHUT_RDWR);
    // Destroying a thread that can still be joined ends the whole program, and the sink uses
    // members that are about to go.
    if (thread_.joinable()) thread_.join();
  }

  [[nodiscard]] std::string path() const { return socket_path(dir_.path().string(), kDisplay); }

  // Writes `writes` as a peer, then (when asked) closes its sending side, and waits for the listener
  // to close the connection: by then whatever the request gave has been handed over.
  void request(const std::vector<std::string>& writes, bool close_after) {
    auto fd = connect_to(path());
    ASSERT_TRUE(fd) << "connect: " << process::os_error(errno);
    for (const auto& w : writes) {
      write_all(fd.get(), w);
      // The pause lets the listener read each piece by itself. Sent back to back, the pieces could
      // arrive in one read and the case would test nothing new.
      if (writes.size() > 1) std::this_thread::sleep_for(20ms);
    }
    // Ends only the sending direction. The listener sees the end of the stream, and this side can
    // still watch for the close.
    if (close_after) ::shutdown(fd.get(), SHUT_WR);
    EXPECT_TRUE(closed_by_peer(fd.get())) << "the listener kept the connection open";
  }

  testing::ScratchDir dir_;
  ipc::UniqueFd stopper_;
  channel::Receiver<Message> received_;
  // Set by the test's thread and read by the listener's, hence atomic.
  std::atomic<bool> loop_gone_{false};
  std::thread thread_;
};

// One connection with what is written on it. With several writes, each one reaches the socket
// separately.
struct WireCase {
  const char* name;
  std::vector<std::string> writes;
  bool close_after;  // the peer ends its side after writing
  std::optional<Message> expected;
};
void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

// The object around the arrays counts as a level too: 126 arrays make 127 levels and pass, 127
// arrays make 128 and are refused.
std::string nested(std::size_t arrays) {
  return R"({"action":"toggle_launcher","deep":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}\n";
}

// A search request whose line, line feed included, is `total` bytes long.
std::string query_line(std::size_t total) {
  const std::string head = R"({"action":"launcher_search_open","query":")";
  const std::string tail = "\"}\n";
  // The fixed parts take 42 and 3 bytes, so a total of 45 leaves an empty query. A smaller total
  // would wrap round in the unsigned subtraction and ask for a huge string.
  return head + std::string(total - head.size() - tail.size(), 'q') + tail;
}
// 45 is the length of head and tail in query_line, so a change to either text must be made here
// too.
std::string query_of(std::size_t total) { return std::string(total - 45, 'q'); }

class Wire : public Listener, public ::testing::WithParamInterface<WireCase> {};

TEST_P(Wire, PeerBytesGiveTheMessageOrNone) {
  const WireCase& c = GetParam();
  request(c.writes, c.close_after);
  // The connection is closed by now, and the message was handed over before that, so there is no
  // need to wait here.
  const auto got = received_.drain();
  std::vector<Message> expected;
  if (c.expected) expected.push_back(*c.expected);
  // The texts come first because a mismatch in them is easy to read. The comparison after it
  // covers the values themselves.
  EXPECT_EQ(describe_all(got), describe_all(expected));
  EXPECT_EQ(got, expected);
}

// The cap counts the line feed, so a line of exactly kLineCap bytes passes and one byte more gives
// nothing. Of a repeated key the last one counts. A field of the wrong type falls back to its
// default while the request still goes through, so wipe_done with a number for "committed" gives
// false and 0.
INSTANTIATE_TEST_SUITE_P(
    Requests, Wire,
    ::testing::Values(
        WireCase{"one_line", {"{\"action\":\"toggle_launcher\"}\n"}, false, ToggleLauncher{}},
        WireCase{"no_line_feed_then_close", {"{\"action\":\"toggle_launcher\"}"}, true, ToggleLauncher{}},
        WireCase{"two_lines_only_the_first", {"{\"action\":\"toggle_calendar\"}\n{\"action\":\"toggle_launcher\"}\n"},
                 false, ToggleCalendar{}},
        WireCase{"bytes_after_the_line_ignored", {"{\"action\":\"hide_dock\"}\n{\"act"}, false, HideDock{}},
        WireCase{"crlf", {"{\"action\":\"reveal_dock\"}\r\n"}, false, RevealDock{}},
        WireCase{"leading_spaces", {"   {\"action\":\"show_power_menu\"}\n"}, false, ShowPowerMenu{}},
        WireCase{"line_in_pieces", {"{\"action\":", "\"wiping\",\"progr", "ess\":0.5}\n"}, false, Wiping{0.5f}},
        WireCase{"text_after_the_closing_brace", {"{\"action\":\"toggle_launcher\"} x\n"}, false, std::nullopt},
        WireCase{"nul_after_the_closing_brace", {"{\"action\":\"toggle_launcher\"}\0junk\n"s}, false, std::nullopt},
        WireCase{"byte_order_mark_before_the_object", {"\xEF\xBB\xBF{\"action\":\"toggle_launcher\"}\n"}, false,
                 std::nullopt},
        WireCase{"repeated_key", {"{\"action\":\"nope\",\"action\":\"toggle_calendar\"}\n"}, false,
                 ToggleCalendar{}},
        WireCase{"wrong_parameter_types", {"{\"action\":\"wipe_done\",\"committed\":1,\"progress\":\"0.5\"}\n"},
                 false, WipeDone{false, 0.0f}},
        WireCase{"nesting_just_below_the_limit", {nested(126)}, false, ToggleLauncher{}},
        WireCase{"nesting_at_the_limit", {nested(127)}, false, std::nullopt},
        WireCase{"invalid_utf8", {"{\"action\":\"launcher_search_open\",\"query\":\"a\xFF\"}\n"}, false,
                 std::nullopt},
        WireCase{"line_at_the_cap", {query_line(kLineCap)}, false, LauncherSearchOpen{query_of(kLineCap)}},
        WireCase{"line_over_the_cap", {query_line(kLineCap + 1)}, false, std::nullopt},
        WireCase{"over_the_cap_without_line_feed", {std::string(kLineCap + 10, ' ')}, true, std::nullopt},
        WireCase{"empty_connection", {}, true, std::nullopt},
        WireCase{"empty_line", {"\n"}, false, std::nullopt},
        WireCase{"json_array", {"[\"toggle_launcher\"]\n"}, false, std::nullopt},
        WireCase{"unknown_action", {"{\"action\":\"toggle_everything\"}\n"}, false, std::nullopt},
        WireCase{"app_activated", {"{\"action\":\"app_activated\",\"token\":\"t\",\"app_id\":\"foot\"}\n"}, false,
                 AppActivated{"t", "foot"}},
        WireCase{"hide_homescreen_shows_it", {"{\"action\":\"hide_homescreen\"}\n"}, false, ShowHomescreen{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Listener, NothingIsEverWrittenBack) {
  // An accepted request, an unknown action and plain junk all look the same to the peer: the
  // stream ends without a byte.
  for (const char* line : {"{\"action\":\"toggle_launcher\"}\n", "{\"action\":\"nope\"}\n", "junk\n"}) {
    auto fd = connect_to(path());
    ASSERT_TRUE(fd);
    write_all(fd.get(), line);
    EXPECT_EQ(testing::read_until_eof(fd.get()), "") << line;
  }
}

TEST_F(Listener, ClosedLoopChannelLogsTheActionAndCarriesOn) {
  LogCapture log;
  // request() returns after the connection is closed, so the flag changes between two requests and
  // not during one.
  loop_gone_ = true;
  request({"{\"action\":\"hide_homescreen\"}\n"}, false);
  loop_gone_ = false;
  request({"{\"action\":\"hide_dock\"}\n"}, false);
  // The log names the action as the peer wrote it, not the message made from it: hide_homescreen
  // gives a ShowHomescreen message. The second request shows that the listener survives the
  // failure.
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"error Failed to dispatch IPC action 'hide_homescreen': sending on a closed channel"});
  EXPECT_EQ(received_.drain(), std::vector<Message>{HideDock{}});
}

// A peer of another user is closed on before a byte is read; the socket's mode is opened up here only
// so that such a peer can connect at all.
TEST_F(Listener, PeerOfAnotherUserIsNotHeard) {
  // Changing to another user id takes root, so the test is skipped elsewhere.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Others need read and execute to reach the socket inside. They get no write permission, and the
  // bind is over by now, so its check of the directory is not affected.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  ASSERT_EQ(::chmod(path().c_str(), 0666), 0);
  const std::string p = path();
  // Only the calling thread lives on in the child. The listener runs in the parent alone and sees
  // the child as a real peer with its own user id.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first, because after setuid the process no longer has the right to
    // do it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    auto fd = connect_to(p);
    // _exit skips the destructors. The fixture's would shut down the listening socket, which the
    // child shares with the parent, and so stop the listener under test.
    if (!fd) ::_exit(2);
    write_all(fd.get(), "{\"action\":\"toggle_launcher\"}\n");
    ::_exit(closed_by_peer(fd.get()) ? 0 : 4);
  }
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + 10s;
  pid_t r = 0;
  // Polls instead of blocking, so that a child whose connection is never closed cannot hang the
  // test run beyond 10 s.
  while ((r = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
  }
  // Zero means that the child is still running; it is killed and then reaped, so that no process
  // is left behind.
  if (r == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the other user's peer did not finish";
  }
  ASSERT_TRUE(WIFEXITED(status));
  // The exit code carries the result, since a failed check inside the child would not show up in
  // the parent's test.
  ASSERT_EQ(WEXITSTATUS(status), 0) << "2: could not connect, 3: could not change user, 4: not closed";
  EXPECT_TRUE(received_.drain().empty());

  // The same listener still serves its own user, so the silence above is not that of a dead
  // listener.
  request({"{\"action\":\"toggle_launcher\"}\n"}, false);
  EXPECT_EQ(received_.drain(), std::vector<Message>{ToggleLauncher{}});
}

// Peers that never finish their line are dropped at their deadline; others are served meanwhile.
class StallingPeer : public Listener {
 protected:
  // The deadline is short enough to wait for in a test, yet leaves the quick request below time to
  // finish first.
  StallingPeer() : Listener(ListenerOptions{kLineCap, 300ms}) {}
};

TEST_F(StallingPeer, IsDroppedAtTheDeadline) {
  struct Stall {
    const char* name;
    std::function<void(int fd)> behave;
  };
  const std::vector<Stall> stalls{
      {"silent", [](int) {}},
      {"partial_line", [](int fd) { write_all(fd, "{\"action\":\"hide_dock\""); }},
      {"trickle",
       [](int fd) {
         // One byte at a time, each well within the deadline, the whole line far beyond it.
         for (char c : std::string("{\"action\":\"hide_dock\",\"pad\":\"xxxxxxxxxxxxxxxxxxxx\"}\n")) {
           // The listener closes the connection in the middle of this loop. MSG_NOSIGNAL turns the
           // next write into an error instead of a SIGPIPE that would end the test program.
           if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
           std::this_thread::sleep_for(50ms);
         }
       }},
  };
  for (const auto& s : stalls) {
    SCOPED_TRACE(s.name);
    auto slow = connect_to(path());
    ASSERT_TRUE(slow);
    std::thread peer(s.behave, slow.get());
    // Served while the slow connection is still open, which shows that the listener does not wait
    // for one peer at a time.
    request({"{\"action\":\"toggle_launcher\"}\n"}, false);
    EXPECT_TRUE(closed_by_peer(slow.get()));
    // Joined before slow goes out of scope, because the thread uses its descriptor by number.
    peer.join();
    // A single message: the stalled hide_dock line is thrown away at the deadline, not parsed as
    // far as it came.
    EXPECT_EQ(describe_all(received_.drain()), std::vector<std::string>{"ToggleLauncher"});
  }
}

// True when the listener has closed the connection by now: a read neither waits nor finds data.
bool closed_now(int fd) {
  pollfd p{fd, POLLIN, 0};
  // With a timeout of 0 the poll only looks. No event means that the connection is open and quiet.
  if (::poll(&p, 1, 0) <= 0) return false;
  char c = 0;
  // Zero is the end of the stream, and an error such as a reset counts as closed too. A byte that
  // was read would mean the connection still had data.
  return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

// A deadline far beyond any wait of the tests, so that only the order of events decides.
class CrowdedSocket : public Listener {
 protected:
  // With 10 minutes no connection expires during a test, so a closed one was closed to make room
  // or because its request was done.
  CrowdedSocket() : Listener(ListenerOptions{kLineCap, 10min, kMaxConnections}) {}
};

TEST_F(CrowdedSocket, IdlePeersHoldUpNobodyAndTheOldestMakeRoom) {
  // 36 more than fit, so the limit is already passed before the real request arrives.
  constexpr std::size_t kIdle = kMaxConnections + 36;
  std::vector<ipc::UniqueFd> idle;
  for (std::size_t i = 0; i < kIdle; ++i) {
    idle.push_back(connect_to(path()));
    ASSERT_TRUE(idle.back()) << i;
    // Every other peer leaves half a line behind, so the silent ones and those with bytes waiting
    // are both covered.
    if (i % 2 == 1) write_all(idle.back().get(), "{\"action\":\"hide_dock\"");
  }
  // This connects last, and connections are accepted in order. Once it has been answered, the
  // listener has dealt with all the idle ones, and the checks below need no waiting.
  request({"{\"action\":\"toggle_launcher\"}\n"}, false);
  EXPECT_EQ(received_.drain(), std::vector<Message>{ToggleLauncher{}});
  // Accepted in the order they connected: the request made one too many, and so did every idle peer
  // beyond the limit, each closing the oldest.
  const std::size_t dropped = kIdle + 1 - kMaxConnections;
  for (std::size_t i = 0; i < kIdle; ++i) EXPECT_EQ(closed_now(idle[i].get()), i < dropped) << i;
}

TEST_F(CrowdedSocket, RequestsGoOnInTheOrderTheirLinesComplete) {
  const std::vector<std::string> actions{"hide_dock", "reveal_dock", "toggle_calendar"};
  std::vector<ipc::UniqueFd> peers;
  for (const auto& a : actions) {
    peers.push_back(connect_to(path()));
    ASSERT_TRUE(peers.back());
    // The closing brace and line feed are held back, so three requests are open at once and none
    // is complete.
    write_all(peers.back().get(), "{\"action\":\"" + a + "\"");
  }
  std::vector<std::string> got;
  // Counts down from the last peer to the first. The test and the decrement are one step because
  // an unsigned index cannot go below zero.
  for (std::size_t i = peers.size(); i-- > 0;) {
    write_all(peers[i].get(), "}\n");
    // Waiting for each close before finishing the next line fixes the order. Without it, two
    // complete lines could be waiting together.
    ASSERT_TRUE(closed_by_peer(peers[i].get())) << actions[i];
    for (const auto& m : received_.drain()) got.push_back(describe(m));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"ToggleCalendar", "RevealDock", "HideDock"}));
}

// What stands at the socket's path before the bind, and what is left of it after.
struct FileCase {
  const char* name;
  std::function<void(const fs::path& at)> place;
  bool binds;
  std::function<void(const fs::path& at)> check;  // the thing that stood there is as it was
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class SocketFile : public ::testing::TestWithParam<FileCase> {
 protected:
  // The directory must pass the permission check, so that the outcome depends only on what stands
  // at the path.
  SocketFile() { fs::permissions(dir_.path(), fs::perms::owner_all, fs::perm_options::replace); }
  testing::ScratchDir dir_;
};

// A socket bound at `at` whose owner is gone: the file stays, nobody listens.
void dead_socket(const fs::path& at) {
  ipc::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  const auto addr = testing::unix_address(at);
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
}

// Live listeners placed by the cases; they live until the test binary ends.
std::vector<ipc::UniqueFd>& live_listeners() {
  static std::vector<ipc::UniqueFd> fds;
  return fds;
}

TEST_P(SocketFile, OnlyADeadSocketIsReplaced) {
  const FileCase& c = GetParam();
  const fs::path at = socket_path(dir_.path().string(), kDisplay);
  // Goes before the bind, and the check at the end runs whatever the bind gave, so a refusal also
  // has to leave the thing in place.
  c.place(at);
  auto fd = bind_listener(dir_.path().string(), kDisplay);
  if (c.binds) {
    ASSERT_TRUE(fd) << fd.error().message;
    // A connect succeeds only on a socket that listens, so this shows more than a new file at the
    // path.
    EXPECT_TRUE(connect_to(at)) << "the new socket does not answer";
  } else {
    ASSERT_FALSE(fd);
    // Whatever blocks the path, the error is the same one a plain bind would give, with the path
    // beside it for the log.
    EXPECT_EQ(fd.error().message, "Address already in use (os error 98)");
    EXPECT_EQ(fd.error().path, at.string());
  }
  if (c.check) c.check(at);
}

INSTANTIATE_TEST_SUITE_P(
    AtThePath, SocketFile,
    ::testing::Values(
        FileCase{"nothing", [](const fs::path&) {}, true, nullptr},
        FileCase{"dead_socket_of_an_earlier_run", dead_socket, true, nullptr},
        FileCase{"live_socket",
                 [](const fs::path& at) {
                   ipc::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
                   const auto addr = testing::unix_address(at);
                   ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
                   ASSERT_EQ(::listen(fd.get(), 4), 0);
                   // Moved out of the lambda to keep it open. Closed here, it would become a dead
                   // socket, which is the opposite case.
                   live_listeners().push_back(std::move(fd));
                 },
                 false, [](const fs::path& at) { EXPECT_TRUE(connect_to(at)) << "the live socket was removed"; }},
        FileCase{"regular_file", [](const fs::path& at) { testing::write_file(at, "keep me"); }, false,
                 [](const fs::path& at) { EXPECT_EQ(testing::read_file(at), "keep me"); }},
        FileCase{"directory", [](const fs::path& at) { fs::create_directory(at); }, false,
                 [](const fs::path& at) { EXPECT_TRUE(fs::is_directory(at)); }},
        FileCase{"dangling_symlink", [](const fs::path& at) { fs::create_symlink(at.string() + ".gone", at); }, false,
                 [](const fs::path& at) { EXPECT_TRUE(fs::is_symlink(at)); }},
        FileCase{"symlink_to_a_dead_socket",
                 [](const fs::path& at) {
                   // The target alone would be replaced, but the path itself holds a link. The
                   // link is judged and not followed, so the bind is refused.
                   dead_socket(at.string() + ".real");
                   fs::create_symlink(at.string() + ".real", at);
                 },
                 false, [](const fs::path& at) { EXPECT_TRUE(fs::is_symlink(at)); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct BindCase {
  const char* name;
  // Prepares the runtime directory (a fresh, empty one is given) and returns what is passed for it.
  std::function<std::string(const fs::path& scratch)> runtime_dir;
  // May be empty: the name is then built without it and the bind still works.
  std::string display;
  std::optional<std::string> error;  // none: it binds
  // Kept in the case so that such a row is skipped for an ordinary user and does not fail at the
  // chown.
  bool needs_root = false;           // the case hands the directory to another user
};
void PrintTo(const BindCase& c, std::ostream* os) { *os << c.name; }

class Bind : public ::testing::TestWithParam<BindCase> {
 protected:
  testing::ScratchDir dir_;
};

std::function<std::string(const fs::path&)> dir_with_mode(fs::perms mode) {
  // The mode is captured by copy, because the returned function runs long after this call has
  // ended.
  return [mode](const fs::path& scratch) {
    fs::permissions(scratch, mode, fs::perm_options::replace);
    return scratch.string();
  };
}

TEST_P(Bind, RefusesWhatIsUnsafeOrImpossible) {
  const BindCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
  // The path comes back from the case and may differ from the scratch directory, as with the
  // missing directory and the plain file.
  const std::string runtime = c.runtime_dir(dir_.path());
  auto fd = bind_listener(runtime, c.display);
  if (!c.error) {
    ASSERT_TRUE(fd) << fd.error().message;
    EXPECT_TRUE(connect_to(socket_path(runtime, c.display)));
  } else {
    ASSERT_FALSE(fd);
    EXPECT_EQ(fd.error().message, *c.error);
    // A refusal must not leave a socket behind. symlink_status looks at the path itself, so even a
    // dangling link there would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket_path(runtime, c.display))));
  }
}

INSTANTIATE_TEST_SUITE_P(
    RuntimeDirectory, Bind,
    ::testing::Values(
        BindCase{"private_directory", dir_with_mode(fs::perms::owner_all), kDisplay, std::nullopt},
        BindCase{"readable_by_others", dir_with_mode(static_cast<fs::perms>(0755)), kDisplay, std::nullopt},
        BindCase{"empty_display_kept_as_is", dir_with_mode(fs::perms::owner_all), "", std::nullopt},
        BindCase{"writable_by_others", dir_with_mode(static_cast<fs::perms>(0777)), kDisplay,
                 "runtime directory is writable by others"},
        BindCase{"writable_by_group", dir_with_mode(static_cast<fs::perms>(0770)), kDisplay,
                 "runtime directory is writable by others"},
        // Nobody else can remove or rename the socket in a sticky directory of one's own...
        BindCase{"sticky_and_writable_by_all", dir_with_mode(static_cast<fs::perms>(01777)), kDisplay, std::nullopt},
        BindCase{"sticky_and_writable_by_group", dir_with_mode(static_cast<fs::perms>(01770)), kDisplay, std::nullopt},
        // ...but the directory's owner can, whatever the sticky bit says.
        BindCase{"sticky_of_another_user",
                 [](const fs::path& scratch) {
                   fs::permissions(scratch, static_cast<fs::perms>(01777), fs::perm_options::replace);
                   EXPECT_EQ(::chown(scratch.c_str(), 65534, 65534), 0);
                   return scratch.string();
                 },
                 kDisplay, "runtime directory is writable by others", true},
        BindCase{"missing", [](const fs::path& s) { return (s / "gone").string(); }, kDisplay,
                 "No such file or directory (os error 2)"},
        BindCase{"a_file",
                 [](const fs::path& s) {
                   testing::write_file(s / "file", "");
                   return (s / "file").string();
                 },
                 kDisplay, "Not a directory (os error 20)"},
        BindCase{"display_naming_a_directory", dir_with_mode(fs::perms::owner_all), "../wayland-0",
                 "WAYLAND_DISPLAY must not contain \"/\""},
        BindCase{"absolute_display", dir_with_mode(fs::perms::owner_all), "/run/user/0/wayland-0",
                 "WAYLAND_DISPLAY must not contain \"/\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The address holds at most 107 bytes of path.
TEST(BindPath, LengthLimit) {
  // On Linux the address has 108 bytes for the path, and one of them goes to the closing zero.
  testing::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace);
  const std::string runtime = dir.path().string();
  // The length of everything but the display name. The display then fills up the rest: with 40
  // fixed bytes, a total of 107 needs 67 letters.
  const std::size_t fixed = socket_path(runtime, "").size();
  // A longer scratch path would make the subtraction below wrap round or leave no display name to
  // vary.
  ASSERT_LT(fixed, 100u);
  for (const auto& [total, binds] : std::vector<std::pair<std::size_t, bool>>{{107, true}, {108, false}, {200, false}}) {
    SCOPED_TRACE(total);
    const std::string display(total - fixed, 'd');
    ASSERT_EQ(socket_path(runtime, display).size(), total);
    auto fd = bind_listener(runtime, display);
    EXPECT_EQ(static_cast<bool>(fd), binds);
    if (!fd) {
      EXPECT_EQ(fd.error().message, "path must be shorter than SUN_LEN");
    }
  }
}

TEST(BindMode, SocketIsPrivateAndCloseOnExec) {
  testing::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace);
  auto fd = bind_listener(dir.path().string(), kDisplay);
  ASSERT_TRUE(fd) << fd.error().message;
  struct stat st {};
  ASSERT_EQ(::stat(socket_path(dir.path().string(), kDisplay).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The mask removes the file type and keeps the permission, set-id and sticky bits, so none but
  // the owner's read and write may be set.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // With this flag a program started from this process does not inherit the listening socket.
  EXPECT_NE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC, 0);
}

struct StartCase {
  const char* name;
  // A suffix to the scratch directory and not a whole path: empty means the directory itself,
  // while an absent value stands for an unset variable.
  std::optional<std::string> runtime_dir;
  std::optional<std::string> display;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartWithout : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartWithout, BindsNothingAndSaysNothing) {
  testing::ScratchDir dir;
  LogCapture log;
  const StartCase& c = GetParam();
  const auto runtime = c.runtime_dir ? std::optional(dir.path().string() + *c.runtime_dir) : std::nullopt;
  // A missing or unreadable variable is treated as having no socket to offer, not as an error,
  // which is why the log stays empty too. A failed bind, tested next, does get logged.
  EXPECT_FALSE(start_listener(runtime, c.display, [](Message) { return true; }));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Variables, StartWithout,
                         ::testing::Values(StartCase{"runtime_dir_unset", std::nullopt, "wayland-1"},
                                           StartCase{"display_unset", "", std::nullopt},
                                           StartCase{"display_not_utf8", "", "wayland-\xFF"},
                                           StartCase{"runtime_dir_not_utf8", "/\xC0", "wayland-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Start, BindFailureIsLoggedWithThePath) {
  testing::ScratchDir dir;
  // Open to all and without the sticky bit, which makes the bind fail although both variables are
  // usable.
  fs::permissions(dir.path(), static_cast<fs::perms>(0777), fs::perm_options::replace);
  LogCapture log;
  EXPECT_FALSE(start_listener(dir.path().string(), "wayland-1", [](Message) { return true; }));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"error Failed to bind IPC socket " + dir.path().string() +
                                                  "/halvoris-wayland-1.sock: runtime directory is writable by others"});
}

// The listener it starts is detached and serves until the test binary ends.
TEST(Start, ServesOnANamedThread) {
  testing::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace);
  auto [tx, rx] = channel::make<Message>();
  // The sending side moves into the sink and lives as long as the listener does, while the test
  // keeps the receiving side.
  ASSERT_TRUE(start_listener(dir.path().string(), "wayland-1", [tx = std::move(tx)](Message m) { return tx.send(m); }));
  auto fd = connect_to(socket_path(dir.path().string(), "wayland-1"));
  ASSERT_TRUE(fd);
  write_all(fd.get(), "{\"action\":\"toggle_overview\"}\n");
  // The close comes after the message is handed over, so the drain below finds it without waiting.
  ASSERT_TRUE(closed_by_peer(fd.get()));
  EXPECT_EQ(rx.drain(), std::vector<Message>{ToggleOverview{}});

  std::vector<std::string> names;
  // The listener's thread does not end after a request, so its name can still be found here.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "halvoris-ipc"), names.end());
}

TEST(CompositorSocketPath, NeedsBothVariablesAndAPlainDisplay) {
  struct Row {
    std::optional<std::string> runtime, display, expected;
  };
  // An empty variable is a value and an unset one is not: two empty strings give "/quarn-.sock",
  // while a missing one gives no path. A display with a slash or with broken UTF-8 gives none
  // either.
  const std::vector<Row> rows{
      {"/run/user/1000", "wayland-1", "/run/user/1000/quarn-wayland-1.sock"},
      {"", "", "/quarn-.sock"},
      {std::nullopt, "wayland-1", std::nullopt},
      {"/run/user/1000", std::nullopt, std::nullopt},
      {"/run/user/1000", "wayland-\xFF", std::nullopt},
      {"/run/user/1000", "../x", std::nullopt},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(compositor_socket_path(r.runtime, r.display), r.expected)
        << r.runtime.value_or("<unset>") << " " << r.display.value_or("<unset>");
  }
}

}  // namespace
}  // namespace halvoris::ipc
