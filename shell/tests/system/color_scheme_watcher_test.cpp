// The colour-scheme watcher with stand-ins for the settings tool's monitor.
#include "system/color_scheme_watcher.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/test_env.hpp"

namespace halvoris::system::color_scheme_watcher {
namespace {

using namespace std::chrono_literals;
using halvoris::testing::ScratchDir;
using halvoris::testing::read_file;
using halvoris::testing::write_file;

// Every case feeds its chunks to one LineSplitter and then asks finish for what is left. For
// "SplitAcrossReads" the first read gives no line, "or\nda" completes "color", and "rk\n"
// completes "dark", leaving nothing for finish. A carriage return is dropped when a line break
// follows it and kept otherwise, so "a\r" comes back whole from finish.
TEST(LineSplitter, CutsAtLineBreaksAndKeepsTheRest) {
  // The long cases are 3000, 2100 (three reads of 700) and 5000 bytes, so they reach the cut only
  // while kMaxLineBytes is below 2100; a larger bound needs longer chunks here.
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;  // the rest at the end last
  } cases[] = {
      {"OneLine", {"a\n"}, {"a"}},
      {"CarriageReturnBeforeBreak", {"a\r\nb\r\n"}, {"a", "b"}},
      {"CarriageReturnElsewhereStays", {"a\rb\n"}, {"a\rb"}},
      {"EmptyLines", {"\n\n"}, {"", ""}},
      {"SplitAcrossReads", {"col", "or\nda", "rk\n"}, {"color", "dark"}},
      {"FinalLineWithoutBreak", {"a\nlast"}, {"a", "last"}},
      {"BreakArrivesAlone", {"a", "\n"}, {"a"}},
      {"Nothing", {}, {}},
      {"FinalCarriageReturnStays", {"a\r"}, {"a\r"}},
      // Past the bound a line is cut, however many reads bring the rest, and the next line is whole.
      {"LongLineCut", {std::string(3000, 'x') + "\nnext\n"}, {std::string(kMaxLineBytes, 'x'), "next"}},
      {"LongLineOverManyReads",
       {std::string(700, 'x'), std::string(700, 'x'), std::string(700, 'x') + "\r\nnext"},
       {std::string(kMaxLineBytes, 'x'), "next"}},
      {"LineOfExactlyTheBound", {std::string(kMaxLineBytes, 'x') + "\r\n"}, {std::string(kMaxLineBytes, 'x')}},
      // A two-byte character across the bound goes whole.
      {"CutAtAWholeCharacter", {std::string(kMaxLineBytes - 1, 'x') + "\xc3\xa9\n"},
       {std::string(kMaxLineBytes - 1, 'x')}},
      {"LongFinalLineCut", {std::string(5000, 'x')}, {std::string(kMaxLineBytes, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineSplitter s;
    std::vector<std::string> got;
    for (const auto& chunk : c.chunks)
      for (auto& line : s.feed(chunk)) got.push_back(std::move(line));
    // finish gives an empty optional when the input ended with a line break, so "a\n" yields one
    // line and not an extra empty one.
    if (auto rest = s.finish()) got.push_back(*rest);
    EXPECT_EQ(got, c.lines);
  }
}

// The match is a case-sensitive substring search: quotes, the key before the value and stray
// letters around it make no difference, but 'PREFER-DARK' is not dark.
TEST(LineIsDark, NamesPreferDarkAnywhere) {
  struct Case {
    const char* line;
    bool dark;
  } cases[] = {
      {"color-scheme: 'prefer-dark'", true}, {"'prefer-dark'", true},         {"xprefer-darkx", true},
      {"color-scheme: 'default'", false},    {"color-scheme: 'prefer-light'", false},
      {"", false},                           {"color-scheme: 'PREFER-DARK'", false},
  };
  for (const auto& c : cases) EXPECT_EQ(line_is_dark(c.line), c.dark) << c.line;
}

// Collects what the watcher sends; refuses once `accept` sends have gone through, as a gone loop does.
struct Recorder {
  explicit Recorder(std::size_t accept = SIZE_MAX) : accept(accept) {}
  // The returned function holds a pointer to this Recorder, so the Recorder must outlive the watch
  // that calls it.
  std::function<bool(Message)> sender() {
    return [this](Message m) {
      // Sends come from the thread watch_within starts, while the test reads from its own.
      std::lock_guard lock(mutex);
      // Tested before storing, so a refused value is never recorded: with accept at 2, the third
      // send returns false and got keeps two values.
      if (got.size() >= accept) return false;
      // std::get throws if the watcher sends another kind of message.
      got.push_back(std::get<message::ColorSchemeChanged>(m).dark);
      return true;
    };
  }
  std::vector<bool> values() {
    std::lock_guard lock(mutex);
    return got;
  }
  std::size_t accept;
  std::mutex mutex;
  std::vector<bool> got;
};

// Captures the watcher's log by putting a logger of the same name into spdlog's process-wide
// registry, so it must exist before watch runs.
class Logged {
 public:
  Logged() {
    // Registering a name that is already taken throws, so an earlier logger has to go first.
    spdlog::drop(kName);
    auto logger = std::make_shared<spdlog::logger>(kName, std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
    // Level and message alone, with no time stamp, so a test can compare the text from its first
    // character.
    logger->set_pattern("%l %v");
    spdlog::register_logger(logger);
  }
  // The sink refers to out_, which dies with this object, so the registry must not keep the
  // logger.
  ~Logged() { spdlog::drop(kName); }
  std::string text() const { return out_.str(); }

 private:
  static constexpr const char* kName = "halvoris::system::color_scheme_watcher";
  std::ostringstream out_;
};

// Runs watch on a thread and gives whether it returned within the deadline.
bool watch_within(std::function<bool(Message)> send, const Options& o, std::chrono::seconds deadline = 10s) {
  // The future from std::async joins its thread when destroyed, so the captured references stay
  // valid for as long as watch runs; a late watch gives false once it has returned.
  auto done = std::async(std::launch::async, [&] { watch(send, o); });
  return done.wait_for(deadline) == std::future_status::ready;
}

class Monitor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(tools());
  }
  std::filesystem::path bin() const { return dir.path() / "bin"; }
  std::filesystem::path tools() const { return dir.path() / "tools"; }
  std::filesystem::path log() const { return dir.path() / "calls.log"; }
  // The recording fake tool under the settings tool's name, printing `out` and exiting.
  Options recording(const std::string& out) {
    // Creating a link that already exists throws, so a test can call this once.
    std::filesystem::create_symlink(HALVORIS_TEST_FAKES "/fake-tool", bin() / "gsettings");
    write_file(tools() / "gsettings.out", out);
    write_file(tools() / "gsettings.err", "a warning nobody reads\n");
    // The path names the scratch bin directory alone, so a gsettings installed on the machine is
    // not picked up.
    return Options{.path = bin().string(),
                   .env = {{"FAKE_TOOL_LOG", log().string()}, {"FAKE_TOOL_DIR", tools().string()}}};
  }
  ScratchDir dir;
};

// Six lines go in and five values come out. The skipped line contains prefer-dark, so sending it
// would show as an extra true; the blank line does count, as false.
TEST_F(Monitor, EveryLineBecomesOneMessage) {
  auto o = recording(
      "color-scheme: 'prefer-dark'\n"
      "color-scheme: 'default'\r\n"
      "\n"
      "color-scheme: '\xff\xfeprefer-dark'\n"
      "color-scheme: 'prefer-dark'\n"
      "color-scheme: 'prefer-dark'");
  Recorder r;
  ASSERT_TRUE(watch_within(r.sender(), o));
  // The line that is not UTF-8 is skipped; the same line twice sends twice; the unterminated last counts.
  EXPECT_EQ(r.values(), (std::vector<bool>{true, false, false, true, true}));
  // The whole log is compared, so this checks the arguments and also that the tool was started
  // just once.
  EXPECT_EQ(read_file(log()), "gsettings\tmonitor\torg.gnome.desktop.interface\tcolor-scheme\n");
}

TEST_F(Monitor, ALineWithoutEndIsCutAndTheLinesAfterItStillCount) {
  // The first line names the scheme within the bound and then runs on for 4 MiB of spaces, so it
  // still counts as dark. The last line shows that reading resumes properly after two cut lines.
  auto o = recording("color-scheme: 'prefer-dark'" + std::string(4 << 20, ' ') + "\n" +
                     std::string(2 * kMaxLineBytes, ' ') + "'prefer-dark'\n"
                     "color-scheme: 'prefer-dark'\n");
  Recorder r;
  ASSERT_TRUE(watch_within(r.sender(), o));
  // Only the start of a line counts: the second names the scheme past the bound.
  EXPECT_EQ(r.values(), (std::vector<bool>{true, false, true}));
}

TEST_F(Monitor, AGoneLoopEndsTheWatcherAndTheMonitor) {
  const auto pidfile = dir.path() / "monitor.pid";
  std::filesystem::create_symlink(HALVORIS_TEST_FAKES "/gsettings", bin() / "gsettings");
  Options o{.path = bin().string(),
            .env = {{"FAKE_GSETTINGS_MONITOR", "color-scheme: 'prefer-dark'\\n"},
                    {"FAKE_GSETTINGS_REPEAT", "color-scheme: 'default'"},
                    {"FAKE_GSETTINGS_PIDFILE", pidfile.string()}}};
  // Takes true and false, then refuses the third send, which must make watch return.
  Recorder r(2);
  ASSERT_TRUE(watch_within(r.sender(), o));
  EXPECT_EQ(r.values(), (std::vector<bool>{true, false}));
  const int pid = std::stoi(read_file(pidfile));
  // Signal 0 delivers nothing and just tests whether the process exists. An exited child that
  // nobody has waited for still exists, so this also needs the watcher to have reaped the monitor.
  EXPECT_NE(::kill(pid, 0), 0) << "the monitor still runs";
}

TEST_F(Monitor, AMissingToolLogsOnceAndSendsNothing) {
  Logged logged;
  Recorder r;
  // Nothing was linked into bin, so the lookup finds no gsettings.
  ASSERT_TRUE(watch_within(r.sender(), Options{.path = bin().string()}));
  EXPECT_TRUE(r.values().empty());
  const auto text = logged.text();
  // Position 0 means the text starts with this; the error after the colon is left open.
  EXPECT_EQ(text.find("warning color-scheme watcher: could not spawn gsettings monitor: "), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// No output means no line at all, unlike a blank line, which would send false.
TEST_F(Monitor, AMonitorThatEndsAtOnceSendsNothing) {
  auto o = recording("");
  Recorder r;
  ASSERT_TRUE(watch_within(r.sender(), o));
  EXPECT_TRUE(r.values().empty());
}

}  // namespace
}  // namespace halvoris::system::color_scheme_watcher
