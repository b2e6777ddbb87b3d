// Finding, creating and replacing the settings file on a real file system.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "config.hpp"
#include "config/writer.hpp"
#include "support/test_env.hpp"

namespace halvoris::config {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// GoogleTest builds a new fixture object for each test, so no settings file carries over from one
// test to the next. Saves and loads made with env() resolve to a place below dir_, away from the
// real settings of whoever runs the tests.
class SettingsFile : public ::testing::Test {
 protected:
  // The directory is only named here, not created. A test that needs it makes it itself, which
  // lets the first save be tested with nothing in place.
  SettingsFile() { fake_.vars["XDG_CONFIG_HOME"] = (dir_.path() / "cfg").string(); }

  [[nodiscard]] xdg::Environment env() const { return fake_.env(); }
  // Spelled out by hand instead of being asked from the code under test, so a change in where
  // settings are stored makes these tests fail.
  [[nodiscard]] fs::path path() const { return dir_.path() / "cfg" / "tolvo" / "halvoris.toml"; }
  [[nodiscard]] fs::path backup() const { return dir_.path() / "cfg" / "tolvo" / "halvoris.toml.bak"; }
  // Every name in the settings directory: a temporary file left behind would show here.
  [[nodiscard]] std::vector<std::string> names() const {
    // directory_iterator throws if the directory does not exist, so call this only after a save or
    // write_file has made it.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path().parent_path())) out.push_back(e.path().filename());
    // The file system lists entries in no particular order; sorting makes the result comparable
    // with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::ScratchDir dir_;
  testing::FakeEnv fake_;
};

// Starts from the defaults and appends in the given order, so the dock entries are the only
// difference from ShellConfig{}.
ShellConfig with_dock(std::initializer_list<const char*> ids) {
  ShellConfig c;
  for (const char* id : ids) c.dock.items.push_back(DockItem::app(id));
  return c;
}

TEST_F(SettingsFile, SaveCreatesMissingDirectories) {
  const ShellConfig c = with_dock({"a.desktop"});
  ASSERT_TRUE(c.save(env()));
  EXPECT_EQ(read_file(path()), writer::serialize(c));
  EXPECT_EQ(names(), std::vector<std::string>{"halvoris.toml"});
}

TEST_F(SettingsFile, SaveFailsWhereAFileStandsForTheDirectory) {
  // A regular file takes the name the settings directory needs, so the directory can neither be
  // created nor entered.
  write_file(dir_.path() / "cfg" / "tolvo", "not a directory");
  auto r = ShellConfig{}.save(env());
  ASSERT_FALSE(r);
  // The text has to carry a system error number, but which one is left open because it depends on
  // the call that fails first.
  EXPECT_NE(to_string(r.error()).find(" (os error "), std::string::npos) << to_string(r.error());
  EXPECT_EQ(read_file(dir_.path() / "cfg" / "tolvo"), "not a directory");
}

TEST_F(SettingsFile, SaveWithoutUserDirectoryWritesNothingUnderEtc) {
  // The machine running the tests may already have this directory, so the checks compare with the
  // state before the save and do not demand that it is absent.
  const bool existed = fs::exists("/etc/tolvo");
  testing::FakeEnv nobody;
  auto r = ShellConfig::first_run().save(nobody.env());
  ASSERT_FALSE(r);
  EXPECT_EQ(fs::exists("/etc/tolvo"), existed);
  auto outcome = load_or_create(nobody.env());
  // When the first-run document cannot be saved, the caller gets the plain defaults and not the
  // first-run settings.
  EXPECT_EQ(outcome.config, ShellConfig{});
  ASSERT_TRUE(outcome.warning);
  // The warning's frame is start-up's for every settings failure; its cause says the save failed.
  EXPECT_EQ(*outcome.warning,
            "Failed to load config: could not save the first-run settings: no user configuration directory "
            "(XDG_CONFIG_HOME and HOME are unusable), using defaults");
  EXPECT_EQ(fs::exists("/etc/tolvo"), existed);
}

TEST_F(SettingsFile, SaveRewritesTheWholeDocument) {
  // The comment, future_key and the [weather] table have no place in a ShellConfig. They are gone
  // once the text is read, and saving the result drops them from the file.
  write_file(path(), "# my notes\n[shell]\ntheme = \"dark\"\nfuture_key = 1\n[weather]\ncity = \"x\"\n");
  auto read = ShellConfig::deserialize(read_file(path()));
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->save(env()));
  EXPECT_EQ(read_file(path()), writer::serialize(*read));
  // The old text was readable, so replacing it leaves no backup even though content was dropped.
  EXPECT_FALSE(fs::exists(backup()));
}

// A write that fails part-way (here: the file-size limit standing in for a full disk) leaves the old
// file whole and no temporary file behind.
TEST_F(SettingsFile, FailedWriteKeepsTheOldFile) {
  const std::string old = writer::serialize(with_dock({"old.desktop"}));
  write_file(path(), old);
  ShellConfig big;
  // The ids alone, app-0 to app-199, take 50 + 540 + 700 = 1290 bytes, which is already over the
  // 1000-byte limit set below.
  for (int i = 0; i < 200; ++i) big.dock.items.push_back(DockItem::app("app-" + std::to_string(i)));

  // Growing a file past the limit raises SIGXFSZ, whose default action ends the process. With the
  // signal ignored, the write returns an error that save can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // No assertion stands between this call and the restoring of limit and handler: an early return
  // there would leave the small limit in force for later tests.
  auto r = big.save(env());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(r);
  // 27 is EFBIG on Linux, the error for a file grown past its limit.
  EXPECT_NE(to_string(r.error()).find("(os error 27)"), std::string::npos) << to_string(r.error());
  EXPECT_EQ(read_file(path()), old);
  EXPECT_EQ(names(), std::vector<std::string>{"halvoris.toml"});
}

TEST_F(SettingsFile, SettingsThatWouldNotReadBackAreNotWritten) {
  const std::string old = writer::serialize(with_dock({"old.desktop"}));
  write_file(path(), old);
  // The byte 0xFF never occurs in valid UTF-8, and a TOML document must be UTF-8.
  ShellConfig not_utf8 = with_dock({"bad\xff.desktop"});
  ShellConfig too_large;
  // This is 2^63, one more than the largest signed 64-bit integer. The field can hold it, but the
  // reader's largest accepted timeout is 9223372036854775807.
  too_large.shell.lock_timeout_secs = 9223372036854775808ull;
  for (const ShellConfig* c : {&not_utf8, &too_large}) {
    auto r = c->save(env());
    ASSERT_FALSE(r);
    EXPECT_TRUE(to_string(r.error()).starts_with("settings would not read back: ")) << to_string(r.error());
    EXPECT_EQ(read_file(path()), old);
  }
}

TEST_F(SettingsFile, UnreadableOldFileIsKeptAsBackup) {
  // Three ways to be unreadable: valid TOML with an unknown theme, broken TOML syntax, and a byte
  // that is not UTF-8.
  for (const std::string& old :
       {std::string("[shell]\ntheme = \"drak\"\n[[dock.items]]\ntype = \"app\"\napp_id = \"x\"\n"),
        std::string("[dock\n"), std::string("theme = \"\xff\"\n")}) {
    // Clears the backup of the previous round, so the one read below must come from this round.
    // Removing a missing file is no error, which covers the first round.
    fs::remove(backup());
    write_file(path(), old);
    ASSERT_TRUE(ShellConfig::first_run().save(env()));
    EXPECT_EQ(read_file(backup()), old);
    EXPECT_EQ(read_file(path()), writer::serialize(ShellConfig::first_run()));
    // The next save replaces a readable file: the backup stays as it was.
    ASSERT_TRUE(ShellConfig{}.save(env()));
    // A second backup would have overwritten the user's text with the first-run document.
    EXPECT_EQ(read_file(backup()), old);
  }
}

TEST_F(SettingsFile, OldFileThatCannotBeReadIsNotReplaced) {
  fs::create_directories(path());  // a directory where the file should be
  EXPECT_FALSE(ShellConfig{}.save(env()));
  EXPECT_TRUE(fs::is_directory(path()));
  // Loading must not take the directory for a missing file either; it warns and leaves it in
  // place.
  auto outcome = load_or_create(env());
  ASSERT_TRUE(outcome.warning);
  EXPECT_TRUE(fs::is_directory(path()));
}

TEST_F(SettingsFile, LinkedSettingsFileStaysALink) {
  const fs::path real = dir_.path() / "dotfiles" / "halvoris.toml";
  write_file(real, "[shell]\n");
  fs::create_directories(path().parent_path());
  fs::create_symlink(real, path());
  // Renaming a new file onto the link would turn it into a regular file and leave the target
  // stale, so the save has to reach the target behind it.
  ASSERT_TRUE(with_dock({"a"}).save(env()));
  EXPECT_TRUE(fs::is_symlink(path()));
  EXPECT_EQ(read_file(real), writer::serialize(with_dock({"a"})));
}

TEST_F(SettingsFile, PermissionsOfTheOldFileAreKept) {
  write_file(path(), "");
  // Owner-only access differs from what a newly created file usually gets, so a replacement that
  // forgets to copy the mode is noticed.
  fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(ShellConfig{}.save(env()));
  EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsFile, FirstRunWritesTheFirstRunDocument) {
  auto outcome = load_or_create(env());
  EXPECT_FALSE(outcome.warning);
  EXPECT_EQ(outcome.config, ShellConfig::first_run());
  // Compared byte for byte with a stored document, so a change to the first-run settings or to the
  // writer's layout shows up here.
  EXPECT_EQ(read_file(path()), read_file(fs::path(HALVORIS_TEST_FIXTURES) / "config" / "first_run.toml"));
  // Written then read: the same settings.
  auto again = load_or_create(env());
  EXPECT_FALSE(again.warning);
  EXPECT_EQ(again.config, ShellConfig::first_run());
}

TEST_F(SettingsFile, ExistingFiles) {
  struct Case {
    const char* name;
    std::string text;
    bool warns;
    // Only the start is compared, because the rest of a parse error quotes the offending line. The
    // common ending is checked separately below.
    std::string warning_start;
  } cases[] = {
      {"empty file: reader defaults, no warning", "", false, ""},
      {"only comments", "# nothing\n", false, ""},
      {"syntax error", "[shell\n", true, "Failed to load config: TOML parse error at line 1, column "},
      {"value error", "[shell]\ntheme = 1\n", true,
       "Failed to load config: TOML parse error at line 2, column 9\n"},
      {"not UTF-8", "[shell]\n# \xc3\x28\n", true,
       "Failed to load config: stream did not contain valid UTF-8, using defaults"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path(), c.text);
    auto outcome = load_or_create(env());
    // Good and bad files alike give the reader's defaults here: none of the good texts sets a
    // value, and a bad one is given up as a whole.
    EXPECT_EQ(outcome.config, ShellConfig{});
    ASSERT_EQ(outcome.warning.has_value(), c.warns);
    if (c.warns) {
      EXPECT_TRUE(outcome.warning->starts_with(c.warning_start)) << *outcome.warning;
      EXPECT_TRUE(outcome.warning->ends_with(", using defaults")) << *outcome.warning;
    }
    // Loading never touches an existing file, even a broken one. Making a backup is left to the
    // save that replaces it.
    EXPECT_EQ(read_file(path()), c.text);
    EXPECT_FALSE(fs::exists(backup()));
  }
}

TEST_F(SettingsFile, ReadsAnExistingFile) {
  write_file(path(), "[display]\nmode = \"desktop\"\n");
  auto outcome = load_or_create(env());
  EXPECT_FALSE(outcome.warning);
  EXPECT_EQ(outcome.config.display.mode, DisplayMode::Desktop);
  // A section missing from an existing file takes the reader's defaults, here an empty dock.
  EXPECT_TRUE(outcome.config.dock.items.empty());
}

// Only a missing file is a first run: a file that cannot be looked at is left alone.
TEST_F(SettingsFile, UninspectableFileIsNotAFirstRun) {
  fs::create_directories(path().parent_path());
  fs::create_symlink("halvoris.toml", path());  // a link to itself: ELOOP
  auto outcome = load_or_create(env());
  EXPECT_EQ(outcome.config, ShellConfig{});
  ASSERT_TRUE(outcome.warning);
  // 40 is ELOOP on Linux. The number shows that the lookup error itself reaches the user.
  EXPECT_NE(outcome.warning->find("(os error 40)"), std::string::npos) << *outcome.warning;
  EXPECT_TRUE(fs::is_symlink(path()));
  EXPECT_EQ(fs::read_symlink(path()), fs::path("halvoris.toml"));
  EXPECT_FALSE(ShellConfig{}.save(env()));
  EXPECT_TRUE(fs::is_symlink(path()));

  // A fresh scratch directory is needed because the first one now holds the looping link.
  testing::ScratchDir other;
  testing::FakeEnv blocked{{{"XDG_CONFIG_HOME", (other.path() / "cfg").string()}}};
  write_file(other.path() / "cfg" / "tolvo", "x");  // ENOTDIR for the settings path
  auto blocked_outcome = load_or_create(blocked.env());
  ASSERT_TRUE(blocked_outcome.warning);
  EXPECT_NE(blocked_outcome.warning->find("(os error 20)"), std::string::npos) << *blocked_outcome.warning;
  EXPECT_EQ(read_file(other.path() / "cfg" / "tolvo"), "x");
}

// Start-up ran with defaults because of a typo; the first save afterwards keeps the user's file.
TEST_F(SettingsFile, TypoThenSaveKeepsTheLayout) {
  // The dock entry is fine, but the unquoted dark is not a TOML value, so the whole text fails to
  // parse.
  const std::string typo =
      "[[dock.items]]\ntype = \"app\"\napp_id = \"mine.desktop\"\n[shell]\ntheme = dark\n";
  write_file(path(), typo);
  auto outcome = load_or_create(env());
  ASSERT_TRUE(outcome.warning);
  // The config saved here holds only defaults, so without the backup the user's dock entry would
  // be lost.
  ASSERT_TRUE(outcome.config.save(env()));
  EXPECT_EQ(read_file(backup()), typo);
}

}  // namespace
}  // namespace halvoris::config
