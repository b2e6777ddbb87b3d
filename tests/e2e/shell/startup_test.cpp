// The shell's start and stop on headless sway: its log lines, its main surface, its theme notice to the
// compositor, the first-run settings file, the command line's light and dark switches, the desktop
// colour-scheme tool, a missing theme, a clean end on SIGTERM, the session of the last run started
// again, and FIFOs among the files read at the start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::ShellSession;
namespace fs = std::filesystem;

std::string settings_with_theme(const std::string& theme) {
  return "[shell]\ntheme = \"" + theme + "\"\n";
}

std::string theme_notice(bool dark) {
  return std::string(R"({"action":"set_theme","mode":")") + (dark ? "dark" : "light") + "\"}\n";
}

// The process group of the shell is empty: no thread and no child of it is left.
bool group_gone(pid_t pid) { return ::kill(-pid, 0) != 0 && errno == ESRCH; }

TEST(ShellStartup, StartsShowsItselfTellsTheCompositorAndEndsCleanlyOnSigterm) {
  ShellSession session({.width = 720, .height = 1440, .session_listener = true});
  auto& shell = session.start();
  ASSERT_TRUE(session.wait_log("Halvoris theme: default / ")) << session.log();
  const std::string log = session.log();
  EXPECT_NE(log.find(" INFO halvoris: Halvoris shell starting..."), std::string::npos) << log;
  EXPECT_NE(log.find(" INFO halvoris: Halvoris mode: Auto"), std::string::npos) << log;
  EXPECT_EQ(log.find("\x1b["), std::string::npos) << "NO_COLOR=1 gives lines without colour codes";
  // The preference is auto, so the local time decides; the notice says what the log line says.
  const bool dark = log.find("Halvoris theme: default / Dark (selection: Auto)") != std::string::npos;
  if (!dark) {
    EXPECT_NE(log.find("Halvoris theme: default / Light (selection: Auto)"), std::string::npos) << log;
  }
  ASSERT_TRUE(session.compositor().wait_for_text(theme_notice(dark))) << ::testing::PrintToString(
      session.compositor().texts());

  // A first run writes the first-run settings with its four dock entries.
  const std::string settings = bench::read_file(session.settings_path().string());
  EXPECT_NE(settings.find("firefox-esr.desktop"), std::string::npos) << settings;
  EXPECT_NE(settings.find("signal-desktop.desktop"), std::string::npos) << settings;

  // The main surface is a layer surface, which sway's tree does not list. It is mapped once it was
  // configured and painted, and the readiness byte follows exactly that first paint. The screenshot is
  // kept for a person to look at (the home screen draws nothing of its own yet).
  EXPECT_TRUE(session.login_manager().wait_for([](const auto& cs) { return !cs.empty(); })) << session.log();
  session.screenshot("startup-main-surface");

  const pid_t pid = session.pid();
  ASSERT_TRUE(session.wait_running()) << session.log();
  ASSERT_FALSE(shell.wait(0ms).has_value()) << "still running before the signal:\n" << session.log();
  EXPECT_EQ(session.terminate(), 0) << session.log();
  EXPECT_TRUE(group_gone(pid)) << "a thread or child of the shell outlived it";
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
}

// A service manager may stop the shell at any moment, also while it is still reading its settings and
// scanning applications: the request waits for the loop, which then ends as on any other stop.
TEST(ShellStartup, ASigtermDuringStartUpEndsItCleanlyToo) {
  ShellSession session({.width = 720, .height = 1440, .apps = halvoris::e2e::generated_apps(300)});
  session.start();
  ASSERT_TRUE(session.wait_log("Halvoris shell starting...")) << session.log();
  EXPECT_EQ(session.terminate(), 0) << session.log();
}

TEST(ShellStartup, WithoutALoadableDefaultThemeItEndsWithStatusOne) {
  // No default theme anywhere on the search path: not in OVK_THEMES_DIR, not under XDG_DATA_HOME, not in
  // the system's theme directory.
  if (fs::exists("/usr/share/ovk/themes/default")) GTEST_SKIP() << "this machine has a system default theme";
  const std::string empty = bench::make_temp_dir("halvoris-no-themes");
  ShellSession session({.width = 720, .height = 1440, .themes_dir = empty});
  session.start();
  EXPECT_EQ(session.wait_exit(), 1) << session.log();
  EXPECT_NE(session.log().find("ERROR halvoris: halvoris: default theme not loadable (theme `default` not found in "
                               "any search path). Install ovk-theme-default or set OVK_THEMES_DIR."),
            std::string::npos)
      << session.log();
  EXPECT_EQ(session.compositor().texts().size(), 0u) << "no notice before the theme is loaded";
  fs::remove_all(empty);
}

// What the command line does to the theme preference of the settings file, for one run.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  const char* file_theme;
  const char* theme_line;  // after "Halvoris theme: default / "
  bool dark;
};

const ArgumentCase kArgumentCases[] = {
    {"light alone beats a dark file", {"--light"}, "dark", "Light (selection: Light)", false},
    {"dark alone beats a light file", {"--dark"}, "light", "Dark (selection: Dark)", true},
    {"light then dark gives dark", {"--light", "--dark"}, "light", "Dark (selection: Dark)", true},
    {"dark then light gives dark", {"--dark", "--light"}, "light", "Dark (selection: Dark)", true},
    {"letter case counts", {"--Dark"}, "light", "Light (selection: Light)", false},
    {"one dash is not the switch", {"-dark"}, "light", "Light (selection: Light)", false},
    {"other arguments are ignored", {"--help", "x", "--light"}, "dark", "Light (selection: Light)", false},
};

TEST(ShellStartup, LightAndDarkSwitchesOverrideTheSettingsForTheRun) {
  ShellSession session({.width = 720, .height = 1440});
  for (const ArgumentCase& c : kArgumentCases) {
    SCOPED_TRACE(c.name);
    const std::string settings = settings_with_theme(c.file_theme);
    session.write_settings(settings);
    fs::remove(session.dir() / "fake-tool.log");
    const std::size_t notices = session.compositor().texts().size();

    session.start({.args = c.args});
    const std::string line = std::string("Halvoris theme: default / ") + c.theme_line;
    EXPECT_TRUE(session.wait_log(line)) << session.log();
    // The notice of this run, and the desktop setting made to match.
    EXPECT_TRUE(session.compositor().wait_for([&](const auto& cs) {
      return cs.size() > notices && cs.back().bytes == theme_notice(c.dark);
    })) << ::testing::PrintToString(session.compositor().texts());
    const std::string set = std::string("gsettings\tset\torg.gnome.desktop.interface\tcolor-scheme\t") +
                            (c.dark ? "prefer-dark" : "prefer-light") + "\n";
    EXPECT_TRUE(session.wait_fake_tool(set)) << session.fake_tool_log();
    // The colour-scheme watcher follows the desktop setting from the start.
    EXPECT_TRUE(session.wait_fake_tool("gsettings\tmonitor\torg.gnome.desktop.interface\tcolor-scheme\n"))
        << session.fake_tool_log();
    ASSERT_TRUE(session.wait_running()) << session.log();
    EXPECT_EQ(session.terminate(), 0) << session.log();
    EXPECT_EQ(bench::read_file(session.settings_path().string()), settings) << "the file is not changed";
  }
}

TEST(ShellStartup, DisplayModeOfTheSettingsIsLogged) {
  ShellSession session({.width = 720, .height = 1440, .settings = "[display]\nmode = \"desktop\"\n"});
  session.start();
  EXPECT_TRUE(session.wait_log("Halvoris mode: Desktop")) << session.log();
  ASSERT_TRUE(session.wait_running()) << session.log();
  EXPECT_EQ(session.terminate(), 0) << session.log();
}

TEST(ShellStartup, FollowsTheDesktopColourSchemeAndSetsItOnEachChange) {
  ShellSession session({.width = 720, .height = 1440});
  // The fake settings tool answers after a second, so the monitor's line can be chosen once the shell
  // has said which mode it started in: the opposite one.
  std::ofstream(session.fake_dir() / "gsettings.sleep") << "1";
  session.start();
  ASSERT_TRUE(session.wait_log("Halvoris theme: default / ")) << session.log();
  const bool dark = session.log().find("Halvoris theme: default / Dark") != std::string::npos;
  std::ofstream(session.fake_dir() / "gsettings.out")
      << "color-scheme '" << (dark ? "prefer-light" : "prefer-dark") << "'\n";

  EXPECT_TRUE(session.compositor().wait_for_text(theme_notice(!dark))) << ::testing::PrintToString(
      session.compositor().texts());
  const std::string set = "gsettings\tset\torg.gnome.desktop.interface\tcolor-scheme\t";
  EXPECT_TRUE(session.wait_fake_tool(set + (dark ? "prefer-dark" : "prefer-light") + "\n")) << "at start";
  EXPECT_TRUE(session.wait_fake_tool(set + (dark ? "prefer-light" : "prefer-dark") + "\n")) << "on the change";
  ASSERT_TRUE(session.wait_running()) << session.log();
  EXPECT_EQ(session.terminate(), 0) << session.log();
}

// The session file the last run left is read at the start and deleted, and with restore_session on its
// installed applications start again, told so by OVK_SESSION_RESTORE; an entry no longer installed is
// passed over.
TEST(ShellStartup, TheLastSessionIsReadOnceAndItsApplicationsStartAgain) {
  ShellSession session({.width = 720,
                        .height = 1440,
                        .settings = "[shell]\nrestore_session = true\n",
                        .apps = {{.id = "notes", .name = "Notes", .exec = "restored notes"}},
                        .fake_tools = {"gsettings", "restored"}});
  std::ofstream(session.fake_dir() / "restored.env") << "OVK_SESSION_RESTORE\n";
  const fs::path file = session.dir() / "state" / "halvoris" / "session.json";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << R"({"version": 1, "saved_at": "2025-03-04T05:06:07+00:00", "reason": "logout", )"
                      << R"("apps": ["notes.desktop", "gone.desktop"]})";
  session.start();
  EXPECT_TRUE(session.wait_log(R"(restoring previous session: ["notes.desktop"])")) << session.log();
  EXPECT_TRUE(session.wait_fake_tool("restored\tnotes\n  OVK_SESSION_RESTORE=1\n")) << session.fake_tool_log();
  EXPECT_FALSE(fs::exists(file)) << "the file is read once";
  ASSERT_TRUE(session.wait_running()) << session.log();
  EXPECT_EQ(session.terminate(), 0) << session.log();
}

// Files the shell reads at its start may be anything: a FIFO where the settings file belongs is refused
// at once (the defaults serve and the FIFO stays), and one among the desktop entries is passed over
// while the entry beside it is read.
TEST(ShellStartup, AFifoInPlaceOfTheSettingsOrOfADesktopEntryHoldsNothingUp) {
  ShellSession session({.width = 720,
                        .height = 1440,
                        .apps = {{.id = "plain", .name = "Plain", .exec = "launched plain"}},
                        .fake_tools = {"gsettings", "launched"}});
  fs::create_directories(session.settings_path().parent_path());
  ASSERT_EQ(::mkfifo(session.settings_path().c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((session.data_home() / "applications" / "stuck.desktop").c_str(), 0600), 0);
  session.start();
  EXPECT_TRUE(session.wait_log("Failed to load config: " + session.settings_path().string() +
                               ": not a regular file, using defaults"))
      << session.log();
  ASSERT_TRUE(session.wait_running()) << session.log();
  ASSERT_TRUE(session.request(R"({"action":"launcher_search_open","query":"plain"})"));
  ASSERT_TRUE(session.request(R"({"action":"launcher_search_submit"})"));
  EXPECT_TRUE(session.wait_fake_tool("launched\tplain\n")) << session.log();
  EXPECT_TRUE(fs::is_fifo(session.settings_path())) << "the settings file is left as it was";
  EXPECT_EQ(session.terminate(), 0) << session.log();
}

}  // namespace
