/*
 * Checks how the command text of a desktop entry becomes a process to spawn, and what a launch
 * does to the launcher's state. Two tables cover word splitting and terminal wrapping on their
 * own; the Exec table then follows the whole path from parse_desktop_entry through the stored text
 * to the program and arguments of prepare_command. The later tests cover the choice of terminal,
 * the child's environment, the recents list and the reset of the drawer. FakePlatform holds the
 * programs that can be found and records each spawn, so no real application starts.
 */
#include "launcher/launch.hpp"

#include <gtest/gtest.h>

#include "support/harness.hpp"

namespace halvoris::launcher::app_grid {
namespace {

struct SplitCase {
  const char* name;
  const char* command;
  // The program is the first word, so input without words gives an empty list, not an empty
  // program name.
  std::vector<std::string> words;
};

// Inside halvoris the plain name testing finds the project's own namespace, so GoogleTest's needs
// the leading colons.
class SplitCommand : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommand, GivesTheProgramAndItsArguments) { EXPECT_EQ(split_command(GetParam().command), GetParam().words); }

// Inside quotes a backslash disappears before a quote, a dollar sign or another backslash but
// stays before x. Outside quotes it makes the next space part of the word. Empty quotes still
// count as a word, while bare white space gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommand,
    ::testing::Values(
        SplitCase{"Plain", "gedit --new-window", {"gedit", "--new-window"}},
        SplitCase{"LeadingTabAndDoubleSpace", "\tprog  arg", {"prog", "arg"}},
        SplitCase{"QuotedArgumentStaysOneWord", "sh -c \"a b\"", {"sh", "-c", "a b"}},
        SplitCase{"EscapesInsideQuotes", R"(echo "say \"hi\" \$HOME \\ \x")", {"echo", R"(say "hi" $HOME \ \x)"}},
        SplitCase{"BackslashOutsideQuotes", R"(open my\ file)", {"open", "my file"}},
        SplitCase{"EmptyQuotesMakeAnEmptyWord", "prog \"\"", {"prog", ""}},
        SplitCase{"OnlySpace", "  \t ", {}},
        SplitCase{"Empty", "", {}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "prog \"a b", {"prog", "a b"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TerminalCase {
  const char* terminal;
  // Includes the separator the terminal wants before the program: -e, -- or, for foot, none.
  std::vector<std::string> args;
};

class TerminalCommand : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalCommand, PassesTheProgramAndItsArgumentsAsSeparateWords) {
  auto cmd = terminal_command(GetParam().terminal, {"htop", "-d", "5"});
  EXPECT_EQ(cmd.program, GetParam().terminal);
  EXPECT_EQ(cmd.args, GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalCommand,
                         ::testing::Values(TerminalCase{"alacritty", {"-e", "htop", "-d", "5"}},
                                           TerminalCase{"foot", {"htop", "-d", "5"}},
                                           TerminalCase{"konsole", {"-e", "htop", "-d", "5"}},
                                           TerminalCase{"gnome-terminal", {"--", "htop", "-d", "5"}},
                                           TerminalCase{"xterm", {"-e", "htop", "-d", "5"}}),
                         [](const auto& info) {
                           // GoogleTest does not accept a dash in a parameter's name, so
                           // gnome-terminal becomes gnometerminal.
                           std::string n = info.param.terminal;
                           std::erase(n, '-');
                           return n;
                         });

// An Exec line as a desktop entry holds it: discovery keeps its text (field codes gone, words
// re-spaced), and the launch undoes the value escapes before it splits by the quoting rules.
struct ExecCase {
  const char* name;
  std::string line;
  std::string stored;
  std::vector<std::string> argv;
};

// In the first case \\" in the file becomes \" at the value level and a bare quote at the quoting
// level. Four backslashes shrink to two, then to one. The lines are raw strings, so \t is two
// characters in them and a real tab only in argv.
const ExecCase kExecCases[] = {
    {"DebianEmacsclient",
     R"(Exec=sh -c "if [ -n \\"\\$*\\" ]; then exec emacsclient --alternate-editor= --display=\\"\\$DISPLAY\\" \\"\\$@\\"; else exec emacsclient --alternate-editor= --create-frame; fi" sh %F)",
     R"(sh -c "if [ -n \\"\\$*\\" ]; then exec emacsclient --alternate-editor= --display=\\"\\$DISPLAY\\" \\"\\$@\\"; else exec emacsclient --alternate-editor= --create-frame; fi" sh)",
     {"sh", "-c",
      R"(if [ -n "$*" ]; then exec emacsclient --alternate-editor= --display="$DISPLAY" "$@"; else exec emacsclient --alternate-editor= --create-frame; fi)",
      "sh"}},
    {"SpaceEscapeInsideQuotes", R"(Exec=printf "a\sb")", R"(printf "a\sb")", {"printf", "a b"}},
    // The value level comes first, so an escaped space outside quotes still separates words.
    {"SpaceEscapeOutsideQuotes", R"(Exec=prog one\stwo)", R"(prog one\stwo)", {"prog", "one", "two"}},
    {"TabNewlineAndReturnEscapes", R"(Exec=prog "a\tb\nc\rd")", R"(prog "a\tb\nc\rd")", {"prog", "a\tb\nc\rd"}},
    {"FourBackslashesForOneInQuotes", R"(Exec=prog "C:\\\\dir")", R"(prog "C:\\\\dir")", {"prog", R"(C:\dir)"}},
    {"OtherBackslashesLeftToTheQuoting", R"(Exec=prog \$HOME "\`x\`")", R"(prog \$HOME "\`x\`")",
     {"prog", "$HOME", "`x`"}},
    {"TrailingBackslashStays", R"(Exec=prog x\)", R"(prog x\)", {"prog", R"(x\)"}},
};

TEST(LaunchExec, UndoesTheValueEscapesBeforeTheQuoting) {
  testing::FakePlatform fake;
  for (const auto& c : kExecCases) {
    SCOPED_TRACE(c.name);
    auto entry = parse_desktop_entry("e.desktop", "[Desktop Entry]\nName=E\n" + c.line + "\n", {});
    // A failed ASSERT ends the whole test, later cases included, because the next line
    // dereferences the result; a failed EXPECT lets the loop go on.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->exec, c.stored);
    auto cmd = prepare_command(entry->exec, false, std::nullopt, std::nullopt, fake.platform());
    ASSERT_TRUE(cmd);
    std::vector<std::string> argv{cmd->program};
    argv.insert(argv.end(), cmd->args.begin(), cmd->args.end());
    EXPECT_EQ(argv, c.argv);
  }
}

// The winner is alacritty although xterm is written first in the braces.
TEST(PrepareCommand, TheFirstTerminalOnThePathWins) {
  testing::FakePlatform fake;
  fake.programs = {"xterm", "alacritty"};
  auto cmd = prepare_command("htop -d 5", true, std::nullopt, std::nullopt, fake.platform());
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->program, "alacritty");
  fake.programs = {"xterm"};
  cmd = prepare_command("htop -d 5", true, std::nullopt, std::nullopt, fake.platform());
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->program, "xterm");
  fake.programs = {};
  // Without a terminal there is no command at all, rather than htop started without one.
  EXPECT_FALSE(prepare_command("htop", true, std::nullopt, std::nullopt, fake.platform()));
}

TEST(PrepareCommand, TheChildGetsTheTokenAndTheRestoreMarkerOnlyWhenGiven) {
  testing::FakePlatform fake;
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
  auto cmd = prepare_command("app", false, std::string("tok"), std::nullopt, fake.platform());
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->env, (Env{{"XDG_ACTIVATION_TOKEN", "tok"}, {"OVK_SESSION_RESTORE", std::nullopt}}));
  // An empty token counts as none, so its variable is listed without a value. The restore variable
  // then appears twice, and since vectors compare in order, the entry with "1" must follow the one
  // without a value.
  cmd = prepare_command("app", false, std::string(""), std::pair<std::string, std::string>{"OVK_SESSION_RESTORE", "1"},
                        fake.platform());
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->env, (Env{{"XDG_ACTIVATION_TOKEN", std::nullopt},
                           {"OVK_SESSION_RESTORE", std::nullopt},
                           {"OVK_SESSION_RESTORE", "1"}}));
}

TEST(LaunchApp, RecentsKeepEightNewestFirstAndRestoresLeaveThemAlone) {
  testing::FakePlatform fake;
  LauncherState state;
  for (int i = 0; i < 9; ++i) state.apps.push_back(AppEntry{"a" + std::to_string(i) + ".desktop", "A", "prog"});
  // Nine launches overflow the eight places: a8 to a1 remain and a0 drops out. Launching a5 again
  // moves it to the front without leaving a second copy.
  for (int i = 0; i < 9; ++i) launch_app(state, "a" + std::to_string(i) + ".desktop", std::nullopt, false, fake.platform());
  launch_app(state, "a5.desktop", std::nullopt, false, fake.platform());
  std::vector<std::string> expected{"a5.desktop", "a8.desktop", "a7.desktop", "a6.desktop",
                                    "a4.desktop", "a3.desktop", "a2.desktop", "a1.desktop"};
  EXPECT_EQ(state.recents, expected);
  auto revision = state.revision;
  // The fourth argument marks a restore: the process is spawned with the marker, but a0 does not
  // return to the recents and the revision stays put.
  launch_app(state, "a0.desktop", std::nullopt, true, fake.platform());
  EXPECT_EQ(state.recents, expected);
  EXPECT_EQ(state.revision, revision);
  // Nine first launches, one repeat and one restore.
  EXPECT_EQ(fake.spawned.size(), 11u);
  EXPECT_EQ(fake.spawned.back().env.back(), (std::pair<std::string, std::optional<std::string>>{"OVK_SESSION_RESTORE", "1"}));
}

// The drawer starts fully open with a query, so the test would notice if the failed lookup
// returned before the reset.
TEST(LaunchApp, AnUnknownIdStartsNothingButStillResetsTheDrawer) {
  testing::FakePlatform fake;
  LauncherState state;
  state.query = "fi";
  state.progress = 1.0f;
  state.settled_open = true;
  launch_app(state, "nothing.desktop", std::nullopt, false, fake.platform());
  EXPECT_TRUE(fake.spawned.empty());
  EXPECT_TRUE(state.query.empty());
  EXPECT_FALSE(state.is_shown());
}

}  // namespace
}  // namespace halvoris::launcher::app_grid
