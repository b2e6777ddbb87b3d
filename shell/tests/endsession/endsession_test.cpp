/*
 * Checks how a session ends while applications are still open: which of them are listed, which ids
 * are asked to close, and when the chosen power action goes ahead. The helpers and the state are
 * tried first with plain values; then scripted events drive a fresh EndSessionFlow per case. Each
 * event carries the applications running at that moment, and the returned Outcome tells the caller
 * what comes next: a dialog, close requests with a timer, or the finish. The state goes from
 * Confirm to Closing and, on a timeout, to Stuck, while a generation number ties a timeout to the
 * close request that started it.
 */
#include "endsession.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace halvoris::endsession {
namespace {

using State = EndSessionState;

// Fields not set here keep the defaults of AppEntry. An omitted icon is nullopt, which is what
// kOpenB expects in the listed application.
AppEntry entry(std::string id, std::string name, std::optional<std::string> icon = {}) {
  AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.icon = std::move(icon);
  return e;
}

// Neither the shell nor x.desktop has an entry here; the cases for unknown applications and for
// ids dropped from the restore list depend on that.
const std::vector<AppEntry> kApps = {entry("a.desktop", "Alpha", "/icons/a.png"), entry("b.desktop", "Beta")};

// The desktop id comes first, then the app ids recorded for it. The shell is recognised by app id,
// so this one has to match kShellAppId.
const RunningApp kShell{"halvoris.desktop", {"halvoris"}};
const RunningApp kA{"a.desktop", {"org.a"}};
// Two app ids under one desktop id, so a single listed application leads to two close requests.
const RunningApp kB{"b.desktop", {"b", "b2"}};
const RunningApp kX{"x.desktop", {}};  // no entry, no app id recorded yet

const OpenApp kOpenA{"a.desktop", "Alpha", "/icons/a.png"};
const OpenApp kOpenB{"b.desktop", "Beta", std::nullopt};
// With no entry to take a name from, the desktop id doubles as the name and the icon stays empty.
const OpenApp kOpenX{"x.desktop", "x.desktop", std::nullopt};

// The label becomes part of the gtest name, so it has to be unique in its table and hold just
// letters, digits and underscores.
struct CollectCase {
  const char* label;
  std::vector<RunningApp> running;
  std::vector<OpenApp> expected;
};

class CollectTest : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectTest, ListsWhatIsOpen) {
  EXPECT_EQ(collect_open_apps(GetParam().running, kApps, kShellAppId), GetParam().expected);
}

// The result follows the running list, not kApps: B, shell, A gives B, A. In the last row
// a.desktop also carries the app id "halvoris", so it counts as the shell and B alone is left.
INSTANTIATE_TEST_SUITE_P(
    EndSession, CollectTest,
    ::testing::Values(CollectCase{"nothing_running", {}, {}}, CollectCase{"only_the_shell", {kShell}, {}},
                      CollectCase{"running_order_kept", {kB, kShell, kA}, {kOpenB, kOpenA}},
                      CollectCase{"unknown_id_under_its_desktop_id", {kX}, {kOpenX}},
                      CollectCase{"shell_app_id_under_another_desktop_id",
                                  {RunningApp{"a.desktop", {"org.a", "halvoris"}}, kB},
                                  {kOpenB}}),
    [](const auto& info) { return std::string(info.param.label); });

// The ids come out in the order of the listed applications, not of the running ones. B gives its
// two ids, X has an empty id list and so gives x.desktop, A gives org.a, and gone.desktop, which
// is not running at all, is still asked under its desktop id.
TEST(EndSession, AppIdsToCloseFlattenRecordedIdsOrFallBackToTheDesktopId) {
  const std::vector<RunningApp> running = {kA, kB, kX};
  const std::vector<OpenApp> listed = {kOpenB, kOpenX, kOpenA, OpenApp{"gone.desktop", "gone", {}}};
  EXPECT_EQ(app_ids_to_close(listed, running),
            (std::vector<std::string>{"b", "b2", "x.desktop", "org.a", "gone.desktop"}));
}

// The two results are independent: each transition starts from `before`, not from the state the
// other one left.
struct StateCase {
  const char* label;
  State before;
  State after_start_closing;
  State after_mark_stuck;  // with {kOpenB}
  std::vector<std::string> to_restore;
};

class StateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateTest, Transitions) {
  const auto& c = GetParam();
  State s = c.before;
  s.start_closing();
  EXPECT_EQ(s, c.after_start_closing);
  // Start again from the initial state, or mark_stuck would be tried on what start_closing made of
  // it.
  s = c.before;
  s.mark_stuck({kOpenB});
  EXPECT_EQ(s, c.after_mark_stuck);
  // The restore list is read from the untouched state and holds desktop ids, limited to those with
  // an entry in kApps.
  EXPECT_EQ(apps_to_restore(c.before, kApps), c.to_restore);
}

// X sits in the middle on purpose of the restore rows: dropping it has to leave A and B in their
// order.
const std::vector<OpenApp> kListed = {kOpenA, kOpenX, kOpenB};

// start_closing acts on Confirm and leaves the other states as they are. mark_stuck keeps the list
// and action when it comes from Closing; from the other states here it ends in idle. In the Stuck
// row just X is still open, yet the restore list is A and B, because it is taken from the whole
// list and not from the stuck part.
INSTANTIATE_TEST_SUITE_P(
    EndSession, StateTest,
    ::testing::Values(
        StateCase{"idle", State{}, State{}, State{}, {}},
        StateCase{"confirm", State{State::Confirm{kListed, PowerAction::Reboot}},
                  State{State::Closing{kListed, PowerAction::Reboot}}, State{}, {"a.desktop", "b.desktop"}},
        StateCase{"closing_stays", State{State::Closing{kListed, PowerAction::LogOut}},
                  State{State::Closing{kListed, PowerAction::LogOut}},
                  State{State::Stuck{kListed, {kOpenB}, PowerAction::LogOut}}, {"a.desktop", "b.desktop"}},
        StateCase{"stuck_stays_and_restores_the_whole_list",
                  State{State::Stuck{kListed, {kOpenX}, PowerAction::PowerOff}},
                  State{State::Stuck{kListed, {kOpenX}, PowerAction::PowerOff}}, State{},
                  {"a.desktop", "b.desktop"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The new question drops both the old list and the old action, even from Stuck; nothing of the
// earlier attempt is merged in.
TEST(EndSession, ConfirmReplacesWhateverWasThere) {
  State s{State::Stuck{kListed, {kOpenX}, PowerAction::PowerOff}};
  s.confirm(PowerAction::LogOut, {kOpenA});
  EXPECT_EQ(s, (State{State::Confirm{{kOpenA}, PowerAction::LogOut}}));
  s.reset();
  EXPECT_TRUE(s.is_idle());
}

// The flow driven by a script of messages, each seen with the applications running at that moment.
struct Event {
  enum Kind { Choose, Cancel, CloseAnyway, CloseFirst, Timeout, CheckClosed } kind;
  std::vector<RunningApp> running;
  Outcome expected;
  // Read for Choose alone. Timeout rows still spell it out, because the generation comes after it
  // in the positional initialiser.
  PowerAction action = PowerAction::LogOut;
  // Read for Timeout alone: the number of the timer that fires, which may be an outdated one.
  std::uint32_t generation = 0;
};

// The final generation counts the steps that make older timers stale. In these scripts
// close_first, cancel and finishing add one each; opening the dialog and becoming stuck add
// nothing.
struct FlowCase {
  const char* label;
  std::vector<Event> events;
  State final_state;
  std::uint32_t final_generation;
};

class FlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowTest, FollowsTheScript) {
  EndSessionFlow flow;
  std::size_t n = 0;
  for (const auto& ev : GetParam().events) {
    // Built anew for each event, since the set of running applications changes between events
    // while the entries and the shell's app id stay fixed.
    World world{ev.running, kApps, kShellAppId};
    Outcome got;
    switch (ev.kind) {
      case Event::Choose: got = flow.choose(ev.action, world); break;
      case Event::Cancel: got = flow.cancel(); break;
      case Event::CloseAnyway: got = flow.close_anyway(world); break;
      case Event::CloseFirst: got = flow.close_first(world); break;
      case Event::Timeout: got = flow.timeout(ev.generation, world); break;
      case Event::CheckClosed: got = flow.check_closed(world); break;
    }
    // EXPECT and not ASSERT, so the rest of the script still runs after a mismatch; the event
    // number tells which step went wrong first.
    EXPECT_EQ(got, ev.expected) << "event " << n;
    ++n;
  }
  EXPECT_EQ(flow.state(), GetParam().final_state);
  EXPECT_EQ(flow.generation(), GetParam().final_generation);
}

// Members not named keep their defaults, and whole outcomes are compared. An unexpected close id,
// timer or finish beside the dialog therefore fails the case too.
Outcome dialog() { return Outcome{.dialog_opened = true}; }
// The ids are app ids to send close requests to; `g` is the generation the timer has to hand back
// to timeout().
Outcome closing(std::vector<std::string> ids, std::uint32_t g) { return Outcome{.close_ids = std::move(ids), .timer = g}; }
// The ids here are desktop ids to bring back at the next login, not app ids to close.
Outcome finished(PowerAction a, std::vector<std::string> ids) { return Outcome{.finish = Finish{a, std::move(ids)}}; }

// The same two applications in both forms: desktop ids for the restore list, and app ids for the
// close requests, where B counts twice.
const std::vector<std::string> kAB = {"a.desktop", "b.desktop"};
const std::vector<std::string> kCloseAB = {"org.a", "b", "b2"};

// In cancelled_timer_is_stale the first close_first starts timer 1, the cancel moves the
// generation to 2 and the second close_first to 3, so a timeout with 1 changes nothing; with 3 the
// flow becomes stuck. In apps_gone_before_close_first one call both asks and finishes: nothing is
// running, so the id falls back to a.desktop, timer 1 is reported, and finishing moves the
// generation to 2, which leaves that timer stale. Once stuck, the last window closing does not
// finish the flow; close_anyway does, and x.desktop is missing from its ids for want of an entry.
INSTANTIATE_TEST_SUITE_P(
    EndSession, FlowTest,
    ::testing::Values(
        FlowCase{"only_the_shell_open_finishes_at_once",
                 {{Event::Choose, {kShell}, finished(PowerAction::LogOut, {})}},
                 State{},
                 1},
        FlowCase{"open_apps_ask_first",
                 {{Event::Choose, {kShell, kA, kB}, dialog(), PowerAction::Reboot}},
                 State{State::Confirm{{kOpenA, kOpenB}, PowerAction::Reboot}},
                 0},
        FlowCase{"suspend_and_lock_are_not_this_flow",
                 {{Event::Choose, {kA}, {}, PowerAction::Suspend}, {Event::Choose, {kA}, {}, PowerAction::Lock}},
                 State{},
                 0},
        FlowCase{"a_second_choice_replaces_the_first",
                 {{Event::Choose, {kA}, dialog()}, {Event::Choose, {kB}, dialog(), PowerAction::PowerOff}},
                 State{State::Confirm{{kOpenB}, PowerAction::PowerOff}},
                 0},
        FlowCase{"close_first_asks_every_app_id_and_starts_the_timer",
                 {{Event::Choose, {kA, kB}, dialog(), PowerAction::PowerOff},
                  {Event::CloseFirst, {kA, kB}, closing(kCloseAB, 1)}},
                 State{State::Closing{{kOpenA, kOpenB}, PowerAction::PowerOff}},
                 1},
        FlowCase{"last_window_closing_finishes",
                 {{Event::Choose, {kA, kB}, dialog(), PowerAction::PowerOff},
                  {Event::CloseFirst, {kA, kB}, closing(kCloseAB, 1)},
                  {Event::CheckClosed, {kShell, kB}, {}},
                  {Event::CheckClosed, {kShell}, finished(PowerAction::PowerOff, kAB)}},
                 State{},
                 2},
        FlowCase{"apps_gone_before_close_first_finish_at_once",
                 {{Event::Choose, {kA}, dialog()},
                  {Event::CloseFirst, {}, Outcome{.close_ids = {"a.desktop"}, .timer = 1,
                                                  .finish = Finish{PowerAction::LogOut, {"a.desktop"}}}}},
                 State{},
                 2},
        FlowCase{"timeout_with_apps_open_is_stuck",
                 {{Event::Choose, {kA, kB}, dialog()},
                  {Event::CloseFirst, {kA, kB}, closing(kCloseAB, 1)},
                  {Event::Timeout, {kB}, {}, PowerAction::LogOut, 1}},
                 State{State::Stuck{{kOpenA, kOpenB}, {kOpenB}, PowerAction::LogOut}},
                 1},
        FlowCase{"timeout_after_everything_closed_finishes",
                 {{Event::Choose, {kA}, dialog(), PowerAction::Reboot},
                  {Event::CloseFirst, {kA}, closing({"org.a"}, 1)},
                  {Event::Timeout, {}, finished(PowerAction::Reboot, {"a.desktop"}), PowerAction::LogOut, 1}},
                 State{},
                 2},
        FlowCase{"cancelled_timer_is_stale",
                 {{Event::Choose, {kA}, dialog()},
                  {Event::CloseFirst, {kA}, closing({"org.a"}, 1)},
                  {Event::Cancel, {kA}, {}},
                  {Event::Choose, {kA}, dialog()},
                  {Event::CloseFirst, {kA}, closing({"org.a"}, 3)},
                  {Event::Timeout, {kA}, {}, PowerAction::LogOut, 1}},
                 State{State::Closing{{kOpenA}, PowerAction::LogOut}},
                 3},
        FlowCase{"only_the_newest_timer_leads_to_stuck",
                 {{Event::Choose, {kA}, dialog()},
                  {Event::CloseFirst, {kA}, closing({"org.a"}, 1)},
                  {Event::Cancel, {kA}, {}},
                  {Event::Choose, {kA}, dialog()},
                  {Event::CloseFirst, {kA}, closing({"org.a"}, 3)},
                  {Event::Timeout, {kA}, {}, PowerAction::LogOut, 3}},
                 State{State::Stuck{{kOpenA}, {kOpenA}, PowerAction::LogOut}},
                 3},
        // A repeated close-first keeps the log-out under way: the requests go out again and only the
        // newest timer counts.
        FlowCase{"second_close_first_keeps_closing",
                 {{Event::Choose, {kA, kB}, dialog()},
                  {Event::CloseFirst, {kA, kB}, closing(kCloseAB, 1)},
                  {Event::CloseFirst, {kA, kB}, closing(kCloseAB, 2)},
                  {Event::Timeout, {kA}, {}, PowerAction::LogOut, 1}},
                 State{State::Closing{{kOpenA, kOpenB}, PowerAction::LogOut}},
                 2},
        FlowCase{"second_close_first_then_its_timer",
                 {{Event::Choose, {kA, kB}, dialog()},
                  {Event::CloseFirst, {kA, kB}, closing(kCloseAB, 1)},
                  {Event::CloseFirst, {kA, kB}, closing(kCloseAB, 2)},
                  {Event::Timeout, {kA}, {}, PowerAction::LogOut, 2}},
                 State{State::Stuck{{kOpenA, kOpenB}, {kOpenA}, PowerAction::LogOut}},
                 2},
        FlowCase{"close_first_in_idle_closes_nothing",
                 {{Event::CloseFirst, {kA}, closing({}, 1)}, {Event::Timeout, {kA}, {}, PowerAction::LogOut, 1}},
                 State{},
                 1},
        FlowCase{"stuck_is_not_finished_by_the_last_close",
                 {{Event::Choose, {kA}, dialog()},
                  {Event::CloseFirst, {kA}, closing({"org.a"}, 1)},
                  {Event::Timeout, {kA}, {}, PowerAction::LogOut, 1},
                  {Event::CheckClosed, {}, {}}},
                 State{State::Stuck{{kOpenA}, {kOpenA}, PowerAction::LogOut}},
                 1},
        FlowCase{"force_from_stuck_keeps_every_known_app",
                 {{Event::Choose, {kA, kX, kB}, dialog(), PowerAction::Reboot},
                  {Event::CloseFirst, {kA, kX, kB}, closing({"org.a", "x.desktop", "b", "b2"}, 1)},
                  {Event::Timeout, {kX}, {}, PowerAction::LogOut, 1},
                  {Event::CloseAnyway, {kX}, finished(PowerAction::Reboot, kAB)}},
                 State{},
                 2},
        FlowCase{"close_anyway_from_confirm",
                 {{Event::Choose, {kA, kX}, dialog(), PowerAction::PowerOff},
                  {Event::CloseAnyway, {kA, kX}, finished(PowerAction::PowerOff, {"a.desktop"})}},
                 State{},
                 1},
        FlowCase{"close_anyway_in_idle_does_nothing", {{Event::CloseAnyway, {kA}, {}}}, State{}, 0},
        FlowCase{"cancel_from_confirm",
                 {{Event::Choose, {kA}, dialog()}, {Event::Cancel, {kA}, {}}},
                 State{},
                 1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace halvoris::endsession
