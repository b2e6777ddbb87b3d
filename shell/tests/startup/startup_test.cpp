// Start-up's decisions before the state exists: the settings it runs with (and what it does to the
// file), the command line's switches, colour in the log, light or dark by the time of day, and the
// compositor's layout hint.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config.hpp"
#include "startup.hpp"
#include "state.hpp"
#include "support/harness.hpp"
#include "support/test_env.hpp"

namespace halvoris::startup {
namespace {

namespace fs = std::filesystem;
using config::ShellConfig;
using config::ThemePreference;
using testing::read_file;
using testing::write_file;

// Runs `f` on a thread without the capabilities that let root write where the permissions say no, so a
// read-only directory is read-only for the code under test even when the tests run as root.
template <class F>
auto as_plain_user(F f) {
  // An optional lets the thread build the result in place, so the type returned by `f` needs no
  // default constructor.
  std::optional<decltype(f())> result;
  std::thread t([&] {
    pthread_setname_np(pthread_self(), "plain-user");
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the capability interface splits each 64-bit set into two 32-bit words, hence
    // two elements. The 0 in the header means the calling thread.
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) == 0) {
      // The word is cap / 32 and the bit cap % 32: CAP_DAC_OVERRIDE is 1, so it clears bit 1 of
      // data[0]. The other bits go back as they were read.
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
      // Capabilities belong to the thread: the rest of the test process keeps its own.
      (void)::syscall(SYS_capset, &header, data);
    }
    // Runs even when the capabilities could not be read or changed. An exception from `f` would
    // end the process, as nothing on this thread catches it.
    result.emplace(f());
  });
  // The join must come before the result is read: it makes the thread's write visible and keeps
  // the captured locals alive while they are in use.
  t.join();
  return std::move(*result);
}

// A case's description as a test name: letters and digits, the rest as underscores.
std::string test_name(std::string_view text) {
  std::string n;
  for (char ch : text) {
    // "no file: the first-run document..." becomes "no_file". Descriptions in one table must
    // differ before their first colon or comma, since GoogleTest rejects duplicate test names in a
    // suite.
    if (ch == ':' || ch == ',') break;
    // The cast matters for bytes above 127: a negative char passed to isalnum is undefined
    // behaviour.
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return n;
}

// FirstRun is the document written when no file exists, Defaults a default-constructed ShellConfig
// with an empty dock and no pages, and File whatever the case's text parses to.
enum class Read { FirstRun, Defaults, File };

struct SettingsCase {
  const char* name;
  std::optional<std::string> file;  // none: no settings file
  bool read_only_dir;               // the configuration directory cannot be written
  Read result;
  const char* warning;              // a part of the one warning, or none
};

// A missing file and an empty one differ: only the missing one leads to the first-run document. An
// unwritable directory matters only when there is something to write, so a good file there loads
// without a warning.
const SettingsCase kSettings[] = {
    {"no file: the first-run document is written and used", std::nullopt, false, Read::FirstRun, nullptr},
    {"no file in a read-only directory: one warning, defaults, nothing written", std::nullopt, true,
     Read::Defaults, "Permission denied (os error 13)"},
    {"empty file: defaults without a warning, the file stays empty", "", false, Read::Defaults, nullptr},
    {"syntax error: one warning, defaults, the file untouched", "[shell\ntheme = \"dark\"\n", false,
     Read::Defaults, "TOML parse error at line 1"},
    {"a value of the wrong type: one warning, defaults", "[shell]\nsplash_timeout_secs = \"x\"\n", false,
     Read::Defaults, "TOML parse error at line 2"},
    {"a good file is read as it stands", "[shell]\ntheme = \"dark\"\n", false, Read::File, nullptr},
    {"a good file in a read-only directory is still read", "[display]\nmode = \"desktop\"\n", true, Read::File,
     nullptr},
};

class StartupSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(StartupSettings, RunsWithTheRightSettingsAndLeavesTheFileAsItShould) {
  const SettingsCase& c = GetParam();
  testing::ScratchDir dir;
  const fs::path cfg = dir.path() / "cfg";
  const fs::path file = cfg / "tolvo" / "halvoris.toml";
  fs::create_directories(cfg);
  if (c.file) write_file(file, *c.file);
  // Permissions are taken away only after the file is in place, since writing it needs them.
  // Without write permission on cfg, the "tolvo" directory cannot be created.
  if (c.read_only_dir) {
    fs::permissions(cfg, fs::perms::owner_read | fs::perms::owner_exec);
    if (c.file) fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  testing::FakeEnv fake{{{"XDG_CONFIG_HOME", cfg.string()}, {"HOME", (dir.path() / "home").string()}}};

  // Both starts must give the same outcome. In the first-run case the first start writes the file
  // and the second reads it back, so this also checks that the written document parses to the same
  // settings.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    auto outcome = as_plain_user([&] { return config::load_or_create(fake.env()); });

    if (c.warning) {
      ASSERT_TRUE(outcome.warning);
      EXPECT_TRUE(outcome.warning->starts_with("Failed to load config: ")) << *outcome.warning;
      EXPECT_TRUE(outcome.warning->ends_with(", using defaults")) << *outcome.warning;
      EXPECT_NE(outcome.warning->find(c.warning), std::string::npos) << *outcome.warning;
    } else {
      EXPECT_FALSE(outcome.warning) << *outcome.warning;
    }
    switch (c.result) {
      case Read::FirstRun:
        EXPECT_EQ(outcome.config, ShellConfig::first_run());
        EXPECT_EQ(read_file(file), read_file(fs::path(HALVORIS_TEST_FIXTURES) / "config" / "first_run.toml"));
        break;
      case Read::Defaults:
        EXPECT_EQ(outcome.config, ShellConfig{});
        EXPECT_TRUE(outcome.config.dock.items.empty());
        EXPECT_TRUE(outcome.config.mobile.pages.empty());
        break;
      // Dereferences both the text and its parse result, so a File case needs a file that is
      // valid.
      case Read::File: EXPECT_EQ(outcome.config, *ShellConfig::deserialize(*c.file)); break;
    }
    if (c.file) {
      EXPECT_EQ(read_file(file), *c.file) << "an existing file is never rewritten at start";
    } else if (c.read_only_dir) {
      // Nothing written, and so the next start tries again (and warns again).
      EXPECT_FALSE(fs::exists(cfg / "tolvo"));
    }
  }
  // Gives write permission back so that the scratch directory's contents can be deleted.
  fs::permissions(cfg, fs::perms::owner_all);
  if (fs::exists(file.parent_path())) fs::permissions(file.parent_path(), fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupSettings, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return test_name(info.param.name); });

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;  // after the program name
  ThemePreference file;
  ThemePreference run;
};

// Dark wins whenever both switches are present, in either order. A switch must match exactly:
// another letter case, another number of dashes or an added "=1" leaves the file's preference in
// force.
const ArgumentCase kArguments[] = {
    {"none: the file's preference", {}, ThemePreference::Auto, ThemePreference::Auto},
    {"light alone beats a dark file", {"--light"}, ThemePreference::Dark, ThemePreference::Light},
    {"dark alone", {"--dark"}, ThemePreference::Light, ThemePreference::Dark},
    {"both, light first: dark", {"--light", "--dark"}, ThemePreference::Auto, ThemePreference::Dark},
    {"both, dark first: dark", {"--dark", "--light"}, ThemePreference::Auto, ThemePreference::Dark},
    {"other letter case changes nothing", {"--Dark", "--LIGHT"}, ThemePreference::Auto, ThemePreference::Auto},
    {"other dashes change nothing", {"-dark", "---light", "dark"}, ThemePreference::Light, ThemePreference::Light},
    {"a switch with a value is another argument", {"--dark=1"}, ThemePreference::Auto, ThemePreference::Auto},
    {"not UTF-8 is ignored", {"--dark\xff", "\xc3"}, ThemePreference::Auto, ThemePreference::Auto},
    {"anywhere among others", {"--verbose", "x", "--dark", "y"}, ThemePreference::Light, ThemePreference::Dark},
};

TEST(StartupArguments, SwitchesReplaceThePreferenceForTheRunOnly) {
  for (const ArgumentCase& c : kArguments) {
    SCOPED_TRACE(c.name);
    ShellConfig cfg;
    cfg.shell.theme = c.file;
    const ShellConfig before = cfg;
    std::vector<std::string> args{"halvoris"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The pointers lead into the strings of `args`, so `args` must not grow or change once this
    // list is filled.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    apply_arguments(cfg, argv);
    EXPECT_EQ(cfg.shell.theme, c.run);
    // With the theme put back, comparing the whole configuration shows that no other setting was
    // touched.
    cfg.shell.theme = before.shell.theme;
    EXPECT_EQ(cfg, before) << "nothing else changes";
  }
}

TEST(StartupArguments, TheProgramNameCountsToo) {
  ShellConfig cfg;
  // The scan starts at the first element, so even a program name of "--dark" selects dark.
  std::string name = "--dark";
  std::vector<char*> argv{name.data()};
  apply_arguments(cfg, argv);
  EXPECT_EQ(cfg.shell.theme, ThemePreference::Dark);
}

TEST(StartupColour, NoColorSetToSomethingTurnsColourOff) {
  const struct {
    std::optional<std::string> value;
    // Only an unset or empty value keeps colour on. The text is not interpreted, so "0" and a
    // single blank turn it off too.
    bool colour;
  } cases[] = {{std::nullopt, true}, {"", true}, {"1", false}, {"0", false}, {" ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    EXPECT_EQ(color_wanted(c.value), c.colour);
  }
}

constexpr std::uint32_t hms(std::uint32_t h, std::uint32_t m, std::uint32_t s) { return h * 3600 + m * 60 + s; }

struct TimeCase {
  const char* name;
  ThemePreference pref;
  std::uint32_t seconds_of_day;
  bool dark;
};

// Auto is light from 07:00:00 inclusive to 19:00:00 exclusive, that is from second 25200 up to but
// not including 68400. The pairs one second apart pin both edges: 06:59:59 is 25199 and still
// dark. A fixed preference ignores the clock.
const TimeCase kTimes[] = {
    {"auto 06h59m59s dark", ThemePreference::Auto, hms(6, 59, 59), true},
    {"auto 07h00m00s light", ThemePreference::Auto, hms(7, 0, 0), false},
    {"auto 18h59m59s light", ThemePreference::Auto, hms(18, 59, 59), false},
    {"auto 19h00m00s dark", ThemePreference::Auto, hms(19, 0, 0), true},
    {"auto midnight dark", ThemePreference::Auto, 0, true},
    {"auto 23h59m59s dark", ThemePreference::Auto, hms(23, 59, 59), true},
    {"light at night stays light", ThemePreference::Light, hms(23, 0, 0), false},
    {"dark at noon stays dark", ThemePreference::Dark, hms(12, 0, 0), true},
};

class StartupTimeRule : public ::testing::TestWithParam<TimeCase> {};

TEST_P(StartupTimeRule, DecidesLightOrDark) {
  const TimeCase& c = GetParam();
  testing::FakePlatform fake;
  fake.set_time_of_day(c.seconds_of_day);
  EXPECT_EQ(state::decide_dark(c.pref, fake.platform()), c.dark);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupTimeRule, ::testing::ValuesIn(kTimes),
                         [](const auto& info) { return test_name(info.param.name); });

struct HintCase {
  const char* name;
  std::optional<std::string> value;
  // None means the compositor gave no usable hint, which is kept apart from an explicit "not
  // mobile".
  std::optional<bool> mobile;
};

// The text is compared as it stands, neither trimmed nor read as a number, so "1 " and "01" give
// no hint.
const HintCase kHints[] = {
    {"one is mobile", "1", true},
    {"zero is not mobile", "0", false},
    {"one with a space is no hint", "1 ", std::nullopt},
    {"unset is no hint", std::nullopt, std::nullopt},
    {"empty is no hint", "", std::nullopt},
    {"a word is no hint", "true", std::nullopt},
    {"zero one is no hint", "01", std::nullopt},
};

TEST(StartupMobileHint, OnlyExactlyOneOrZeroCounts) {
  for (const HintCase& c : kHints) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    if (c.value) fake.env.vars["QUARN_MOBILE"] = *c.value;
    EXPECT_EQ(state::mobile_hint(fake.platform()), c.mobile);
  }
}

}  // namespace
}  // namespace halvoris::startup
