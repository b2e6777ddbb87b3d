// The launcher's and the quick-settings panel's open and close machines: toggles, swipes, the end of a
// swipe, resets, and the speeds the per-turn poll moves them at.
#include <gtest/gtest.h>

#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using namespace std::chrono_literals;
using launcher::LauncherState;
using testing::ShellHarness;

// The fields a transition sets, as a test compares them.
struct Seen {
  std::optional<float> anim;  // target of the open animation
  float progress = 0;
  bool settled = false;
  std::uint8_t close_delay = 0;
  bool wipe = false;
  bool closing_wipe = false;
  // Tells only whether the query is non-empty; its text is not compared.
  bool query_kept = false;
  bool operator==(const Seen&) const = default;
};

// GoogleTest prints a failed comparison through this operator. The cast keeps close_delay, a
// one-byte integer, from being printed as a character.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{anim " << (s.anim ? std::to_string(*s.anim) : "none") << ", progress " << s.progress
            << ", settled " << s.settled << ", close_delay " << int(s.close_delay) << ", wipe " << s.wipe
            << ", closing_wipe " << s.closing_wipe << ", query kept " << s.query_kept << "}";
}

// Reads back what from() writes. Of the animation only the target is taken, so a case says nothing
// about its timing.
Seen seen(const LauncherState& l) {
  return Seen{l.open_anim ? std::optional(l.open_anim->target) : std::nullopt,
              l.progress,
              l.settled_open,
              l.close_delay,
              l.wipe_active,
              l.closing_wipe,
              !l.query.empty()};
}

// Builds the state directly instead of replaying messages, which lets a case start from
// combinations such as settled with zero progress.
LauncherState from(Seen s) {
  LauncherState l;
  if (s.anim) l.open_anim = animation::Anim{*s.anim, std::nullopt};
  l.progress = s.progress;
  l.settled_open = s.settled;
  l.close_delay = s.close_delay;
  l.wipe_active = s.wipe;
  l.closing_wipe = s.closing_wipe;
  // Stands for some typed text; seen() only checks that it is not empty.
  if (s.query_kept) l.query = "fi";
  return l;
}

struct MachineCase {
  const char* name;
  Seen before;
  std::function<void(LauncherState&)> act;
  Seen after;
};

class LauncherMachine : public ::testing::TestWithParam<MachineCase> {};

TEST_P(LauncherMachine, Transition) {
  auto l = from(GetParam().before);
  GetParam().act(l);
  EXPECT_EQ(seen(l), GetParam().after);
}

auto toggle = [](LauncherState& l) { l.toggle(); };
// Captures by copy because the returned lambda outlives this call's parameters.
auto wipe_done = [](bool committed, float p) { return [=](LauncherState& l) { l.finish_wipe(committed, p); }; };

// A toggle during an animation turns it round and keeps the progress. On a settled launcher it
// sets a delay of two turns and clears the query at once, while progress and settled stay as they
// were; another toggle during the delay sets it back to 2. A committed opening swipe takes over
// the reported progress, clamped so that 1.7 becomes 1. A closing swipe leaves progress at 1
// whatever it reports, and keeps the query if it is not committed.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherMachine,
    ::testing::Values(
        MachineCase{"ToggleClosedOpens", {}, toggle, {.anim = 1.0f}},
        MachineCase{"ToggleOpeningCloses", {.anim = 1.0f, .progress = 0.4f, .query_kept = true}, toggle,
                    {.anim = 0.0f, .progress = 0.4f}},
        MachineCase{"ToggleClosingReopens", {.anim = 0.0f, .progress = 0.5f}, toggle,
                    {.anim = 1.0f, .progress = 0.5f}},
        MachineCase{"ToggleSettledClosesAfterTwoTurns", {.progress = 1, .settled = true, .query_kept = true}, toggle,
                    {.progress = 1, .settled = true, .close_delay = 2}},
        MachineCase{"ToggleDuringTheDelayKeepsClosing", {.progress = 1, .settled = true, .close_delay = 1}, toggle,
                    {.progress = 1, .settled = true, .close_delay = 2}},
        MachineCase{"ToggleCancelsAPendingCloseOfAnInvisibleLauncher", {.close_delay = 1}, toggle, {}},
        MachineCase{"ToggleSettledAtZeroDoesNothing", {.settled = true}, toggle, {.settled = true}},
        MachineCase{"SwipeCommittedAnimatesOnFromItsProgress", {.progress = 0.4f, .wipe = true}, wipe_done(true, 0.4f),
                    {.anim = 1.0f, .progress = 0.4f}},
        MachineCase{"SwipeCommittedPastTheEndIsClamped", {.wipe = true}, wipe_done(true, 1.7f),
                    {.anim = 1.0f, .progress = 1.0f}},
        MachineCase{"SwipeNotCommittedCloses", {.progress = 0.3f, .wipe = true}, wipe_done(false, 0.3f),
                    {.anim = 0.0f, .progress = 0.3f}},
        MachineCase{"SwipeCommittedCancelsAPendingClose", {.close_delay = 2, .wipe = true}, wipe_done(true, 0.2f),
                    {.progress = 0.2f}},
        MachineCase{"SwipeCommittedWhileOpeningKeepsTheAnimation", {.anim = 1.0f, .wipe = true},
                    wipe_done(true, 0.6f), {.anim = 1.0f, .progress = 0.6f}},
        MachineCase{"ClosingSwipeCommittedCloses", {.progress = 1, .settled = true, .closing_wipe = true},
                    wipe_done(true, 0.9f), {.progress = 1, .settled = true, .close_delay = 2}},
        MachineCase{"ClosingSwipeNotCommittedKeepsItOpen",
                    {.progress = 1, .settled = true, .closing_wipe = true, .query_kept = true}, wipe_done(false, 0.1f),
                    {.progress = 1, .settled = true, .query_kept = true}},
        MachineCase{"ResetIsGoneAtOnce",
                    {.anim = 1.0f, .progress = 0.7f, .settled = true, .close_delay = 1, .wipe = true,
                     .closing_wipe = true, .query_kept = true},
                    [](LauncherState& l) { l.reset(); }, {}}),
    [](const auto& i) { return std::string(i.param.name); });

// Time moves only through the fake clock, so each step is exact: 0.1 s at 6 per second gives 0.6.
TEST(LauncherPoll, OpensAtSixPerSecondThenSettlesAndAsksForFocus) {
  ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340);
  h.turn(m::ToggleLauncher{});
  h.turn();  // the first tick only records the time
  EXPECT_EQ(s.launcher.progress, 0.0f);
  h.fake.advance(100ms);
  h.turn();
  EXPECT_NEAR(s.launcher.progress, 0.6f, 1e-4);
  EXPECT_FALSE(s.launcher.settled_open);
  h.fake.advance(100ms);
  h.turn();
  // The second step would reach 1.2 and is cut to exactly 1, hence the exact comparison here and
  // the tolerance above.
  EXPECT_EQ(s.launcher.progress, 1.0f);
  EXPECT_TRUE(s.launcher.settled_open);
  EXPECT_EQ(s.launcher.focus_requests, 30);
  EXPECT_EQ(s.launcher.settle_frames, 2);
  // The clock stands still from here on: the settle count goes down once per turn, not with time.
  h.turn();
  EXPECT_EQ(s.launcher.settle_frames, 1);
  EXPECT_TRUE(s.is_animating()) << "one more frame while the drawer hands over";
  h.turn();
  EXPECT_EQ(s.launcher.settle_frames, 0);
  EXPECT_FALSE(s.is_animating());
}

struct WipingCase {
  const char* name;
  float reported;
  float progress;
};

class LauncherWiping : public ::testing::TestWithParam<WipingCase> {};

TEST_P(LauncherWiping, ProgressIsClamped) {
  ShellHarness h;
  auto& s = h.start();
  // The start has to come before the report, as it is what makes the swipe active.
  h.turn({m::StartLauncherWipe{}, m::LauncherWiping{GetParam().reported}});
  EXPECT_TRUE(s.launcher.wipe_active);
  EXPECT_EQ(s.launcher.progress, GetParam().progress);
}

INSTANTIATE_TEST_SUITE_P(Table, LauncherWiping,
                         ::testing::Values(WipingCase{"Above", 1.7f, 1.0f}, WipingCase{"Below", -0.2f, 0.0f},
                                           WipingCase{"Inside", 0.35f, 0.35f}),
                         [](const auto& i) { return std::string(i.param.name); });

// The panel's opening is sent in a turn of its own, so it is already moving when the swipe
// arrives. Even a complete swipe, committed at the end, must then leave the launcher hidden.
TEST(LauncherWiping, IgnoredWhileTheQuickSettingsPanelMoves) {
  ShellHarness h;
  auto& s = h.start();
  h.turn(m::OpenQuickSettings{});
  h.turn({m::StartLauncherWipe{}, m::LauncherWiping{0.5f}, m::LauncherWipeDone{true, 0.5f}});
  EXPECT_FALSE(s.launcher.is_shown());
}

TEST(LauncherWiping, ASwipeOnTheOpenLauncherClosesItOnlyWhenCommitted) {
  for (bool committed : {false, true}) {
    ShellHarness h;
    auto& s = h.start();
    // Set by hand to skip the opening animation; a swipe that starts on a settled launcher is a
    // closing one.
    s.launcher.settled_open = true;
    s.launcher.progress = 1.0f;
    h.turn({m::StartLauncherWipe{}, m::LauncherWiping{0.2f}});
    EXPECT_EQ(s.launcher.progress, 1.0f) << "reports of a closing swipe are ignored";
    h.turn(m::LauncherWipeDone{committed, 0.2f});
    EXPECT_EQ(s.launcher.close_delay, committed ? 2 : 0) << committed;
    // Holds for the committed swipe too: the delay has only been set, and the launcher counts as
    // open until it runs out.
    EXPECT_TRUE(s.launcher.settled_open);
  }
}

// No application has this id, so the reset cannot depend on a successful start. Unlike a toggle,
// it uses no delay: the overlay is gone after the same turn.
TEST(LauncherLaunch, ClosesAtOnceWithAnEmptyQuery) {
  ShellHarness h;
  auto& s = h.start();
  s.launcher.settled_open = true;
  s.launcher.progress = 1.0f;
  h.turn(m::LauncherQueryChanged{"ter"});
  h.turn(m::LaunchWithToken{"none.desktop", ""});
  EXPECT_FALSE(s.launcher.is_shown());
  EXPECT_TRUE(s.launcher.query.empty());
  EXPECT_TRUE(s.overlays().empty());
}

// The quick-settings panel: 6 per second opening, 3 closing, and the ends of a pull.
struct PanelCase {
  const char* name;
  std::function<void(ShellHarness&)> act;
  // Time between the end of act and the turn that is measured.
  std::chrono::milliseconds later;
  float progress;
  // Target of the animation still running after that turn, or empty once the panel has arrived.
  std::optional<float> animation;
};

class PanelMachine : public ::testing::TestWithParam<PanelCase> {};

// The panel's time counts from the turn that handled the message, so one further turn shows the
// full distance; the launcher above needs an extra turn to record its start.
TEST_P(PanelMachine, MovesAtItsSpeed) {
  ShellHarness h;
  auto& s = h.start();
  GetParam().act(h);
  h.fake.advance(GetParam().later);
  h.turn();
  EXPECT_NEAR(s.quick_settings.progress, GetParam().progress, 1e-4);
  EXPECT_EQ(s.quick_settings.animation, GetParam().animation);
}

// Expected values are start plus or minus speed times time. A second open after 50 ms finds the
// panel at 0.3 and closes it at 3 per second, so 50 ms later it is at 0.15. The reversal climbs
// from 0.8 by 6 × 0.02 to 0.92. A refused pull at 0.3 needs 0.1 s to reach zero.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelMachine,
    ::testing::Values(
        PanelCase{"OpensAtSixPerSecond", [](auto& h) { h.turn(m::OpenQuickSettings{}); }, 100ms, 0.6f, 1.0f},
        PanelCase{"OpenInAboutAFifthOfASecond", [](auto& h) { h.turn(m::OpenQuickSettings{}); }, 170ms, 1.0f,
                  std::nullopt},
        PanelCase{"ClosesAtThreePerSecond",
                  [](auto& h) {
                    // Opens the panel fully, and the empty turn lets that animation end. The open
                    // message then meets an open panel and closes it: 1 − 3 × 0.1 = 0.7.
                    h.turn(m::WipeDone{true, 1.0f});
                    h.turn();
                    h.turn(m::OpenQuickSettings{});
                  },
                  100ms, 0.7f, 0.0f},
        PanelCase{"CommittedPastTheEndOpensOnTheNextStep", [](auto& h) { h.turn(m::WipeDone{true, 1.4f}); }, 0ms,
                  1.0f, std::nullopt},
        PanelCase{"NotCommittedClosesInATenthOfASecond", [](auto& h) { h.turn(m::WipeDone{false, 0.3f}); }, 100ms,
                  0.0f, std::nullopt},
        PanelCase{"SecondOpenWhileOpeningCloses",
                  [](auto& h) {
                    h.turn(m::OpenQuickSettings{});
                    h.fake.advance(50ms);
                    h.turn();
                    h.turn(m::OpenQuickSettings{});
                  },
                  50ms, 0.15f, 0.0f},
        PanelCase{"OpenWhileClosingReverses",
                  [](auto& h) {
                    h.turn(m::Wiping{0.8f});
                    // Called directly and with the clock standing still, so the panel loses no
                    // height before the next message reverses it.
                    h.shell->quick_settings.close(h.shell->now());
                    h.turn(m::OpenQuickSettings{});
                  },
                  20ms, 0.92f, 1.0f}),
    [](const auto& i) { return std::string(i.param.name); });

// A new stamp here would throw away the time already run since the last step, and the panel would
// hesitate.
TEST(PanelMachine, CommittedWhileOpeningKeepsTheAnimationAndItsStamp) {
  ShellHarness h;
  auto& s = h.start();
  h.turn(m::OpenQuickSettings{});
  const auto stamp = s.quick_settings.animation_stamp;
  // Moves the clock away from the stamp; otherwise a fresh stamp would equal the old one and go
  // unnoticed.
  h.fake.advance(10ms);
  // Called without a turn, since a poll could move the stamp itself.
  s.quick_settings.finish_wipe(true, 0.5f, s.now());
  EXPECT_EQ(s.quick_settings.animation_stamp, stamp);
  EXPECT_EQ(s.quick_settings.animation, 1.0f);
  EXPECT_FALSE(s.quick_settings.open_requested);
}

}  // namespace
}  // namespace halvoris
