/*
 * Checks how the list of application ids is written when a session ends and read back once at the
 * next start. Tables cover the text side first: the time stamp, the JSON output, what the parser
 * accepts and where the file belongs. The later tests work on a real file in a scratch directory,
 * where saving goes through a temporary file and a rename, and reading normally deletes the file.
 * The last group runs the whole ending of a session with a spawn function that records commands
 * instead of starting them.
 */
#include "session.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "peak_memory.hpp"
#include "powermenu.hpp"
#include "support/log_capture.hpp"
#include "support/test_env.hpp"

namespace halvoris::session {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::FakeEnv;
using testing::ScratchDir;

// A fixed moment, 2025-03-04 05:06:07 UTC, plus the given fraction. The sum is in nanoseconds, so
// this compiles only where system_clock ticks in nanoseconds, as it does in libstdc++.
system_clock::time_point at(nanoseconds fraction) {
  return system_clock::time_point(sys_days{year{2025} / 3 / 4}.time_since_epoch() + hours(5) + minutes(6) +
                                  seconds(7) + fraction);
}

struct TimeCase {
  const char* label;
  nanoseconds fraction;
  const char* text;
};

class SavedAtTest : public ::testing::TestWithParam<TimeCase> {};

// A zero fraction is left out altogether; otherwise it takes 3, 6 or 9 digits, the fewest that
// lose nothing. One millisecond gives ".001", while one nanosecond needs all nine digits,
// ".000000001".
TEST_P(SavedAtTest, WritesTheShortestExactFraction) {
  EXPECT_EQ(format_saved_at(at(GetParam().fraction)), GetParam().text);
}

// The label becomes part of the test's name, so it has to be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Session, SavedAtTest,
                         ::testing::Values(TimeCase{"whole_second", 0ns, "2025-03-04T05:06:07+00:00"},
                                           TimeCase{"milliseconds", 250'000'000ns, "2025-03-04T05:06:07.250+00:00"},
                                           TimeCase{"microseconds", 123'456'000ns, "2025-03-04T05:06:07.123456+00:00"},
                                           TimeCase{"nanoseconds", 1ns, "2025-03-04T05:06:07.000000001+00:00"},
                                           TimeCase{"one_millisecond", 1'000'000ns, "2025-03-04T05:06:07.001+00:00"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct JsonCase {
  const char* label;
  SessionFile file;
  const char* text;
};

class JsonTest : public ::testing::TestWithParam<JsonCase> {};

// The exact text pins the layout of the file, and parsing it again shows that no field is lost or
// changed by the escaping.
TEST_P(JsonTest, ByteExactAndReadBack) {
  const auto& c = GetParam();
  const auto text = to_json(c.file);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(parse(text), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Session, JsonTest,
    ::testing::Values(
        JsonCase{"empty_list",
                 {1, "2025-03-04T05:06:07+00:00", "logout", {}},
                 "{\n  \"version\": 1,\n  \"saved_at\": \"2025-03-04T05:06:07+00:00\",\n  \"reason\": \"logout\",\n"
                 "  \"apps\": []\n}"},
        JsonCase{"two_apps",
                 {1, "2025-03-04T05:06:07.250+00:00", "reboot", {"a.desktop", "org.example.B.desktop"}},
                 "{\n  \"version\": 1,\n  \"saved_at\": \"2025-03-04T05:06:07.250+00:00\",\n  \"reason\": \"reboot\",\n"
                 "  \"apps\": [\n    \"a.desktop\",\n    \"org.example.B.desktop\"\n  ]\n}"},
        JsonCase{"escapes",
                 {1, "t", "poweroff", {"q\"b\\s.desktop", "tab\tnl\n\x01\x7f", "Éditeur.desktop"}},
                 "{\n  \"version\": 1,\n  \"saved_at\": \"t\",\n  \"reason\": \"poweroff\",\n"
                 "  \"apps\": [\n    \"q\\\"b\\\\s.desktop\",\n    \"tab\\tnl\\n\\u0001\x7f\",\n"
                 "    \"Éditeur.desktop\"\n  ]\n}"}),
    [](const auto& info) { return std::string(info.param.label); });

struct ParseCase {
  const char* label;
  std::string text;
  std::optional<SessionFile> expected;
};

// `levels` of nesting in all: the object, and arrays inside a key the reader skips.
std::string nested(std::size_t levels) {
  // The object is itself one level, hence levels - 1 brackets: nested(127) holds 126 arrays and is
  // still read, nested(128) holds 127 and is refused. levels must be at least 1, because 0 would
  // wrap around to a huge length.
  return R"({"version":1,"saved_at":"s","reason":"logout","apps":["a.desktop"],"x":)" + std::string(levels - 1, '[') +
         std::string(levels - 1, ']') + "}";
}

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsOnlyWellFormedFiles) {
  auto got = parse(GetParam().text);
  if (GetParam().expected) {
    // Ends the test with the parser's message before the next line dereferences a result that
    // holds no value.
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(*got, *GetParam().expected);
  } else {
    EXPECT_FALSE(got);
  }
}

// The value that most of the accepted texts below come to, whatever their key order, extra keys or
// array form.
const SessionFile kOne{1, "s", "logout", {"a.desktop"}};

// The version must be a whole number that fits in 32 unsigned bits, so 4294967295 is read and
// 4294967296 is not. Its meaning isn't judged here: read_and_consume is what turns other versions
// away. The array form needs exactly four items in field order. A repeated key is an error at the
// top level, but not inside the value of an unknown key, which is skipped. The NUL case gives its
// length, 5, because a plain literal would end at the NUL and lose the text after it.
INSTANTIATE_TEST_SUITE_P(
    Session, ParseTest,
    ::testing::Values(
        ParseCase{"object", R"({"version":1,"saved_at":"s","reason":"logout","apps":["a.desktop"]})", kOne},
        ParseCase{"keys_in_any_order", R"({"apps":["a.desktop"],"reason":"logout","saved_at":"s","version":1})", kOne},
        ParseCase{"unknown_keys_skipped",
                  R"({"version":1,"x":{"version":2,"version":3},"saved_at":"s","reason":"logout","apps":["a.desktop"]})",
                  kOne},
        ParseCase{"array_form", R"([1,"s","logout",["a.desktop"]])", kOne},
        ParseCase{"trailing_blanks", "{\"version\":1,\"saved_at\":\"s\",\"reason\":\"logout\",\"apps\":[\"a.desktop\"]} \n",
                  kOne},
        ParseCase{"other_version_still_parses", R"({"version":4294967295,"saved_at":"s","reason":"r","apps":[]})",
                  SessionFile{4294967295u, "s", "r", {}}},
        ParseCase{"repeated_key", R"({"version":1,"version":1,"saved_at":"s","reason":"logout","apps":[]})",
                  std::nullopt},
        ParseCase{"trailing_text", R"({"version":1,"saved_at":"s","reason":"logout","apps":[]} x)", std::nullopt},
        ParseCase{"missing_key", R"({"version":1,"saved_at":"s","apps":[]})", std::nullopt},
        ParseCase{"short_array", R"([1,"s","logout"])", std::nullopt},
        ParseCase{"long_array", R"([1,"s","logout",[],5])", std::nullopt},
        ParseCase{"negative_version", R"({"version":-1,"saved_at":"s","reason":"r","apps":[]})", std::nullopt},
        ParseCase{"fractional_version", R"({"version":1.0,"saved_at":"s","reason":"r","apps":[]})", std::nullopt},
        ParseCase{"version_past_32_bits", R"({"version":4294967296,"saved_at":"s","reason":"r","apps":[]})",
                  std::nullopt},
        ParseCase{"app_not_a_string", R"({"version":1,"saved_at":"s","reason":"r","apps":[1]})", std::nullopt},
        ParseCase{"not_object_or_array", "1", std::nullopt}, ParseCase{"empty", "", std::nullopt},
        ParseCase{"invalid_utf8", "{\"version\":1,\"saved_at\":\"\xff\",\"reason\":\"r\",\"apps\":[]}", std::nullopt},
        // The JSON library ends its input at a NUL byte and skips a byte-order mark by itself.
        ParseCase{"nul_after_object",
                  std::string(R"({"version":1,"saved_at":"s","reason":"logout","apps":["a.desktop"]})") +
                      std::string("\0junk", 5),
                  std::nullopt},
        ParseCase{"byte_order_mark",
                  "\xEF\xBB\xBF" R"({"version":1,"saved_at":"s","reason":"logout","apps":["a.desktop"]})",
                  std::nullopt},
        ParseCase{"nesting_below_the_limit", nested(127), kOne},
        ParseCase{"nesting_at_the_limit", nested(128), std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

struct PathCase {
  const char* label;
  std::map<std::string, std::string> vars;
  std::optional<std::string> passwd_home;
  std::optional<std::string> expected;
};

class PathTest : public ::testing::TestWithParam<PathCase> {};

// XDG_STATE_HOME counts only when it is absolute. Otherwise .local/state under HOME is used, then
// the same under the home from the password database, and with none of these there is no path at
// all.
TEST_P(PathTest, FindsTheStateDirectory) {
  FakeEnv env(GetParam().vars, GetParam().passwd_home);
  auto got = session_file_path(env.env());
  EXPECT_EQ(got ? std::optional<std::string>(got->string()) : std::nullopt, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Session, PathTest,
    ::testing::Values(
        PathCase{"absolute_state_home", {{"XDG_STATE_HOME", "/st"}, {"HOME", "/h"}}, {}, "/st/halvoris/session.json"},
        PathCase{"relative_state_home_ignored",
                 {{"XDG_STATE_HOME", "st"}, {"HOME", "/h"}},
                 {},
                 "/h/.local/state/halvoris/session.json"},
        PathCase{"password_database_home", {}, "/pw", "/pw/.local/state/halvoris/session.json"},
        PathCase{"no_home", {}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// GoogleTest builds a new fixture object for each test, so each one has its own scratch directory
// and no session file left by another. env() sets XDG_STATE_HOME so that session_file_path arrives
// at the same file as path(); HOME is then not consulted.
class SessionFileTest : public ::testing::Test {
 protected:
  fs::path path() const { return dir_.path() / "state" / "halvoris" / "session.json"; }
  FakeEnv env() const { return FakeEnv({{"XDG_STATE_HOME", (dir_.path() / "state").string()}, {"HOME", "/h"}}); }
  ScratchDir dir_;
};

TEST_F(SessionFileTest, SaveCreatesTheDirectoriesAndLeavesNoTemporaryFile) {
  const std::vector<std::string> apps = {"a.desktop"};
  // Neither "state" nor "halvoris" exists yet in the scratch directory, so save has to create both
  // before it can write.
  ASSERT_TRUE(save(path(), PowerAction::Reboot, apps, at(250ms)));
  EXPECT_EQ(testing::read_file(path()),
            "{\n  \"version\": 1,\n  \"saved_at\": \"2025-03-04T05:06:07.250+00:00\",\n  \"reason\": \"reboot\",\n"
            "  \"apps\": [\n    \"a.desktop\"\n  ]\n}");
  // The text is written to this sibling first and then renamed over the real name, so a successful
  // save leaves nothing under the temporary one.
  EXPECT_FALSE(fs::exists(path().parent_path() / "session.json.tmp"));
}

// "old" is not JSON, so getting an empty list back, and not nullopt, proves that the new file took
// its place.
TEST_F(SessionFileTest, SaveReplacesAnOlderFile) {
  testing::write_file(path(), "old");
  ASSERT_TRUE(save(path(), PowerAction::LogOut, {}, at(0ns)));
  EXPECT_EQ(read_and_consume(path()), std::vector<std::string>{});
}

TEST_F(SessionFileTest, SaveFailures) {
  EXPECT_EQ(save(std::nullopt, PowerAction::LogOut, {}, at(0ns)).error().message, "no state directory");

  // A file where the state directory should be.
  testing::write_file(dir_.path() / "blocked", "x");
  // The parent directories cannot be created below a regular file, so the system's ENOTDIR, number
  // 20 on Linux, comes back in the message.
  EXPECT_EQ(save(dir_.path() / "blocked" / "halvoris" / "session.json", PowerAction::LogOut, {}, at(0ns))
                .error()
                .message,
            "Not a directory (os error 20)");

  // A directory in the file's place: the rename fails, the old entry stays and so does the temporary file.
  fs::create_directories(path());
  // Here the temporary file can be written, but rename cannot put a file over a directory and
  // gives EISDIR, number 21.
  EXPECT_EQ(save(path(), PowerAction::LogOut, {}, at(0ns)).error().message, "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(path()));
  EXPECT_TRUE(fs::exists(path().parent_path() / "session.json.tmp"));
}

// expected tells two outcomes apart: an empty vector means a file was read and listed no
// applications, nullopt means there is nothing to restore.
struct RoundTripCase {
  const char* label;
  std::vector<std::string> apps;
  bool restore_session;
  std::optional<std::vector<std::string>> expected;
};

// SessionFileTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RoundTripTest : public SessionFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, WrittenThenConsumedAtStart) {
  const auto& c = GetParam();
  ASSERT_TRUE(save(session_file_path(env().env()), PowerAction::PowerOff, c.apps, at(123456789ns)));
  // With restore switched off the result is nullopt, yet the file is still deleted. Otherwise a
  // list from an old session could come back once the setting is switched on later.
  EXPECT_EQ(load_saved_session(env().env(), c.restore_session), c.expected);
  EXPECT_FALSE(fs::exists(path()));
}

INSTANTIATE_TEST_SUITE_P(
    Session, RoundTripTest,
    ::testing::Values(RoundTripCase{"empty", {}, true, std::vector<std::string>{}},
                      RoundTripCase{"in_order", {"b.desktop", "a.desktop"}, true,
                                    std::vector<std::string>{"b.desktop", "a.desktop"}},
                      RoundTripCase{"escaped_ids", {"q\"b\\s.desktop", "ü\n.desktop"}, true,
                                    std::vector<std::string>{"q\"b\\s.desktop", "ü\n.desktop"}},
                      RoundTripCase{"restore_off_still_deletes", {"a.desktop"}, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

struct ConsumeCase {
  const char* label;
  const char* content;
  std::optional<std::vector<std::string>> expected;
};

class ConsumeTest : public SessionFileTest, public ::testing::WithParamInterface<ConsumeCase> {};

// The file goes whether or not its content was usable, so a damaged one is met at one start only
// and not at each start after it.
TEST_P(ConsumeTest, DeletesWhateverItRead) {
  testing::write_file(path(), GetParam().content);
  EXPECT_EQ(read_and_consume(path()), GetParam().expected);
  EXPECT_FALSE(fs::exists(path()));
}

// Version 2 is well formed and parse would accept it, but read_and_consume takes version 1 only
// and gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Session, ConsumeTest,
    ::testing::Values(ConsumeCase{"version_1", R"({"version":1,"saved_at":"s","reason":"r","apps":["a"]})",
                                  std::vector<std::string>{"a"}},
                      ConsumeCase{"version_2", R"({"version":2,"saved_at":"s","reason":"r","apps":["a"]})",
                                  std::nullopt},
                      ConsumeCase{"not_json", "garbage", std::nullopt}, ConsumeCase{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// A readable session file padded with blanks to `size` bytes.
std::string padded(std::size_t size) {
  std::string text = R"({"version":1,"saved_at":"s","reason":"r","apps":["a"]})";
  // The parser allows blanks after the object, so padding changes the size and not the meaning.
  // size must not be below the length of the text, or resize would cut the JSON short.
  text.resize(size, ' ');
  return text;
}

TEST_F(SessionFileTest, AFileAboveTheLimitIsRemovedUnreadWithOneWarning) {
  struct Case {
    const char* label;
    std::size_t size;
    bool read;
  };
  // The limit itself is still allowed: a file of 1048576 bytes is read and one of 1048577 is
  // removed without being read.
  for (const Case& c : {Case{"at_the_limit", kMaxFileBytes, true}, Case{"one_byte_over", kMaxFileBytes + 1, false}}) {
    SCOPED_TRACE(c.label);
    // Made anew in each round, so the warning of one case cannot be counted in another.
    testing::CapturedLog log;
    testing::write_file(path(), padded(c.size));
    EXPECT_EQ(read_and_consume(path()), c.read ? std::optional(std::vector<std::string>{"a"}) : std::nullopt);
    EXPECT_FALSE(fs::exists(path()));
    std::vector<testing::LogLine> warned;
    if (!c.read) {
      warned.push_back({"halvoris::endsession", spdlog::level::warn,
                        "session file " + path().string() + " is larger than 1048576 bytes: removed unread"});
    }
    // The whole log is compared, so the file at the limit must log nothing and the larger one
    // exactly one line.
    EXPECT_EQ(log.lines(), warned);
  }
}

// The file is read before the first frame: what it would cost is refused before it is spent.
struct CostlyCase {
  const char* label;
  std::function<void(const fs::path&)> make;
};

void PrintTo(const CostlyCase& c, std::ostream* os) { *os << c.label; }

class CostlyFileTest : public SessionFileTest, public ::testing::WithParamInterface<CostlyCase> {};

TEST_P(CostlyFileTest, IsRefusedWithoutGrowingTheProcess) {
  fs::create_directories(path().parent_path());
  GetParam().make(path());
  // The peak never goes down, so the difference below is only what this read adds to the highest
  // point reached so far. The allowance is 16 * 1024 KiB, or 16 MiB, well under the 64 MiB that
  // loading the sparse file whole would take.
  const long before = ovk::testing::peak_resident_kib();
  EXPECT_EQ(read_and_consume(path()), std::nullopt);
  EXPECT_LT(ovk::testing::peak_resident_kib() - before, 16 * 1024) << "KiB";
  EXPECT_FALSE(fs::exists(path()));
}

// resize_file extends the empty file to 64 << 20 = 67108864 bytes without writing data, so the
// case is cheap to set up while its reported size is far above the limit.
INSTANTIATE_TEST_SUITE_P(
    Session, CostlyFileTest,
    ::testing::Values(CostlyCase{"sparse_64_mib", [](const fs::path& p) { testing::write_file(p, ""); fs::resize_file(p, 64u << 20); }},
                      // Within the size limit, but half a million arrays deep.
                      CostlyCase{"deeply_nested",
                                 [](const fs::path& p) {
                                   // Two halves of 524288 brackets make exactly 1048576 bytes. The
                                   // size check lets that through, so it is the parser that has to
                                   // refuse it, without using memory or stack for each level.
                                   testing::write_file(p, std::string(kMaxFileBytes / 2, '[') +
                                                              std::string(kMaxFileBytes / 2, ']'));
                                 }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SessionFileTest, MissingFileGivesNothing) { EXPECT_EQ(read_and_consume(path()), std::nullopt); }

// Opening a pipe for reading normally blocks until something opens it for writing, which would
// hang the start. The read has to return at once with nothing, and it leaves the pipe in place
// because only a regular file is consumed.
TEST_F(SessionFileTest, PipeInThePlaceOfTheFileIsNotWaitedForAndStays) {
  fs::create_directories(path().parent_path());
  ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
  EXPECT_EQ(read_and_consume(path()), std::nullopt);
  EXPECT_TRUE(fs::exists(path()));
}

// Permissions do not bind root, so as root the reading runs in a child that has become nobody.
TEST_F(SessionFileTest, UnreadableFileStaysForTheNextStart) {
  testing::write_file(path(), R"({"version":1,"saved_at":"s","reason":"r","apps":["a"]})");
  fs::permissions(path(), fs::perms::none);
  if (::geteuid() != 0) {
    EXPECT_EQ(read_and_consume(path()), std::nullopt);
  } else {
    // The change of user cannot be undone in this process, so a child makes it and reports through
    // its exit code; a failed expectation in the child would not reach the parent's results.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group has to change first, since after setuid the process no longer has the right to
      // change it. Leaving through _exit skips destructors and exit handlers, so the child does
      // not remove the scratch directory it shares with the parent or flush copied output buffers
      // a second time.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      ::_exit(read_and_consume(path()) == std::nullopt ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not become nobody, 4: the file was read";
  }
  // Failing to open the file is not the same as finding bad content: it has not been read, so it
  // must not be deleted.
  EXPECT_TRUE(fs::exists(path()));
}

// Finishing: the file is saved before the action, and the action runs whether or not it could be.
class FinishTest : public SessionFileTest {
 protected:
  // Only the environment and spawn are set. The lambda keeps a pointer to the fixture and adds to
  // spawned_, so the platform must not outlive the test; it reports success with 1, and no real
  // command runs.
  platform::Platform platform(const FakeEnv& env) {
    platform::Platform p;
    p.env = env.env();
    p.spawn = [this](const process::Command& cmd) -> std::expected<std::uint32_t, process::SpawnError> {
      spawned_.push_back(cmd);
      return 1;
    };
    return p;
  }
  std::vector<process::Command> spawned_;
};

// The empty list is still written, with the reason "logout". The only command stops the user
// service, and ExitNow tells the caller to leave as well.
TEST_F(FinishTest, LogOutSavesStopsTheServiceAndAsksToExit) {
  EXPECT_EQ(finish(PowerAction::LogOut, {}, platform(env()), at(0ns)), AfterFinish::ExitNow);
  EXPECT_EQ(parse(testing::read_file(path())), (SessionFile{1, "2025-03-04T05:06:07+00:00", "logout", {}}));
  EXPECT_EQ(spawned_, std::vector<process::Command>{logout_command()});
  EXPECT_EQ(logout_command(), (process::Command{"systemctl", {"--user", "stop", "halvoris.service"}, {}}));
}

TEST_F(FinishTest, RebootWithoutAStateDirectoryStillReboots) {
  // This environment names no state directory and no HOME, so the list cannot be saved. The login
  // manager's socket path points at a file that is never created, which leaves the busctl command
  // as the way to reboot.
  FakeEnv nowhere({{"LOGINMANAGER_SOCK", (dir_.path() / "none.sock").string()}});
  const std::vector<std::string> apps = {"a.desktop"};
  // A failed save does not stop the action, and unlike logging out, a reboot does not ask the
  // shell to exit by itself.
  EXPECT_EQ(finish(PowerAction::Reboot, apps, platform(nowhere), at(0ns)), AfterFinish::KeepRunning);
  EXPECT_EQ(spawned_, std::vector<process::Command>{powermenu::busctl_command("Reboot")});
}

// Locking passes through the same function: the file is written, but finish spawns nothing and the
// shell keeps running.
TEST_F(FinishTest, LockOnlySaves) {
  EXPECT_EQ(finish(PowerAction::Lock, {}, platform(env()), at(0ns)), AfterFinish::KeepRunning);
  EXPECT_TRUE(fs::exists(path()));
  EXPECT_TRUE(spawned_.empty());
}

}  // namespace
}  // namespace halvoris::session
