// Parsing one desktop entry: keys, groups, flags, field codes and the filters.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "launcher/app_grid.hpp"
#include "support/test_env.hpp"
#include "support/theme_dir.hpp"

namespace halvoris::launcher::app_grid {
namespace {

// Passes the text of single desktop files to parse_desktop_entry and compares the whole resulting
// entry, or its absence. Table rows build the wanted entry with entry() for the three main fields
// and with() for others. What the parser must ask of the outside, whether a command is on the path
// and what the icon index holds, goes through EntryProbes, and the tests replace those with
// lambdas that answer from fixed rules and record the questions. Two further tests check these
// records for commands and icons. A scratch theme is set before anything is parsed.
struct EntryCase {
  const char* name;
  const char* file_name;
  std::string text;
  std::optional<AppEntry> want;
};

// Fields not named here keep their defaults and are compared as well, so a row also fails when the
// parser sets something it should not.
AppEntry entry(std::string id, std::string name, std::string exec) {
  AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = std::move(exec);
  return e;
}

// Takes the entry by value and returns the changed copy, so a row with extra fields can be written
// as a single expression inside the table.
template <class F>
AppEntry with(AppEntry e, F f) {
  f(e);
  return e;
}

// A field code is removed only when it is a whole word: "app --file=%f %% %i" loses "%%" and "%i"
// but keeps "--file=%f". Words are joined again with single spaces, and quotes stay. An empty Name
// or command is kept, while a missing Name or Exec line drops the entry. For the 512-byte cut, 511
// n's and a two-byte "é" make 513, so the "é" goes; 510 and "é" make exactly 512 and stay; 510 c's
// and a three-byte "€" make 513, so 510 remain.
const EntryCase kEntryCases[] = {
    {"Basic", "a.desktop", "[Desktop Entry]\nName=Foo\nExec=foo %U\n", entry("a.desktop", "Foo", "foo")},
    {"QuotesKeptWordsRespaced", "q.desktop",
     "[Desktop Entry]\nName=Q\nExec=env  A=1 \"two words\" %f --x\n",
     entry("q.desktop", "Q", "env A=1 \"two words\" --x")},
    {"FieldCodeInsideAWordStays", "f.desktop", "[Desktop Entry]\nName=F\nExec=app --file=%f %% %i\n",
     entry("f.desktop", "F", "app --file=%f")},
    {"UnicodeWhiteSpaceSplitsExec", "u.desktop", "[Desktop Entry]\nName=U\nExec=app\u3000%U\u00a0-x\n",
     entry("u.desktop", "U", "app -x")},
    {"OnlyFieldCodesGiveEmptyCommand", "e.desktop", "[Desktop Entry]\nName=E\nExec=%U\n",
     entry("e.desktop", "E", "")},
    {"EmptyNameStays", "n.desktop", "[Desktop Entry]\nName=\nExec=n\n", entry("n.desktop", "", "n")},
    {"NoExecDropped", "x.desktop", "[Desktop Entry]\nName=X\n", std::nullopt},
    {"NoNameDropped", "x.desktop", "[Desktop Entry]\nExec=x\n", std::nullopt},
    {"ActionGroupIgnored", "a.desktop",
     "[Desktop Entry]\nName=Foo\nExec=foo\n[Desktop Action new-window]\nName=New\nExec=foo --new\n",
     entry("a.desktop", "Foo", "foo")},
    {"LaterNameWinsLocalisedIgnored", "a.desktop",
     "[Desktop Entry]\nName=Foo\nName[de]=Bar\nExec=foo\n", entry("a.desktop", "Foo", "foo")},
    {"RepeatedNameReplaces", "a.desktop", "[Desktop Entry]\nName=Foo\nExec=foo\nName=Bar\n",
     entry("a.desktop", "Bar", "foo")},
    {"LinesBeforeAnyGroupIgnored", "a.desktop", "Name=Early\nExec=early\n[Desktop Entry]\nName=Foo\nExec=foo\n",
     entry("a.desktop", "Foo", "foo")},
    {"SectionReopensKeepingValues", "a.desktop",
     "[Desktop Entry]\nName=Foo\n[Other]\nExec=other\n[Desktop Entry]\nExec=foo\n",
     entry("a.desktop", "Foo", "foo")},
    {"GroupHeaderMustBeExact", "a.desktop", "[Desktop Entry ]\nName=Foo\nExec=foo\n", std::nullopt},
    {"GroupHeaderIsCaseSensitive", "a.desktop", "[desktop entry]\nName=Foo\nExec=foo\n", std::nullopt},
    {"CrLfAndSpacesTrimmed", "a.desktop", "\t[Desktop Entry]\r\n  Name = Foo  \r\nExec=foo %F\r\n",
     entry("a.desktop", "Foo", "foo")},
    {"LineWithoutEqualsIgnored", "a.desktop", "[Desktop Entry]\nName=Foo\njunk line\nExec=foo\n",
     entry("a.desktop", "Foo", "foo")},
    {"ValueKeepsLaterEquals", "a.desktop", "[Desktop Entry]\nName=a=b\nExec=foo\n",
     entry("a.desktop", "a=b", "foo")},
    {"KeysAreCaseSensitive", "a.desktop", "[Desktop Entry]\nname=Foo\nExec=foo\n", std::nullopt},
    {"HiddenTrueDrops", "a.desktop", "[Desktop Entry]\nName=A\nExec=a\nHidden=True\n", std::nullopt},
    {"NoDisplayUpperDrops", "a.desktop", "[Desktop Entry]\nName=A\nExec=a\nNoDisplay=TRUE\n", std::nullopt},
    {"HiddenOneStays", "a.desktop", "[Desktop Entry]\nName=A\nExec=a\nHidden=1\nNoDisplay=yes\n",
     entry("a.desktop", "A", "a")},
    {"LaterFlagLineReplaces", "a.desktop", "[Desktop Entry]\nName=A\nExec=a\nHidden=true\nHidden=false\n",
     entry("a.desktop", "A", "a")},
    {"TerminalAndOptionalTexts", "t.desktop",
     "[Desktop Entry]\nName=T\nExec=t\nTerminal=true\nComment=Says hi\nStartupWMClass=TClass\n",
     with(entry("t.desktop", "T", "t"),
          [](AppEntry& e) {
            // Set by the three lines after Exec in the text; entry() leaves these fields at their
            // defaults.
            e.terminal = true;
            e.comment = "Says hi";
            e.startup_wm_class = "TClass";
          })},
    {"EmptyCommentIsPresent", "t.desktop", "[Desktop Entry]\nName=T\nExec=t\nComment=\n",
     with(entry("t.desktop", "T", "t"), [](AppEntry& e) { e.comment = ""; })},
    {"CategoriesTerminalEmulatorAnyCase", "c.desktop",
     "[Desktop Entry]\nName=C\nExec=c\nCategories=Utility; terminalemulator ;\n",
     with(entry("c.desktop", "C", "c"), [](AppEntry& e) { e.terminal_emulator = true; })},
    {"CategoriesWithoutTerminalEmulator", "c.desktop",
     "[Desktop Entry]\nName=C\nExec=c\nCategories=System;TerminalEmulators;\n", entry("c.desktop", "C", "c")},
    {"WaydroidInstalledStays", "w.desktop", "[Desktop Entry]\nName=W\nExec=waydroid app launch x\n",
     entry("w.desktop", "W", "waydroid app launch x")},
    {"SteamMissingDropped", "s.desktop", "[Desktop Entry]\nName=S\nExec=steam steam://rungameid/1\n",
     std::nullopt},
    {"WaydroidToolsNotProbed", "w.desktop", "[Desktop Entry]\nName=W\nExec=waydroid-tools\n",
     entry("w.desktop", "W", "waydroid-tools")},
    {"BareSteamNotProbed", "s.desktop", "[Desktop Entry]\nName=S\nExec=steam\n", entry("s.desktop", "S", "steam")},
    {"FieldCodeAfterSteamMakesNoSpace", "s.desktop", "[Desktop Entry]\nName=S\nExec=steam %U\n",
     entry("s.desktop", "S", "steam")},
    {"HiddenDropsBeforeTheProbe", "s.desktop", "[Desktop Entry]\nName=S\nExec=steam -x\nHidden=true\n",
     std::nullopt},
    // Name and Comment are cut to 512 bytes as they are read, never inside a character.
    {"LongNameCutBeforeATwoByteCharacter", "l.desktop",
     "[Desktop Entry]\nName=" + std::string(511, 'n') + "é and more\nExec=l\n",
     entry("l.desktop", std::string(511, 'n'), "l")},
    {"NameEndingInACharacterAtTheLimitStays", "l.desktop",
     "[Desktop Entry]\nName=" + std::string(510, 'n') + "é\nExec=l\n", entry("l.desktop", std::string(510, 'n') + "é", "l")},
    {"LongCommentCutBeforeAThreeByteCharacter", "c.desktop",
     "[Desktop Entry]\nName=C\nComment=" + std::string(510, 'c') + "€\nExec=c\n",
     with(entry("c.desktop", "C", "c"), [](AppEntry& e) { e.comment = std::string(510, 'c'); })},
    {"HugeNameCut", "h.desktop", "[Desktop Entry]\nName=" + std::string(900'000, 'h') + "\nExec=h\n",
     entry("h.desktop", std::string(512, 'h'), "h")},
};

class DesktopEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DesktopEntry, GivesTheExpectedEntry) {
  const auto& c = GetParam();
  // Declared before the ThemeAt that uses its path, so the directory is removed only after the
  // theme override has ended.
  testing::ScratchDir theme;
  testing::ThemeAt at(theme.path());
  std::vector<std::string> probed;
  // index_lookup is left unset, because no row in the table has an Icon line.
  EntryProbes probes;
  probes.command_on_path = [&](std::string_view p) {
    probed.emplace_back(p);
    return p == "waydroid";
  };
  auto got = parse_desktop_entry(c.file_name, c.text, probes);
  EXPECT_EQ(got, c.want);
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DesktopEntry, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The waydroid and steam probes run once per such entry and only for those commands.
TEST(DesktopEntryProbes, RunOnlyForCommandsThatNeedThem) {
  struct Case {
    const char* exec;
    // The commands asked about, in order of asking; empty when the parser must not ask.
    std::vector<std::string> probed;
  };
  // The command must be the complete first word with arguments after it. "steamcmd" and
  // "waydroid-tools" merely begin alike, and in "foo waydroid x" the word comes second, so these
  // ask nothing.
  const Case cases[] = {
      {"waydroid app launch x", {"waydroid"}},
      {"steam -applaunch 1", {"steam"}},
      {"waydroid-tools", {}},
      {"steamcmd +login", {}},
      {"foo waydroid x", {}},
  };
  testing::ScratchDir theme;
  testing::ThemeAt at(theme.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exec);
    std::vector<std::string> probed;
    EntryProbes probes;
    probes.command_on_path = [&](std::string_view p) {
      probed.emplace_back(p);
      // Reports the command as installed, so no row is dropped for a missing one and the check
      // that an entry came back holds for all of them.
      return true;
    };
    // The text ends without a line feed, so the last line must be read without one.
    auto got = parse_desktop_entry("p.desktop", std::string("[Desktop Entry]\nName=P\nExec=") + c.exec, probes);
    ASSERT_TRUE(got);
    EXPECT_EQ(probed, c.probed);
  }
}

// Icon values: an existing absolute path as written, the theme's icon, the index, or nothing; a later
// Icon line replaces the earlier result even when it resolves to nothing.
TEST(DesktopEntryIcon, ResolvesInRuleOrder) {
  testing::ScratchDir dir;
  // The theme folder and the picture below are kept apart, so the absolute path cannot be found by
  // way of the theme.
  const auto theme_dir = dir.path() / "theme";
  const auto file = dir.path() / "pics/own.png";
  testing::write_file(file, "x");
  testing::write_file(theme_dir / "icons/apps/themed.svg", "<svg/>");
  testing::ThemeAt at(theme_dir);
  // An absolute path that is never created. It falls through to the index, which is asked for the
  // full path as written.
  const std::string missing = (dir.path() / "pics/missing.png").string();

  std::vector<std::string> looked_up;
  EntryProbes probes;
  probes.index_lookup = [&](std::string_view name) -> std::optional<std::string> {
    looked_up.emplace_back(name);
    // For "indexed" rfind finds no slash and returns npos; adding 1 wraps to 0, so the whole name
    // is used. For the missing path it leaves "missing.png".
    if (name == "indexed" || name == missing) return "/idx/" + std::string(name.substr(name.rfind('/') + 1));
    return std::nullopt;
  };

  struct Case {
    std::string value;
    std::optional<std::string> want;
    // Empty for the existing file and for the theme's icon: both are settled before the index,
    // which is asked last.
    std::vector<std::string> index_asked;
  };
  const Case cases[] = {
      {file.string(), file.string(), {}},
      {"themed", (theme_dir / "icons/apps/themed.svg").string(), {}},
      {"indexed", "/idx/indexed", {"indexed"}},
      {missing, "/idx/missing.png", {missing}},
      {"nowhere", std::nullopt, {"nowhere"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The lambda appends to this one list for all rows, so names from the previous row must be
    // cleared first.
    looked_up.clear();
    EXPECT_EQ(resolve_icon(c.value, probes), c.want);
    EXPECT_EQ(looked_up, c.index_asked);
  }

  // The first Icon line alone would give themed.svg, so an empty icon shows that the second line
  // overwrote it.
  auto cleared = parse_desktop_entry("i.desktop", "[Desktop Entry]\nName=I\nExec=i\nIcon=themed\nIcon=nowhere\n",
                                     probes);
  // An icon that resolves to nothing does not drop the entry.
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->icon, std::nullopt);
}

}  // namespace
}  // namespace halvoris::launcher::app_grid
