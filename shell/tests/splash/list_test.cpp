// The launch-splash list: starts, tokens, windows and expiry, with the clock given by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "splash/list.hpp"

namespace halvoris::splash {
namespace {

using namespace std::chrono_literals;
using launcher::AppEntry;

// Drives SplashList through its whole life by hand: start splashes, apply one kind of event, then
// compare the ids that are left. The entries come from app and the list is read back through ids,
// so most expectations cover both which splashes survive and in what order. Time is passed in with
// each start and expiry as an offset from one base instant. That base lies 1000 hours past the
// clock's epoch, which leaves room for a case that steps back before the start.
const platform::Instant kT0 = platform::Instant{} + 1000h;

AppEntry app(std::string id, std::string exec, bool terminal = false) {
  AppEntry e;
  e.id = std::move(id);
  e.name = "Name of " + e.id;
  e.exec = std::move(exec);
  e.icon = "/icons/" + e.id + ".svg";
  e.terminal = terminal;
  return e;
}

std::vector<std::string> ids(const SplashList& list) {
  std::vector<std::string> out;
  for (const auto& s : list.entries()) out.push_back(s.desktop_id);
  return out;
}

TEST(SplashList, StartCopiesTheEntryAndReplacesTheSameApplication) {
  SplashList list;
  list.start(app("a.desktop", "a", true), 15, kT0);
  list.start(app("b.desktop", "b"), 15, kT0 + 1s);
  list.set_token("a.desktop", "tok-a");
  // The second start drops the old a.desktop splash together with its token and appends a new one,
  // so the order turns from a, b into b, a.
  list.start(app("a.desktop", "a", true), 30, kT0 + 2s);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"b.desktop", "a.desktop"}));
  const LaunchSplash* newest = list.newest();
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->name, "Name of a.desktop");
  EXPECT_EQ(newest->exec, "a");
  EXPECT_EQ(newest->icon, "/icons/a.desktop.svg");
  EXPECT_EQ(newest->token, std::nullopt);
  EXPECT_EQ(newest->started, kT0 + 2s);
  EXPECT_EQ(newest->timeout_secs, 30u);
  EXPECT_TRUE(newest->terminal);
}

TEST(SplashList, TokensAreStoredOnlyWhenNotEmptyAndRemoveOnlyTheirSplash) {
  SplashList list;
  list.start(app("a.desktop", "a"), 15, kT0);
  list.start(app("b.desktop", "b"), 15, kT0);
  list.set_token("a.desktop", "tok-a");
  // An empty token must not wipe the one already stored, and an id without a splash must not add
  // one.
  list.set_token("a.desktop", "");
  list.set_token("missing.desktop", "tok-m");
  EXPECT_EQ(list.entries()[0].token, "tok-a");
  EXPECT_EQ(list.entries()[1].token, std::nullopt);

  list.remove_by_token("unknown");
  EXPECT_EQ(list.size(), 2u);
  list.remove_by_token("");  // a splash without a token survives any token
  EXPECT_EQ(list.size(), 2u);
  list.remove_by_token("tok-a");
  EXPECT_EQ(ids(list), (std::vector<std::string>{"b.desktop"}));
}

TEST(SplashList, WindowsRemoveWhatTheyStandFor) {
  struct Case {
    const char* name;
    std::string desktop_id;
    std::optional<std::string> exec;
    bool terminal_emulator;
    std::vector<std::string> left;
  };
  // Splashes: app by id and exec, one with the same command under another id, two terminal launches.
  const Case cases[] = {
      {"ById", "app.desktop", std::nullopt, false, {"other.desktop", "vim.desktop", "htop.desktop"}},
      {"ByExec", "unrelated", "run-app", false, {"vim.desktop", "htop.desktop"}},
      {"EmptyExecMatchesByIdOnly", "vim.desktop", "", false, {"app.desktop", "other.desktop", "htop.desktop"}},
      {"TerminalEmulatorEndsTerminalLaunches", "foot.desktop", "foot", true, {"app.desktop", "other.desktop"}},
      {"UnresolvedAppIdMatchesExactly", "app", std::nullopt, false,
       {"app.desktop", "other.desktop", "vim.desktop", "htop.desktop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SplashList list;
    list.start(app("app.desktop", "run-app"), 15, kT0);
    list.start(app("other.desktop", "run-app"), 15, kT0);
    list.start(app("vim.desktop", "vim", true), 15, kT0);
    list.start(app("htop.desktop", "htop", true), 15, kT0);
    // ByExec, traced: no splash has the id "unrelated", but app.desktop and other.desktop both run
    // "run-app", so both go. ById passes no command, so other.desktop stays although it shares
    // that command.
    list.remove_for_window(c.desktop_id, c.exec ? std::optional<std::string_view>(*c.exec) : std::nullopt,
                           c.terminal_emulator);
    EXPECT_EQ(ids(list), c.left);
  }
}

TEST(SplashList, ExpiresAtItsTimeout) {
  constexpr auto kHuge = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    std::uint64_t timeout;
    platform::Clock::duration after;  // since the start; negative: a clock before the start
    bool kept;
  };
  // The limit is inclusive: 14.9 s of 15 s keeps the splash, exactly 15 s ends it, and a timeout
  // of 0 is reached with no time passed. Five seconds before the start counts as 0 s elapsed,
  // still short of 1 s. The last case, 2^63 seconds, is one more than a signed 64-bit count holds;
  // read as negative it would expire at once.
  const Case cases[] = {
      {"Before", 15, 14900ms, true},
      {"AtTimeout", 15, 15000ms, false},
      {"Later", 15, 60s, false},
      {"ZeroAtOnce", 0, 0s, false},
      {"ClockBeforeStartCountsAsNone", 1, -5s, true},
      {"HugeTimeoutNeverOverflows", kHuge, 100000h, true},
      {"Int64PlusOneSeconds", std::uint64_t{1} << 63, 1000h, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SplashList list;
    list.start(app("a.desktop", "a"), c.timeout, kT0);
    list.expire(kT0 + c.after);
    EXPECT_EQ(list.size(), c.kept ? 1u : 0u);
  }
}

TEST(SplashList, ExpiryKeepsTheOthersInOrder) {
  SplashList list;
  list.start(app("a.desktop", "a"), 30, kT0);
  list.start(app("b.desktop", "b"), 5, kT0);
  list.start(app("c.desktop", "c"), 30, kT0 + 1s);
  // At this instant a has run 10 s of 30, b 10 s of 5 and c 9 s of 30, so only the middle one
  // goes.
  list.expire(kT0 + 10s);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"a.desktop", "c.desktop"}));
}

}  // namespace
}  // namespace halvoris::splash
