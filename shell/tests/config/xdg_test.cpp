// Base directories and the settings path from the environment and the password database.
#include <gtest/gtest.h>

#include "config.hpp"
#include "config/xdg.hpp"
#include "support/test_env.hpp"

namespace halvoris::config {
namespace {

using testing::FakeEnv;

TEST(Xdg, SettingsPath) {
  struct Case {
    const char* name;
    // The first part holds the variables, the second the home directory from the password
    // database. Leaving the second out means there is none.
    FakeEnv env;
    const char* path;
  } cases[] = {
      {"XDG_CONFIG_HOME absolute",
       {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}},
       "/cfg/tolvo/halvoris.toml"},
      {"trailing separator not doubled", {{{"XDG_CONFIG_HOME", "/tmp/x/"}}}, "/tmp/x/tolvo/halvoris.toml"},
      {"relative XDG_CONFIG_HOME ignored",
       {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}}},
       "/home/u/.config/tolvo/halvoris.toml"},
      {"empty XDG_CONFIG_HOME ignored",
       {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}},
       "/home/u/.config/tolvo/halvoris.toml"},
      {"relative HOME used as it stands", {{{"HOME", "rel"}}}, "rel/.config/tolvo/halvoris.toml"},
      {"empty HOME: password database", {{{"HOME", ""}}, "/home/pw"}, "/home/pw/.config/tolvo/halvoris.toml"},
      {"unset HOME: password database", {{}, "/home/pw"}, "/home/pw/.config/tolvo/halvoris.toml"},
      {"empty password home", {{}, ""}, "/etc/tolvo/halvoris.toml"},
      {"nothing at all", {{}, std::nullopt}, "/etc/tolvo/halvoris.toml"},
  };
  // Together the cases give the order of choice: an absolute XDG_CONFIG_HOME, then a non-empty
  // HOME, then the password database's home, then /etc. HOME may be relative, whereas a relative
  // XDG_CONFIG_HOME is passed over: "cfg" with HOME "/home/u" gives /home/u/.config.
  for (const auto& c : cases) {
    EXPECT_EQ(config_path(c.env.env()), std::filesystem::path(c.path)) << c.name;
  }
}

TEST(Xdg, BaseDirectories) {
  // With no XDG variable set, each directory is the standard subdirectory of HOME.
  FakeEnv home{{{"HOME", "/h"}}};
  EXPECT_EQ(xdg::config_home(home.env()), std::filesystem::path("/h/.config"));
  EXPECT_EQ(xdg::data_home(home.env()), std::filesystem::path("/h/.local/share"));
  EXPECT_EQ(xdg::cache_home(home.env()), std::filesystem::path("/h/.cache"));
  EXPECT_EQ(xdg::state_home(home.env()), std::filesystem::path("/h/.local/state"));

  // XDG_CACHE_HOME is relative here, so the cache directory falls back to HOME while the two
  // absolute settings are used.
  FakeEnv set{{{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "c"}, {"XDG_STATE_HOME", "/s"}}};
  EXPECT_EQ(xdg::data_home(set.env()), std::filesystem::path("/d"));
  EXPECT_EQ(xdg::cache_home(set.env()), std::filesystem::path("/h/.cache"));
  EXPECT_EQ(xdg::state_home(set.env()), std::filesystem::path("/s"));

  // Without any home these lookups give nullopt; the fallback to /etc belongs to config_path
  // alone.
  FakeEnv none;
  EXPECT_EQ(xdg::data_home(none.env()), std::nullopt);
  EXPECT_EQ(xdg::home_dir(none.env()), std::nullopt);
}

TEST(Xdg, ProcessEnvironmentRejectsNonUtf8) {
  ::setenv("HALVORIS_TEST_VAR", "ok", 1);
  EXPECT_EQ(xdg::Environment::process().var("HALVORIS_TEST_VAR"), "ok");
  ::setenv("HALVORIS_TEST_VAR", "bad\xff", 1);
  // The byte 0xff can't occur in UTF-8, so the variable reads as if it were unset. The value
  // differs from the one checked above, so process() must not keep an earlier answer.
  EXPECT_EQ(xdg::Environment::process().var("HALVORIS_TEST_VAR"), std::nullopt);
  ::unsetenv("HALVORIS_TEST_VAR");
  EXPECT_EQ(xdg::Environment::process().var("HALVORIS_TEST_VAR"), std::nullopt);
}

}  // namespace
}  // namespace halvoris::config
