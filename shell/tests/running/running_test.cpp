// The record of running applications and the resolution of compositor app ids to desktop entries.
#include "running.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvoris::running {
namespace {

using launcher::AppEntry;
using Ids = std::vector<std::string>;

// A std::span has no comparison operator, so the ids are copied into a vector that EXPECT_EQ can
// compare and print.
Ids ids_of(std::span<const std::string> s) { return Ids(s.begin(), s.end()); }

// Both handles share one desktop id, so order() lists the application once while window_count
// counts handles. Removing handle 7 takes the count from 2 to 1 and leaves the order alone; only
// removing 8, the last one, drops the application and its app ids.
TEST(RunningApps, TwoWindowsOfOneApplication) {
  RunningApps r;
  r.assign(7, "foo.desktop", "foo");
  r.assign(8, "foo.desktop", "foo");
  EXPECT_EQ(r.order(), Ids{"foo.desktop"});
  EXPECT_EQ(r.window_count("foo.desktop"), 2u);
  r.remove_handle(7);
  EXPECT_EQ(r.order(), Ids{"foo.desktop"});
  EXPECT_EQ(r.window_count("foo.desktop"), 1u);
  EXPECT_FALSE(r.has_handle(7));
  EXPECT_TRUE(r.has_handle(8));
  r.remove_handle(8);
  EXPECT_TRUE(r.order().empty());
  EXPECT_EQ(r.window_count("foo.desktop"), 0u);
  EXPECT_TRUE(r.app_ids("foo.desktop").empty());
  EXPECT_EQ(r.latest_app_id("foo.desktop"), std::nullopt);
}

// A handle belongs to one application at a time. Giving 7 to "b" first takes it from "a", which
// then has no window and goes entirely, so the order runs from a, c to c, b.
TEST(RunningApps, ReassigningAHandleReleasesTheOldApplication) {
  RunningApps r;
  r.assign(7, "a", "a");
  r.assign(9, "c", "c");
  r.assign(7, "b", "b");
  EXPECT_EQ(r.order(), (Ids{"c", "b"}));
  EXPECT_FALSE(r.is_running("a"));
  EXPECT_TRUE(r.app_ids("a").empty());
  EXPECT_EQ(r.desktop_id_of(7), "b");

  // With a second window, A survives the move of one of them.
  RunningApps two;
  two.assign(1, "a", "a");
  two.assign(2, "a", "a");
  two.assign(1, "b", "b");
  // Handle 2 still holds "a", so "a" keeps its place in front and "b" is appended after it.
  EXPECT_EQ(two.order(), (Ids{"a", "b"}));
  EXPECT_EQ(two.window_count("a"), 1u);
}

// Assigning a handle to the application it already has still counts as release and then add. For
// an only window the release empties the application: the order goes from a, b to b and then to b,
// a, and the count is 1 again, not 2.
TEST(RunningApps, ReportingTheOnlyWindowAgainMovesItLast) {
  RunningApps r;
  r.assign(7, "a", "a-old");
  r.assign(8, "b", "b");
  r.assign(7, "a", "a-new");
  EXPECT_EQ(r.order(), (Ids{"b", "a"}));
  EXPECT_EQ(r.window_count("a"), 1u);
  // The list of app ids restarts with the reported one.
  EXPECT_EQ(ids_of(r.app_ids("a")), Ids{"a-new"});
}

// The third window repeats "foo", which is already listed, so the list stays at two ids.
// latest_app_id gives the id that was added last, "foo-bin", even though "foo" was reported after
// it. Windows are still counted by handle, which makes 3.
TEST(RunningApps, AppIdsAreDistinctInFirstSeenOrder) {
  RunningApps r;
  r.assign(1, "foo.desktop", "foo");
  r.assign(2, "foo.desktop", "foo-bin");
  r.assign(3, "foo.desktop", "foo");
  EXPECT_EQ(ids_of(r.app_ids("foo.desktop")), (Ids{"foo", "foo-bin"}));
  EXPECT_EQ(r.latest_app_id("foo.desktop"), "foo-bin");
  EXPECT_EQ(r.window_count("foo.desktop"), 3u);
}

// Removing a handle that was never assigned changes nothing, and lookups for unknown keys give an
// empty span or nullopt instead of failing.
TEST(RunningApps, UnknownHandlesAndIds) {
  RunningApps r;
  r.assign(1, "a", "a");
  r.remove_handle(42);
  EXPECT_EQ(r.order(), Ids{"a"});
  EXPECT_FALSE(r.has_handle(42));
  EXPECT_TRUE(r.app_ids("zzz").empty());
  EXPECT_EQ(r.latest_app_id("zzz"), std::nullopt);
  EXPECT_EQ(r.desktop_id_of(42), std::nullopt);
}

// Without a wm_class the field stays nullopt, so such an entry can be found only by id, command or
// name.
AppEntry entry(std::string id, std::string name, std::string exec, std::optional<std::string> wm_class = {}) {
  AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = std::move(exec);
  e.startup_wm_class = std::move(wm_class);
  return e;
}

// In name order, as the launcher keeps them; each entry is shaped to be found by one pass only.
const std::vector<AppEntry>& entries() {
  // The list is static because resolve_desktop_entry returns a pointer into it, which the tests
  // read after the call. The order of entries matters to the cases below: "alpha.desktop" runs a
  // command named chat and stands before "chat.desktop", and "beta.desktop" has the name "Nautilus
  // Bin" and stands before the entry whose command is nautilus-bin.
  static const std::vector<AppEntry> list = {
      entry("alpha.desktop", "Alpha", "/usr/bin/chat"),
      entry("beta.desktop", "Nautilus Bin", "beta"),
      entry("browser.desktop", "Browser", "/usr/lib/firefox-esr/firefox-esr --new", "navigator"),
      entry("chat.desktop", "Chat", "chat-app"),
      entry("Firefox.desktop", "Firefox", "firefox"),
      entry("files.desktop", "Files", "nautilus --new-window", "org.gnome.Nautilus"),
      entry("fx.desktop", "Firefox Web Browser", "fxb"),
      entry("navigator.desktop", "Navigator", "navigator"),
      entry("org.gnome.Nautilus.desktop", "Nautilus", "nautilus-bin"),
      entry("org.kde.dolphin.desktop", "Dolphin", "dolphin-bin"),
      entry("dir.desktop", "Dir", "/opt/tools/"),
      entry("up.desktop", "Up", "/opt/.."),
      entry("term.desktop", "Terminal", "  \t xterm   -e sh"),
      entry("short", "Short", "shorty"),
  };
  return list;
}

struct ResolveCase {
  const char* name;
  const char* app_id;
  const char* want;  // desktop id, or null for no result
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class ResolveTable : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTable, FindsEntry) {
  const auto& c = GetParam();
  const AppEntry* got = resolve_desktop_entry(c.app_id, entries());
  if (!c.want) {
    EXPECT_EQ(got, nullptr) << (got ? got->id : "");
  } else {
    // ASSERT ends the test here on null, since the next line reads through the pointer.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->id, c.want);
  }
}

// Each pass goes over the whole list before the next one starts, so a stronger kind of match wins
// over an earlier position. For "chat", the id of "chat.desktop" wins although the command of
// "alpha.desktop" comes first in the list. Keys in the last pass must be equal in full:
// "firefoxweb" is only the beginning of "firefoxwebbrowser" and finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Passes, ResolveTable,
    ::testing::Values(
        // Pass 1 beats an earlier-listed entry that matches by id or by command.
        ResolveCase{"WindowClassBeatsIdAndCommand", "Navigator", "browser.desktop"},
        ResolveCase{"WindowClassIgnoresCase", "ORG.GNOME.NAUTILUS", "files.desktop"},
        // Pass 2: the id without ".desktop", any ASCII case; an id without the ending compares whole.
        ResolveCase{"DesktopIdIgnoresCase", "firefox", "Firefox.desktop"},
        ResolveCase{"DesktopIdWithoutEnding", "SHORT", "short"},
        ResolveCase{"DesktopIdBeatsEarlierCommand", "chat", "chat.desktop"},
        // Pass 3: the file name of the command's first word.
        ResolveCase{"CommandFileName", "firefox-esr", "browser.desktop"},
        ResolveCase{"CommandBeatsEarlierNormalizedName", "nautilus-bin", "org.gnome.Nautilus.desktop"},
        ResolveCase{"CommandAfterLeadingSpace", "XTERM", "term.desktop"},
        ResolveCase{"CommandEndingInSlashHasNoName", "tools", nullptr},
        ResolveCase{"CommandDotDotHasNoName", "..", nullptr},
        // Pass 4: normalized keys of the id stem, then of the name.
        ResolveCase{"NormalizedName", "Firefox_Web_Browser", "fx.desktop"},
        ResolveCase{"NormalizedIdStem", "org-kde-dolphin", "org.kde.dolphin.desktop"},
        ResolveCase{"NormalizedNotPrefix", "firefoxweb", nullptr},
        // Punctuation alone normalizes to nothing and cannot match by key.
        ResolveCase{"PunctuationOnly", "-._", nullptr},
        ResolveCase{"Unknown", "gimp-2.10", nullptr},
        ResolveCase{"Empty", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolveDesktopEntry, NothingInAnEmptyList) {
  EXPECT_EQ(resolve_desktop_entry("firefox", {}), nullptr);
}

// All three ids normalize to an empty key, so only the earlier passes can find them: "--" by
// window class, "..-" by id without its ending, "__" by the command's file name. Comparing with
// &list[i] also shows that the result points into the caller's list, which therefore has to
// outlive it.
TEST(ResolveDesktopEntry, PunctuationStillMatchesByTheFirstThreePasses) {
  const std::vector<AppEntry> list = {entry("a.desktop", "A", "a", "--"), entry("..-.desktop", "B", "b"),
                                      entry("c.desktop", "C", "/bin/__")};
  EXPECT_EQ(resolve_desktop_entry("--", list), &list[0]);
  EXPECT_EQ(resolve_desktop_entry("..-", list), &list[1]);
  EXPECT_EQ(resolve_desktop_entry("__", list), &list[2]);
}

TEST(NormalizeAppKey, KeepsLettersAndDigits) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Letters come out in lower case and digits stay, so "Gimp-2.10" gives "gimp210". Bytes outside
  // ASCII are dropped, not transliterated: the two bytes of the accented letter vanish and leave
  // "caf".
  for (const Case& c : {Case{"org.gnome.Nautilus", "orggnomenautilus"}, Case{"Firefox Web Browser", "firefoxwebbrowser"},
                        Case{"._-", ""}, Case{"Gimp-2.10", "gimp210"}, Case{"Caf\xc3\xa9", "caf"}, Case{"", ""}}) {
    EXPECT_EQ(normalize_app_key(c.in), c.want) << c.in;
  }
}

}  // namespace
}  // namespace halvoris::running
