/*
 * Checks how a theme name is turned into a theme through an ordered list of directories: the
 * override, the user's data directory, then the system one. Most tests pass a made-up environment
 * from env_of, so the result does not depend on the variables of the machine. Copies of a theme
 * placed in several directories carry different ids, and the id that comes back tells which copy
 * was loaded. The remaining tests cover what stops the search with an error and what merely lets
 * it move on.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <map>

#include "ovk/theme/search.hpp"
#include "support/scratch_dir.hpp"
#include "theme/test_util.hpp"

namespace ovk::theme::search {
namespace {

namespace fs = std::filesystem;
using test::write_file;

// The lambda holds its own copy of vars, so the environment stays usable after the argument is
// gone. A name not in the map gives nullopt, which differs from a variable set to an empty string.
SearchEnv env_of(std::map<std::string, std::string> vars, fs::path system_dir) {
  return SearchEnv{[vars](const char* name) -> std::optional<std::string> {
                     auto it = vars.find(name);
                     return it == vars.end() ? std::nullopt : std::optional(it->second);
                   },
                   std::move(system_dir)};
}

// The id is pasted in without escaping, so it must not contain quotes or backslashes.
std::string doc_with_id(const std::string& id) {
  return R"({"theme":{"id":")" + id + R"(","name":"T"},"modes":{"light":{},"dark":{}}})";
}

TEST(ThemeSearch, DirectoriesFollowTheEnvironment) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> vars;
    std::vector<fs::path> dirs;
  };
  // HOME counts only when XDG_DATA_HOME is unset: with all three set, /h appears nowhere. An empty
  // XDG_DATA_HOME still counts as set and leaves the relative path ovk/themes.
  const Case cases[] = {
      {"all set",
       {{"OVK_THEMES_DIR", "/o"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
       {"/o", "/x/ovk/themes", "/sys"}},
      {"home only", {{"HOME", "/h"}}, {"/h/.local/share/ovk/themes", "/sys"}},
      {"empty values taken unchanged",
       {{"OVK_THEMES_DIR", ""}, {"XDG_DATA_HOME", ""}},
       {"", "ovk/themes", "/sys"}},
      {"nothing set", {}, {"/sys"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(theme_search_dirs(env_of(c.vars, "/sys")), c.dirs);
  }
  // Only the last entry is compared, because those before it depend on the environment the tests
  // run in.
  EXPECT_EQ(theme_search_dirs(SearchEnv::process()).back(), fs::path("/usr/share/ovk/themes"));
}

TEST(ThemeSearch, FirstRegularThemeFileWins) {
  ovk::testing::ScratchDir tmp("ovk-theme");
  const fs::path over = tmp.path() / "over", xdg = tmp.path() / "xdg", home = tmp.path() / "home",
                 sys = tmp.path() / "sys";
  write_file(sys / "default/theme.json", doc_with_id("system"));
  write_file(home / ".local/share/ovk/themes/default/theme.json", doc_with_id("home"));
  write_file(xdg / "ovk/themes/default/theme.json", doc_with_id("xdg"));
  fs::create_directories(over / "default/theme.json");  // a directory is passed over

  auto env = env_of({{"OVK_THEMES_DIR", over}, {"XDG_DATA_HOME", xdg}, {"HOME", home}}, sys);
  auto t = load_theme("default", env);
  ASSERT_TRUE(t) << to_string(t.error());
  EXPECT_EQ(t->id, "xdg");
  EXPECT_EQ(t->dir, xdg / "ovk/themes/default");

  write_file(over / "other/theme.json", doc_with_id("over"));
  EXPECT_EQ(load_theme("other", env)->id, "over");
  EXPECT_EQ(load_theme("default", env_of({{"HOME", home}}, sys))->id, "home");
  // A data directory that does not exist is no error; the search goes on to the system one.
  EXPECT_EQ(load_theme("default", env_of({{"XDG_DATA_HOME", tmp.path() / "missing"}}, sys))->id, "system");

  // Names that would leave the search directories find nothing, even where a theme.json lies there.
  write_file(tmp.path() / "theme.json", doc_with_id("escaped"));
  // Joined plainly to the override directory, ".." would reach the theme.json just written and the
  // longer name would reach the system theme. An absolute name such as /etc would replace the
  // directory altogether.
  for (const char* name : {"..", ".", "", "default/../../sys/default", "/etc"})
    EXPECT_TRUE(std::holds_alternative<ThemeError::NotFound>(load_theme(name, env).error().kind)) << name;

  auto missing = load_theme("nope", env);
  ASSERT_FALSE(missing);
  EXPECT_EQ(to_string(missing.error()), "theme `nope` not found in any search path");
}

// A file that exists but does not parse ends the search, even though a good theme of the same name
// lies further on. The parser's own words after the prefix are left open.
TEST(ThemeSearch, BrokenFirstThemeIsReportedNotSkipped) {
  ovk::testing::ScratchDir tmp("ovk-theme");
  write_file(tmp.path() / "a/default/theme.json", "{");
  write_file(tmp.path() / "sys/default/theme.json", doc_with_id("good"));
  auto t = load_theme("default", env_of({{"OVK_THEMES_DIR", tmp.path() / "a"}}, tmp.path() / "sys"));
  ASSERT_FALSE(t);
  ASSERT_TRUE(std::holds_alternative<ThemeError::Parse>(t.error().kind));
  EXPECT_TRUE(to_string(t.error()).starts_with("parsing " + (tmp.path() / "a/default").string() + ": "));
}

TEST(ThemeSearch, EmptyOverrideLooksInTheWorkingDirectory) {
  ovk::testing::ScratchDir tmp("ovk-theme");
  write_file(tmp.path() / "default/theme.json", doc_with_id("cwd"));
  auto old = fs::current_path();
  fs::current_path(tmp.path());
  auto t = load_theme("default", env_of({{"OVK_THEMES_DIR", ""}}, "/nonexistent"));
  // The working directory belongs to the whole process, so it is put back before the assertions: a
  // failing ASSERT returns at once and would leave later tests in the scratch directory.
  fs::current_path(old);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->id, "cwd");
}

// Loading by directory does no search, so an absent theme.json gives a read error naming the file
// and the system's reason, not NotFound.
TEST(ThemeSearch, UnreadableThemeFileIsAReadError) {
  ovk::testing::ScratchDir tmp("ovk-theme");
  fs::create_directories(tmp.path() / "default");
  auto t = load_theme_file(tmp.path() / "default");
  ASSERT_FALSE(t);
  EXPECT_EQ(to_string(t.error()), "reading " + (tmp.path() / "default/theme.json").string() +
                                      ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace ovk::theme::search
