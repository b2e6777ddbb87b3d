// The user's display name from the password file under the platform's root, with the login name as
// the answer whenever the file gives no usable full name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "state.hpp"
#include "support/harness.hpp"
#include "support/test_env.hpp"

namespace halvoris::state {
namespace {

// Checks display_name against password files written into a scratch directory that stands in for
// the file-system root. One table varies the file while the login name stays "ada"; a second test
// keeps the file and varies the variables that supply the login name. The expected strings differ
// from the login name in at least their letter case, so "ada" always means the fallback and "Ada"
// a name taken from the file.
struct NameCase {
  const char* name;
  std::optional<std::string> passwd;  // none: no file at all
  const char* want;
};

// The first line whose login field matches decides, even when it is unusable: "ada:x:1000:1000"
// has only three colons, so the complete line after it is not consulted. One invalid byte anywhere
// discards the whole file, which is why bob's bad line costs ada her name.
const NameCase kNames[] = {
    {"full name before the commas", "root:x:0:0:root:/root:/bin/sh\nada:x:1000:1000:Ada Lovelace,,,:/home/ada:/bin/sh\n",
     "Ada Lovelace"},
    {"blanks around the full name", "ada:x:1000:1000: \t Ada Lovelace  ,Room 1:/home/ada:/bin/sh\n", "Ada Lovelace"},
    {"a full name that is the whole field", "ada:x:1000:1000:Ada:/home/ada:/bin/sh", "Ada"},
    {"a name in letters beyond ASCII", "ada:x:1000:1000:Åda Ł\xC3\xB6velace,,:/home/ada:/bin/sh\n", "Åda Łövelace"},
    {"no file", std::nullopt, "ada"},
    {"file not UTF-8", "ada:x:1000:1000:Ada \xFF Lovelace,,,:/home/ada:/bin/sh\n", "ada"},
    {"invalid bytes on another line", "bob:x:1001:1001:B\xC0\xAF:/home/bob:/bin/sh\nada:x:1000:1000:Ada:/:/bin/sh\n",
     "ada"},
    {"no matching line", "root:x:0:0:root:/root:/bin/sh\nadam:x:1000:1000:Adam:/home/adam:/bin/sh\n", "ada"},
    {"login name as a prefix only", "ada2:x:1000:1000:Not Ada:/:/bin/sh\n", "ada"},
    {"empty fifth field", "ada:x:1000:1000::/home/ada:/bin/sh\n", "ada"},
    {"only blanks before the first comma", "ada:x:1000:1000:   ,Room 1,555:/home/ada:/bin/sh\n", "ada"},
    {"fewer than four colons, a later line complete",
     "ada:x:1000:1000\nada:x:1000:1000:Ada Lovelace:/home/ada:/bin/sh\n", "ada"},
    {"exactly four colons", "ada:x:1000:1000:Ada Lovelace\n", "Ada Lovelace"},
    {"a carriage return before the line feed", "ada:x:1000:1000:Ada Lovelace\r\nbob:x:1:1:Bob:/:/bin/sh\r\n",
     "Ada Lovelace"},
    {"a carriage return on the login field", "ada\r\nada:x:1000:1000:Second:/:/bin/sh\n", "ada"},
};

TEST(DisplayName, TakesTheFullNameOfTheFirstMatchingLineOrTheLoginName) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir root;
    testing::FakePlatform fake;
    // The lookup goes to etc/passwd below this directory, so the machine's own accounts cannot
    // affect the result.
    fake.env.root = root.path();
    fake.env.vars["USER"] = "ada";
    if (c.passwd) testing::write_file(root.path() / "etc/passwd", *c.passwd);
    EXPECT_EQ(display_name(fake.platform()), c.want);
  }
}

TEST(DisplayName, TheLoginNameIsUserThenLognameThenEmpty) {
  struct LoginCase {
    const char* name;
    std::optional<std::string> user, logname;
    const char* want;
  } cases[] = {
      {"USER first", "ada", "bob", "Ada"},
      {"LOGNAME without USER", std::nullopt, "bob", "Bob"},
      {"neither: an empty name matches no line", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir root;
    testing::FakePlatform fake;
    fake.env.root = root.path();
    if (c.user) fake.env.vars["USER"] = *c.user;
    if (c.logname) fake.env.vars["LOGNAME"] = *c.logname;
    // Both logins have a line here, so the answer shows which variable was used: "Ada" for USER,
    // "Bob" for LOGNAME. With neither set, the empty login matches no line and comes back as it
    // is.
    testing::write_file(root.path() / "etc/passwd", "ada:x:1:1:Ada:/:/bin/sh\nbob:x:2:2:Bob:/:/bin/sh\n");
    EXPECT_EQ(display_name(fake.platform()), c.want);
  }
}

}  // namespace
}  // namespace halvoris::state
