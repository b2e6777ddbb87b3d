// The text-scale watcher: parsing the settings tool's output, its monitor lines, and the whole watcher
// against a fake tool feeding a real loop.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "event_loop/recording_app.hpp"
#include "event_loop/text_scale.hpp"
#include "ovk/render/length.hpp"
#include "platform/channel.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using event_loop::LineOutcome;
using event_loop::SurfaceState;

const std::string kFakeTool = std::string(OVK_TEST_FIXTURES) + "/../../../tests/fakes/gsettings";

// One text and the scale it must give; an empty optional means the text is refused.
struct ParseCase {
  const char* text;
  std::optional<float> want;
};

// Pins the accepted number forms as well as the cut: "a:b 2" is cut at the space, which comes
// after the colon, and leaves "2". A leading plus, a bare leading or trailing point and an
// exponent are accepted, while zero, negative, non-finite, hexadecimal and comma forms are
// refused.
TEST(ParseScaleText, TakesTheNumberAfterTheLastSpaceOrColon) {
  const ParseCase cases[] = {
      {"1.25\n", 1.25f},
      {"text-scaling-factor: 1.25", 1.25f},
      {"text-scaling-factor:1.5", 1.5f},
      {"a:b 2", 2.0f},
      {"\t0.75\r\n", 0.75f},
      {"+1.5", 1.5f},
      {".5", 0.5f},
      {"2.", 2.0f},
      {"1e0", 1.0f},
      {"15E-1", 1.5f},
      {"0", std::nullopt},
      {"0.0", std::nullopt},
      {"-1", std::nullopt},
      {"text-scaling-factor: -0.5", std::nullopt},
      {"", std::nullopt},
      {"text-scaling-factor:", std::nullopt},
      {"1.25 ", std::nullopt},  // nothing after the last space
      {"no number", std::nullopt},
      {"1.5x", std::nullopt},
      {"1,5", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {".", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e40", std::nullopt},  // beyond a 32-bit float
      {"0x1p1", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(event_loop::parse_scale_text(c.text), c.want) << '"' << c.text << '"';
  }
}

// One monitor line with the answer the callback gives, the outcome expected, and the values the
// callback must have been handed.
struct LineCase {
  const char* name;
  std::string line;
  bool send_ok;
  LineOutcome want;
  std::vector<float> sent;
};

// A line without a usable number is skipped and reading goes on, but bytes that are not UTF-8 stop
// it even though a number follows them. A refused send also stops it. The last case shows that a
// closed channel goes unnoticed while there is nothing to send.
TEST(MonitorLine, LineEndsUtf8AndClosedChannel) {
  const LineCase cases[] = {
      {"value", "text-scaling-factor: 1.5\n", true, LineOutcome::Continue, {1.5f}},
      {"crlf", "text-scaling-factor: 1.5\r\n", true, LineOutcome::Continue, {1.5f}},
      {"no line end", "text-scaling-factor: 2", true, LineOutcome::Continue, {2.0f}},
      {"no number", "text-scaling-factor: x\n", true, LineOutcome::Continue, {}},
      {"zero", "text-scaling-factor: 0\n", true, LineOutcome::Continue, {}},
      {"negative", "text-scaling-factor: -1\n", true, LineOutcome::Continue, {}},
      {"empty", "\n", true, LineOutcome::Continue, {}},
      {"not utf-8", "text-scaling-factor: \xff 1.5\n", true, LineOutcome::Stop, {}},
      {"closed channel", "text-scaling-factor: 1.5\n", false, LineOutcome::Stop, {1.5f}},
      {"closed, nothing to send", "junk\n", false, LineOutcome::Continue, {}},
  };
  for (const LineCase& c : cases) {
    std::vector<float> sent;
    auto out = event_loop::handle_monitor_line(c.line, [&](float v) {
      // The value is noted before the answer is given, so the closed-channel case still lists 1.5
      // as handed over.
      sent.push_back(v);
      return c.send_ok;
    });
    EXPECT_EQ(out, c.want) << c.name;
    EXPECT_EQ(sent, c.sent) << c.name;
  }
}

struct StreamCase {
  const char* name;
  std::vector<std::string> writes;  // written to the pipe one after another
  std::vector<float> want;
};

// Lines are put together across reads: "k: 1." followed by "75\nk:" must give 1.75, not 1 and 75.
// At the end of the stream an unfinished last line still counts. Bad text ends the reading, so the
// 2 that follows it is not sent.
TEST(MonitorLines, SplitAcrossReadsUntilEndOrBadText) {
  const std::string long_line = std::string(20000, 'x') + " 2.5\n";
  const StreamCase cases[] = {
      {"lines", {"k: 1.5\nk: 2\n"}, {1.5f, 2.0f}},
      {"split line", {"k: 1.", "75\nk:", " 2\n"}, {1.75f, 2.0f}},
      {"last line without end", {"k: 1.5\nk: 2"}, {1.5f, 2.0f}},
      {"junk skipped", {"hello\nk: 1.5\n\nk: 0\nk: 3\n"}, {1.5f, 3.0f}},
      {"longer than the buffer", {long_line, "k: 1.5\n"}, {2.5f, 1.5f}},
      {"stops at bad text", {"k: 1.5\n\xc3\x28\nk: 2\n"}, {1.5f}},
      {"nothing", {}, {}},
  };
  for (const StreamCase& c : cases) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // The writer needs its own thread because the reader blocks until the pipe ends, and a long
    // line may need the reader to make room in the pipe.
    std::thread writer([&] {
      for (const std::string& w : c.writes) {
        ASSERT_EQ(::write(p[1], w.data(), w.size()), static_cast<ssize_t>(w.size()));
        // The pause gives the reader time to take each piece by itself, so that the split cases do
        // meet a split.
        std::this_thread::sleep_for(5ms);
      }
      ::close(p[1]);
    });
    std::vector<float> sent;
    event_loop::read_monitor_lines(p[0], [&](float v) {
      sent.push_back(v);
      return true;
    });
    // The read end stays open until the writer is done. Closing it sooner could raise SIGPIPE in a
    // writer that still has text, since the reader may return before the end.
    writer.join();
    ::close(p[0]);
    EXPECT_EQ(sent, c.want) << c.name;
  }
}

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool process_alive(pid_t pid) {
  // A zombie counts as gone: it runs nothing any more.
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  // No file or an empty one means the process is gone altogether.
  if (stat.empty()) return false;
  // The process name stands in parentheses and may itself hold spaces or parentheses, so the
  // search is for the last one. In "12 (a b) S 1" the state letter S is two characters after it.
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Polls a condition every 10 ms until it holds or the deadline passes. The check after the loop
// means that a deadline of 0 ms still tests once, which monitor_pid relies on when TearDown calls
// it.
template <class F>
bool eventually(F f, std::chrono::milliseconds deadline = 5s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

// The watcher against the fake tool, its values arriving in a real loop's text-scale source.
class Watcher : public ::testing::Test {
 protected:
  // The text scale belongs to the process, not to the fixture, so it is put back to 1 both here
  // and in TearDown. The data gets one overlay and one further output besides the main surface, so
  // that a test can see which kinds of surface a new scale marks.
  void SetUp() override {
    render::set_text_scale(1.0f);
    dir_ = ::testing::TempDir() + "ovk-text-scale-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
    auto loop = platform::EventLoop::try_new();
    ASSERT_TRUE(loop);
    loop_ = std::move(*loop);
    f_.data.loop = loop_.get();
    f_.data.overlays.emplace(1, SurfaceState{});
    f_.data.secondaries.push_back({nullptr, SurfaceState{}});
    set("FAKE_GSETTINGS_LOG", log());
    set("FAKE_GSETTINGS_PIDFILE", pidfile());
  }
  // The watcher is ended from outside by killing its monitor child, and the thread is joined
  // before the environment and the directory go, as both are in use until then.
  void TearDown() override {
    // A monitor that is still waiting for changes ends here, which ends the watcher.
    if (thread_.joinable()) {
      // The pid file may not be written yet when a test ends early, so each round looks for it
      // without waiting and tries the kill again until the thread reports that it is done.
      EXPECT_TRUE(eventually([&] {
        if (const pid_t pid = monitor_pid(0ms); pid > 0) ::kill(pid, SIGKILL);
        return done_->load();
      })) << "watcher still running";
      thread_.join();
    }
    // The variables belong to the process and would otherwise steer the fake tool in the next
    // test.
    for (const char* v : {"FAKE_GSETTINGS_LOG", "FAKE_GSETTINGS_PIDFILE", "FAKE_GSETTINGS_GET",
                          "FAKE_GSETTINGS_MONITOR", "FAKE_GSETTINGS_REPEAT"})
      ::unsetenv(v);
    render::set_text_scale(1.0f);
    std::system(("rm -rf " + dir_).c_str());
  }
  static void set(const char* k, const std::string& v) { ::setenv(k, v.c_str(), 1); }
  std::string log() const { return dir_ + "/log"; }
  std::string pidfile() const { return dir_ + "/pid"; }
  // Waits for the fake tool to write its pid file, and gives -1 if it stays empty up to the
  // deadline. Callers also use it to wait until the monitor child has been started.
  pid_t monitor_pid(std::chrono::milliseconds deadline = 5s) const {
    if (!eventually([&] { return !read_file(pidfile()).empty(); }, deadline)) return -1;
    return std::stoi(read_file(pidfile()));
  }

  // Starts the watcher on its own thread, with SIGUSR1 blocked there so the child's mask shows.
  void start(const std::string& program) {
    auto sender = event_loop::start_text_scale(f_.data);
    ASSERT_TRUE(sender);
    // The sender is moved into the thread and moved again into the watcher, which is why the
    // lambda is mutable. The done flag is shared, so the thread keeps its own hold on it.
    thread_ = std::thread([s = std::move(*sender), program, done = done_]() mutable {
      sigset_t set;
      // A signal mask passes through fork and exec. With SIGUSR1 blocked here, a child started
      // without a reset would log a mask that is not zero.
      sigemptyset(&set);
      sigaddset(&set, SIGUSR1);
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
      event_loop::text_scale_watcher(std::move(s), program);
      done->store(true);
    });
  }
  // Turns the loop on the test's own thread until the scale is exactly the one given. Comparing
  // floats with == works because the values used, 0.5, 1.25 and 1.5, have exact binary forms.
  bool turn_until(float scale) {
    return eventually([&] {
      (void)loop_->dispatch(10ms);
      return render::text_scale() == scale;
    });
  }
  // Clears the marks left by setup, so that any mark found afterwards came from the watcher's
  // value.
  void clear_marks() {
    for (SurfaceState* s : {&f_.data.main, &f_.data.overlays[1], &f_.data.secondaries[0].state}) {
      s->dirty = false;
      s->needs_relayout = false;
    }
    f_.data.view_flag = f_.data.overlays_flag = false;
  }

  std::string dir_;
  std::unique_ptr<platform::EventLoop> loop_;
  test::RecordingFixture f_;
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
};

// The value from the tool's first call must reach the scale and mark the main surface and the
// overlays for a new layout, together with their two flags.
TEST_F(Watcher, GetValueLaysEverySurfaceOut) {
  set("FAKE_GSETTINGS_GET", "1.25\\n");
  clear_marks();
  start(kFakeTool);
  ASSERT_TRUE(turn_until(1.25f));
  EXPECT_TRUE(f_.data.main.needs_relayout && f_.data.main.dirty);
  EXPECT_TRUE(f_.data.overlays[1].needs_relayout && f_.data.overlays[1].dirty);
  EXPECT_TRUE(f_.data.view_flag && f_.data.overlays_flag);
  EXPECT_FALSE(f_.data.secondaries[0].state.dirty) << "further outputs are not marked";

  // The monitor's pid is awaited before the log is read, since the log must hold the monitor call
  // as well as the get call.
  ASSERT_GT(monitor_pid(), 0);
  const std::string calls = read_file(log());
  // The watcher's own thread blocks SIGUSR1; its children start with nothing blocked.
  EXPECT_NE(calls.find("get org.gnome.desktop.interface text-scaling-factor blk=0000000000000000 "),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("monitor org.gnome.desktop.interface text-scaling-factor blk=0000000000000000 "),
            std::string::npos)
      << calls;
}

// The first call gives 1.0, the scale the test starts with, so a change can come only from the
// monitor. Its 0.25 is raised to the lower bound of 0.5, and its line ends in CR LF.
TEST_F(Watcher, MonitorValuesFollowAndAreClamped) {
  set("FAKE_GSETTINGS_GET", "1.0\\n");
  set("FAKE_GSETTINGS_MONITOR", "text-scaling-factor: 0.25\\r\\n");
  start(kFakeTool);
  ASSERT_TRUE(turn_until(0.5f));
}

// A repeating monitor is needed here: the watcher learns that the channel is closed when a send
// fails, and a send needs another value.
TEST_F(Watcher, ClosedLoopKillsTheMonitorAtItsNextValue) {
  set("FAKE_GSETTINGS_GET", "1.0\\n");
  set("FAKE_GSETTINGS_REPEAT", "text-scaling-factor: 1.5");
  start(kFakeTool);
  ASSERT_TRUE(turn_until(1.5f));
  const pid_t monitor = monitor_pid();
  ASSERT_GT(monitor, 0);
  EXPECT_TRUE(process_alive(monitor));
  // The fixture's data holds a plain pointer to the loop, so it is cleared before the loop is
  // destroyed.
  f_.data.loop = nullptr;
  loop_.reset();  // drops the receiving end with its source
  EXPECT_TRUE(eventually([&] { return !process_alive(monitor); })) << "monitor still running";
  // No kill is sent here, so this join returns only if the watcher ended by itself. TearDown then
  // finds no thread to end.
  thread_.join();
}

// An ignored signal stays ignored across exec, so a child would take over the loop's ignored
// SIGPIPE unless it is reset before the tool starts.
TEST_F(Watcher, ChildrenGetTheDefaultSigpipe) {
  set("FAKE_GSETTINGS_GET", "1.0\\n");
  const auto previous = ::signal(SIGPIPE, SIG_IGN);  // as the loop has it
  start(kFakeTool);
  // The old setting comes back only after the monitor has written its pid, so both children start
  // while SIGPIPE is ignored.
  const pid_t monitor = monitor_pid();
  ::signal(SIGPIPE, previous);
  ASSERT_GT(monitor, 0);
  std::istringstream calls(read_file(log()));
  int lines = 0;
  for (std::string line; std::getline(calls, line); ++lines) {
    const auto at = line.find("ign=");
    ASSERT_NE(at, std::string::npos) << line;
    // SIGPIPE is signal 13: bit 0x1000 of the mask.
    EXPECT_EQ(std::stoull(line.substr(at + 4), nullptr, 16) & 0x1000u, 0u) << line;
  }
  // One line for get and one for monitor. The count also keeps an empty log from passing the loop
  // above unchecked.
  EXPECT_EQ(lines, 2);
}

// A null program means the fake tool; otherwise the named program cannot be started.
struct MissingCase {
  const char* name;
  const char* program;
  const char* get;  // what the tool's get prints, or null: it fails
};

class WatcherWithoutValue : public Watcher, public ::testing::WithParamInterface<MissingCase> {};

// Without a usable first value the scale stays at 1 and nothing is marked. A tool that cannot be
// started ends the watcher, while a tool whose get fails or prints junk is still asked to monitor.
TEST_P(WatcherWithoutValue, LeavesTheScaleAlone) {
  if (GetParam().get) set("FAKE_GSETTINGS_GET", GetParam().get);
  clear_marks();
  if (GetParam().program) {
    start(GetParam().program);
    // With no child to wait for, the watcher returns by itself and drops its sender, which closes
    // the channel.
    thread_.join();
    // The channel's source is the loop's only one here: id 1. The closed channel removes it.
    EXPECT_TRUE(loop_->contains(1));
    ASSERT_TRUE(loop_->dispatch(100ms));
    EXPECT_FALSE(loop_->contains(1));
  } else {
    start(kFakeTool);
    ASSERT_GT(monitor_pid(), 0);
    // Five turns of up to 10 ms each give a wrongly sent value the chance to arrive before the
    // scale is checked.
    for (int i = 0; i < 5; ++i) (void)loop_->dispatch(10ms);
  }
  EXPECT_EQ(render::text_scale(), 1.0f);
  EXPECT_FALSE(f_.data.main.dirty);
}

INSTANTIATE_TEST_SUITE_P(Cases, WatcherWithoutValue,
                         ::testing::Values(MissingCase{"not_on_path", "ovk-no-such-settings-tool", nullptr},
                                           MissingCase{"no_such_file", "/nonexistent/gsettings", nullptr},
                                           MissingCase{"get_fails", nullptr, nullptr},
                                           MissingCase{"get_empty", nullptr, ""},
                                           MissingCase{"get_zero", nullptr, "0.0\\n"},
                                           MissingCase{"get_junk", nullptr, "No such key\\n"},
                                           MissingCase{"get_not_utf8", nullptr, "\\0377 1.5\\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ovk
