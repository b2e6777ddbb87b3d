// The loop turn through the harness with the clock moved between turns: animations, pans, drags, edge
// flips, splashes, launches with their tokens, windows and the session restore.
#include <gtest/gtest.h>

#include <limits>

#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using namespace std::chrono_literals;
using testing::ShellHarness;

launcher::AppEntry app(std::string id, std::string name, std::string exec) {
  launcher::AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = std::move(exec);
  return e;
}

// Three pages in mobile mode with one app each, a0.desktop to a2.desktop, at cell 0,0. The pan
// cases need a page on either side of the middle one, and the drag cases pick up a0.desktop from
// page 0.
config::ShellConfig three_pages() {
  config::ShellConfig c;
  c.display.mode = config::DisplayMode::Mobile;
  for (int i = 0; i < 3; ++i) {
    config::Page p;
    p.items.push_back(config::GridItem::app("a" + std::to_string(i) + ".desktop", {0, 0}));
    c.mobile.pages.push_back(p);
  }
  return c;
}

// Opening runs at six per second: 100 ms give 0.6, and 170 ms are past the full 166.7 ms, so
// progress is limited to exactly 1. Closing runs at three per second: 300 ms leave 0.1 and 340 ms
// leave 0.
TEST(Turn, QuickSettingsOpenInASixthAndCloseInAThirdOfASecond) {
  ShellHarness h;
  auto& s = h.start();
  h.turn(m::OpenQuickSettings{});
  h.fake.advance(100ms);
  h.turn();
  EXPECT_NEAR(s.quick_settings.progress, 0.6f, 1e-4);
  h.fake.advance(70ms);
  h.turn();
  EXPECT_EQ(s.quick_settings.progress, 1.0f);
  EXPECT_FALSE(s.quick_settings.animation);
  EXPECT_FALSE(s.quick_settings.open_requested);
  // The same message closes a panel that is open.
  h.turn(m::OpenQuickSettings{});
  h.fake.advance(300ms);
  h.turn();
  EXPECT_NEAR(s.quick_settings.progress, 0.1f, 1e-4);
  h.fake.advance(40ms);
  h.turn();
  EXPECT_EQ(s.quick_settings.progress, 0.0f);
  EXPECT_FALSE(s.is_animating());
}

// The dock has to be set to hide, or it would ignore both messages. Showing is done within 170 ms.
// Hiding first waits 400 ms, checked at 399 and at 400, and then moves at four per second: 200 ms
// leave 0.2 and 260 ms leave 0.
TEST(Turn, TheDockShowsInASixthAndHidesAfterItsDeadlineInAQuarter) {
  config::ShellConfig c;
  c.dock.always_visible = false;
  ShellHarness h(c);
  auto& s = h.start();
  h.turn(m::RevealDock{});
  h.turn();  // no last tick yet
  h.fake.advance(170ms);
  h.turn();
  EXPECT_EQ(s.dock.progress, 1.0f);
  h.turn(m::HideDock{});
  h.fake.advance(399ms);
  h.turn();
  EXPECT_EQ(s.dock.progress, 1.0f);
  EXPECT_TRUE(s.is_animating());  // a pending deadline keeps the frames coming
  h.fake.advance(1ms);
  h.turn();  // the deadline starts the hide, without a last tick
  h.fake.advance(200ms);
  h.turn();
  EXPECT_NEAR(s.dock.progress, 0.2f, 1e-4);
  h.fake.advance(60ms);
  h.turn();
  EXPECT_EQ(s.dock.progress, 0.0f);
  EXPECT_FALSE(s.is_animating());
}

// Neither an animation nor a hide deadline may be left behind, because a pending deadline counts
// as animating and would keep the frames coming for a dock that does not move.
TEST(Turn, AnAlwaysVisibleDockIgnoresRevealAndHide) {
  ShellHarness h;
  auto& s = h.start();
  h.turn({m::RevealDock{}, m::HideDock{}});
  EXPECT_FALSE(s.dock.anim);
  EXPECT_FALSE(s.dock.hide_deadline);
}

// A full-width pan on a page 400 wide would move it by 400 × 1.0 × 0.5, the default threshold,
// which is 200. The first page has no page before it, so a third of that is left, 66.67.
TEST(Pan, OverTheFirstPageTheRubberBandGivesAThirdOfTheOvershoot) {
  ShellHarness h(three_pages());
  auto& s = h.start();
  h.resize(400, 800);
  s.horizontal_pan(1.0f);
  EXPECT_NEAR(s.page_offset, 66.67f, 0.01f);
  EXPECT_TRUE(s.panning);
  EXPECT_EQ(s.pan_start_frames, 3);
}

TEST(Pan, UpdatesCloserThan15msAreDropped) {
  ShellHarness h(three_pages());
  auto& s = h.start();
  h.resize(400, 800);
  // The middle page has a neighbour on both sides, so the offsets come without the rubber band:
  // 400 × 0.1 × 0.5 is 20, and 0.2 gives 40.
  s.current_page = 1;
  s.horizontal_pan(0.1f);
  EXPECT_NEAR(s.page_offset, 20.0f, 1e-4);
  h.fake.advance(10ms);
  s.horizontal_pan(0.2f);
  EXPECT_NEAR(s.page_offset, 20.0f, 1e-4);
  // After 10 ms the update was held back; now exactly 15 ms have passed since the one shown, and
  // that is enough.
  h.fake.advance(5ms);
  s.horizontal_pan(0.2f);
  EXPECT_NEAR(s.page_offset, 40.0f, 1e-4);
  // The release starts the 180 ms settle back to rest.
  s.horizontal_pan(0.0f);
  // The value 0 is a release, and it takes effect although it comes at the same instant as the
  // update before it: the throttle does not hold it back.
  ASSERT_TRUE(s.settle.active());
  h.fake.advance(90ms);
  h.turn();
  // Half of the time is gone and an eighth of the way is left, (1 − 0.5)³, so the page moves fast
  // at first and slowly at the end.
  EXPECT_NEAR(s.page_offset, 40.0f * 0.125f, 1e-3);
  h.fake.advance(90ms);
  auto handled = h.turn();
  EXPECT_EQ(s.page_offset, 0.0f);
  EXPECT_FALSE(s.panning);
  EXPECT_TRUE(std::any_of(handled.begin(), handled.end(),
                          [](const Message& x) { return std::holds_alternative<m::RedrawMain>(x); }));
}

// An update the throttle holds back still lands: once 15 ms have passed since the last one shown (the
// loop wakes for it, though the finger sends nothing more), or as the place the release settles from.
TEST(Pan, TheLastUpdateHeldBackLandsWhenTheThrottlePasses) {
  ShellHarness h(three_pages());
  auto& s = h.start();
  h.resize(400, 800);
  s.current_page = 1;
  s.horizontal_pan(0.1f);
  EXPECT_FALSE(s.next_deadline()) << "nothing is held back yet";
  h.fake.advance(5ms);
  s.horizontal_pan(0.2f);
  s.horizontal_pan(0.3f);
  EXPECT_NEAR(s.page_offset, 20.0f, 1e-4);
  ASSERT_TRUE(s.next_deadline());
  // The deadline is counted from the last pan shown, so the two held back at 5 ms do not push it
  // out.
  EXPECT_EQ(*s.next_deadline(), *s.last_pan + 15ms) << "the loop wakes when the throttle passes";
  h.fake.advance(9ms);
  h.turn();
  EXPECT_NEAR(s.page_offset, 20.0f, 1e-4) << "still inside the throttle";
  h.fake.advance(1ms);
  h.turn();
  EXPECT_NEAR(s.page_offset, 60.0f, 1e-4) << "the newest update held back, not the first";
  EXPECT_FALSE(s.next_deadline());

  // Held back again, then let go at once: the settle starts from where the finger was.
  s.horizontal_pan(0.4f);
  // The 0.4 is held back because the landing of 0.3 has just restarted the throttle. The release
  // takes it as the starting point, 400 × 0.4 × 0.5 = 80, and no deadline remains.
  s.horizontal_pan(0.0f);
  ASSERT_TRUE(s.settle.active());
  EXPECT_NEAR(s.settle.from, 80.0f, 1e-4);
  EXPECT_FALSE(s.next_deadline());
}

// The threshold the settings give, as a pan and the toolkit's gestures take it: limited to 0.1 to 0.9,
// and the default 0.5 for a value that is not a finite number (the file may say nan or inf). A pan by
// a quarter of the width on the middle page of three, 400 px wide, then moves by 400 × 0.25 × that.
struct ThresholdCase {
  const char* name;
  float setting;
  float used;
};

class PanThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(PanThreshold, ANumberOutOfRangeIsLimitedAndNoNumberIsTheDefault) {
  auto settings = three_pages();
  settings.shell.swipe_threshold = GetParam().setting;
  ShellHarness h(settings);
  auto& s = h.start();
  h.resize(400, 800);
  s.current_page = 1;
  // Limiting alone would not catch a NaN, which compares false with both bounds, so values that
  // are not finite are a case of their own. Infinity therefore gives 0.5 and not the upper limit
  // 0.9.
  EXPECT_EQ(s.swipe_threshold(), GetParam().used);
  s.horizontal_pan(0.25f);
  EXPECT_NEAR(s.page_offset, 100.0f * GetParam().used, 1e-3);
  // The release settles the page back to rest.
  s.horizontal_pan(0.0f);
  h.fake.advance(200ms);
  h.turn();
  EXPECT_EQ(s.page_offset, 0.0f);
  EXPECT_FALSE(s.settle.active());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanThreshold,
    ::testing::Values(ThresholdCase{"InRange", 0.3f, 0.3f}, ThresholdCase{"BelowTheRange", 0.05f, 0.1f},
                      ThresholdCase{"AboveTheRange", 2.0f, 0.9f},
                      ThresholdCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0.5f},
                      ThresholdCase{"Infinity", std::numeric_limits<float>::infinity(), 0.5f},
                      ThresholdCase{"MinusInfinity", -std::numeric_limits<float>::infinity(), 0.5f}),
    [](const auto& i) { return std::string(i.param.name); });

struct DragStartCase {
  const char* name;
  float scale;
  float distance;
  bool drag;
};

class DragStart : public ::testing::TestWithParam<DragStartCase> {};

TEST_P(DragStart, BecomesADragPastSixteenTimesTheScale) {
  ShellHarness h(three_pages());
  auto& s = h.start();
  h.resize(800, 1600, GetParam().scale);
  // The edit menu is opened first so that the start of the drag has something to close; while the
  // finger stays within the limit, the menu must remain.
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Page{0, 0}}, "a0.desktop"});
  h.turn(m::StartDrag{m::ItemSource{m::ItemSource::Page{0, 0}}, "a0.desktop"});
  // The first motion after StartDrag sets the point from which the second one is measured. The
  // limit is 16 × the scale: at scale 1, 15 is not yet a drag and 17 is; at scale 2, 31 and 33 do
  // the same around 32.
  s.drag_motion(400, 400);
  s.drag_motion(400 + GetParam().distance, 400);
  EXPECT_EQ(s.dragging, GetParam().drag);
  EXPECT_EQ(s.edit_target.has_value(), !GetParam().drag);
}

INSTANTIATE_TEST_SUITE_P(Table, DragStart,
                         ::testing::Values(DragStartCase{"Scale1At15", 1.0f, 15, false},
                                           DragStartCase{"Scale1At17", 1.0f, 17, true},
                                           DragStartCase{"Scale2At31", 2.0f, 31, false},
                                           DragStartCase{"Scale2At33", 2.0f, 33, true}),
                         [](const auto& i) { return std::string(i.param.name); });

struct FlipCase {
  const char* name;
  std::size_t page;
  bool right;
  bool empty_page;
  std::size_t expect_page;
  std::size_t expect_pages;
};

class EdgeFlip : public ::testing::TestWithParam<FlipCase> {};

TEST_P(EdgeFlip, AHoldOfHalfASecondFlipsOnce) {
  auto cfg = three_pages();
  if (GetParam().empty_page) cfg.mobile.pages[GetParam().page].items.clear();
  ShellHarness h(cfg);
  auto& s = h.start();
  h.resize(400, 800);
  s.current_page = GetParam().page;
  h.turn(m::StartDrag{m::ItemSource{m::ItemSource::Page{0, 0}}, "a0.desktop"});
  // Both points lie 5 px inside the edge of a page 400 px wide.
  const float x = GetParam().right ? 395.0f : 5.0f;
  s.drag_motion(200, 300);
  // This motion both turns the press into a drag, being 195 px long, and starts the half second at
  // the edge.
  s.drag_motion(x, 300);
  ASSERT_TRUE(s.dragging);
  h.fake.advance(499ms);
  h.turn();
  EXPECT_EQ(s.current_page, GetParam().page);
  h.fake.advance(1ms);
  h.turn();
  EXPECT_EQ(s.current_page, GetParam().expect_page);
  EXPECT_EQ(s.config.mobile.pages.size(), GetParam().expect_pages);
  // The same hold never flips again.
  h.fake.advance(1000ms);
  h.turn();
  EXPECT_EQ(s.current_page, GetParam().expect_page);
}

// Right of the last page, index 2, a fourth page is appended and becomes current. A hold at the
// right of an empty page stays put even though page 2 lies beyond it, and left of the first page
// there is nowhere to go.
INSTANTIATE_TEST_SUITE_P(Table, EdgeFlip,
                         ::testing::Values(FlipCase{"RightFromFirst", 0, true, false, 1, 3},
                                           FlipCase{"RightFromLastAppendsAPage", 2, true, false, 3, 4},
                                           FlipCase{"RightFromAnEmptyPageStays", 1, true, true, 1, 3},
                                           FlipCase{"LeftFromFirstStays", 0, false, false, 0, 3},
                                           FlipCase{"LeftFromMiddle", 1, false, false, 0, 3}),
                         [](const auto& i) { return std::string(i.param.name); });

struct SplashCase {
  const char* name;
  std::chrono::milliseconds after;
  bool kept;
};

class SplashExpiry : public ::testing::TestWithParam<SplashCase> {};

// No StatusTick is sent, so a plain turn has to expire the splash by itself. The limit is
// inclusive: gone at 15000 ms exactly.
TEST_P(SplashExpiry, ASplashGoesAtItsTimeoutEvenWithoutAStatusSample) {
  ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = {app("maps.desktop", "Maps", "maps")};
  h.turn(m::LaunchApp{"maps.desktop"});
  ASSERT_FALSE(s.splashes.empty());
  h.fake.advance(GetParam().after);
  h.turn();
  EXPECT_EQ(!s.splashes.empty(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Table, SplashExpiry,
                         ::testing::Values(SplashCase{"At14900ms", 14900ms, true},
                                           SplashCase{"At15000ms", 15000ms, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// A launch takes two messages: LaunchApp shows the splash and queues a request for a token, and
// LaunchWithToken starts the program with the answer. The window that opens as "maps" is matched
// to maps.desktop and ends the splash.
TEST(Launch, ATokenStartsTheCommandWithItAndTheWindowEndsTheSplash) {
  ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = {app("maps.desktop", "Maps", "maps --fast")};
  h.turn(m::LaunchApp{"maps.desktop"});
  EXPECT_EQ(s.activation_requests(), std::vector<std::string>{"maps.desktop"});
  EXPECT_TRUE(s.activation_requests().empty());  // taken whole
  h.turn(m::LaunchWithToken{"maps.desktop", "tok-1"});
  ASSERT_FALSE(h.fake.spawned.empty());
  const auto& cmd = h.fake.spawned.back();
  EXPECT_EQ(cmd.program, "maps");
  EXPECT_EQ(cmd.args, std::vector<std::string>{"--fast"});
  EXPECT_NE(std::find(cmd.env.begin(), cmd.env.end(),
                      std::pair<std::string, std::optional<std::string>>{"XDG_ACTIVATION_TOKEN", "tok-1"}),
            cmd.env.end());
  EXPECT_EQ(s.launcher.recents, std::vector<std::string>{"maps.desktop"});
  h.turn(m::Toplevel{ovk::ToplevelEvent{ovk::ToplevelEvent::Kind::Opened, "maps", 7}});
  EXPECT_TRUE(s.splashes.empty());
  EXPECT_TRUE(s.running.is_running("maps.desktop"));
  // The closing event carries no app id, so the window is found by its number, 7, from the
  // opening.
  h.turn(m::Toplevel{ovk::ToplevelEvent{ovk::ToplevelEvent::Kind::Closed, "", 7}});
  EXPECT_FALSE(s.running.is_running("maps.desktop"));
}

// An empty app id records nothing. "stranger" matches no installed app and is listed under its own
// app id; the second event for the same window 4 does not add to the count.
TEST(Launch, AnUnresolvedWindowIsRecordedUnderItsAppIdOnce) {
  ShellHarness h;
  auto& s = h.start();
  h.turn(m::Toplevel{ovk::ToplevelEvent{ovk::ToplevelEvent::Kind::Opened, "", 3}});
  EXPECT_TRUE(s.running.order().empty());
  h.turn(m::Toplevel{ovk::ToplevelEvent{ovk::ToplevelEvent::Kind::Opened, "stranger", 4}});
  h.turn(m::Toplevel{ovk::ToplevelEvent{ovk::ToplevelEvent::Kind::Opened, "stranger", 4}});
  EXPECT_EQ(s.running.order(), std::vector<std::string>{"stranger"});
  EXPECT_EQ(s.running.window_count("stranger"), 1u);
}

TEST(Restore, TheSavedSessionRelaunchesAfterTheFirstFrameOneAtATime) {
  ShellHarness h;
  // Written before the start, because the start reads the file and removes it.
  testing::write_file(h.dir() / "state/halvoris/session.json",
                      R"({"version":1,"saved_at":"x","reason":"logout","apps":["a.desktop","gone.desktop","b.desktop"]})");
  auto& s = h.start();
  EXPECT_FALSE(std::filesystem::exists(h.dir() / "state/halvoris/session.json"));
  // gone.desktop has no entry here, so the restore is expected to pass over it and go from
  // a.desktop to b.desktop.
  s.launcher.apps = {app("a.desktop", "A", "a"), app("b.desktop", "B", "b")};
  h.turn();
  EXPECT_TRUE(s.activation_requests().empty());  // nothing before the first frame
  s.on_first_frame();
  h.turn();  // RestoreSession, then the first relaunch
  EXPECT_EQ(s.activation_requests(), std::vector<std::string>{"a.desktop"});
  // An empty token still starts the app. A restored launch is marked by a last environment entry
  // and does not enter the recent apps.
  h.turn(m::LaunchWithToken{"a.desktop", ""});
  ASSERT_FALSE(h.fake.spawned.empty());
  const auto& env = h.fake.spawned.back().env;
  EXPECT_EQ(env.back(), (std::pair<std::string, std::optional<std::string>>{"OVK_SESSION_RESTORE", "1"}));
  EXPECT_TRUE(s.launcher.recents.empty());
  // A stale timer does nothing; the window of the awaited app moves on at once.
  h.turn(m::RestoreNext{s.restore.generation() + 1});
  EXPECT_TRUE(s.activation_requests().empty());
  h.turn(m::Toplevel{ovk::ToplevelEvent{ovk::ToplevelEvent::Kind::Opened, "a", 1}});
  EXPECT_EQ(s.activation_requests(), std::vector<std::string>{"b.desktop"});
}

// The file is removed even with the setting off, so this session cannot come back at a later
// start.
TEST(Restore, WithRestoreOffTheFileIsConsumedAndNothingComesBack) {
  config::ShellConfig c;
  c.shell.restore_session = false;
  ShellHarness h(c);
  testing::write_file(h.dir() / "state/halvoris/session.json",
                      R"({"version":1,"saved_at":"x","reason":"logout","apps":["a.desktop"]})");
  auto& s = h.start();
  EXPECT_FALSE(std::filesystem::exists(h.dir() / "state/halvoris/session.json"));
  s.launcher.apps = {app("a.desktop", "A", "a")};
  s.on_first_frame();
  h.turn();
  EXPECT_TRUE(s.activation_requests().empty());
}

// With no window open there is nothing to ask about: in one turn the session is saved, systemctl
// is spawned and the exit is made, once, with 0. The empty list is still written.
TEST(EndSession, LogOutWithNothingOpenSavesAnEmptySessionAndExits) {
  ShellHarness h;
  auto& s = h.start();
  h.turn(m::PowerMenuAction{m::PowerAction::LogOut});
  EXPECT_EQ(h.fake.exits, std::vector<int>{0});
  ASSERT_FALSE(h.fake.spawned.empty());
  EXPECT_EQ(h.fake.spawned.back().program, "systemctl");
  auto saved = testing::read_file(h.dir() / "state/halvoris/session.json");
  EXPECT_NE(saved.find("\"apps\": []"), std::string::npos) << saved;
  EXPECT_TRUE(s.end_session.state().is_idle());
}

TEST(EndSession, OpenAppsAskFirstAndAStaleTimeoutIsIgnored) {
  ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = {app("a.desktop", "A", "a")};
  h.turn(m::Toplevel{ovk::ToplevelEvent{ovk::ToplevelEvent::Kind::Opened, "a", 1}});
  s.quick_settings.progress = 1.0f;
  h.turn(m::PowerMenuAction{m::PowerAction::Reboot});
  // The open window holds the reboot back for a question, and the quick settings go to 0 at once,
  // without an animation.
  EXPECT_FALSE(s.end_session.state().is_idle());
  EXPECT_EQ(s.quick_settings.progress, 0.0f);
  h.turn(m::EndSessionCloseFirst{});
  auto g = s.end_session.generation();
  // A timeout must carry the current generation. One with another number, here g + 7, leaves the
  // state at Closing, and the matching one moves it to Stuck.
  h.turn(m::EndSessionTimeout{g + 7});
  EXPECT_TRUE(std::holds_alternative<endsession::EndSessionState::Closing>(s.end_session.state().value()));
  h.turn(m::EndSessionTimeout{g});
  EXPECT_TRUE(std::holds_alternative<endsession::EndSessionState::Stuck>(s.end_session.state().value()));
  h.turn(m::EndSessionCancel{});
  EXPECT_TRUE(s.end_session.state().is_idle());
  EXPECT_TRUE(h.fake.exits.empty());
}

struct TargetCase {
  const char* name;
  Message msg;
  // No value expects no list of surfaces at all, which is different from an empty list.
  std::optional<std::vector<ovk::SurfaceKey>> keys;
};

class RedrawTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RedrawTargets, NameTheSurfacesAMessageChanges) {
  ShellHarness h;
  auto& s = h.start();
  auto t = s.redraw_targets_of(GetParam().msg);
  ASSERT_EQ(t.has_value(), GetParam().keys.has_value());
  if (t) {
    EXPECT_EQ(*t, *GetParam().keys);
  }
}

using K = ovk::SurfaceKey;
// The lists are compared in order as well as content. Each message is tried on a freshly started
// shell, and the shell is just asked about it; the message itself is not handled.
INSTANTIATE_TEST_SUITE_P(
    Table, RedrawTargets,
    ::testing::Values(
        TargetCase{"AnimationFrame", m::AnimationFrame{}, std::vector<K>{K::overlay(2), K::overlay(11), K::overlay(13)}},
        TargetCase{"RedrawMain", m::RedrawMain{}, std::vector<K>{K::main()}},
        TargetCase{"Wiping", m::Wiping{0.3f}, std::vector<K>{K::overlay(2)}},
        TargetCase{"MprisChanged", m::MprisChanged{}, std::vector<K>{K::overlay(2)}},
        TargetCase{"RevealDock", m::RevealDock{}, std::vector<K>{K::overlay(11)}},
        TargetCase{"StartLauncherWipe", m::StartLauncherWipe{}, std::vector<K>{K::overlay(1)}},
        TargetCase{"LauncherWipingWhileClosed", m::LauncherWiping{0.2f}, std::vector<K>{K::overlay(1)}},
        TargetCase{"LauncherQueryChanged", m::LauncherQueryChanged{"ter"}, std::vector<K>{K::overlay(1)}},
        TargetCase{"LauncherSelectNext", m::LauncherSelectNext{}, std::vector<K>{K::overlay(1)}},
        TargetCase{"LauncherSelectUp", m::LauncherSelectUp{}, std::vector<K>{K::overlay(1)}},
        TargetCase{"LauncherSearchOpen", m::LauncherSearchOpen{"ter"}, std::nullopt},
        TargetCase{"ToplevelWhileIdle", m::Toplevel{}, std::vector<K>{K::main(), K::overlay(11)}},
        TargetCase{"ToggleLauncher", m::ToggleLauncher{}, std::nullopt},
        // The mode stays (the harness's noon, light): only the panels that show the sample and the day.
        TargetCase{"StatusTick", m::StatusTick{}, std::vector<K>{K::overlay(2), K::overlay(4)}}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
