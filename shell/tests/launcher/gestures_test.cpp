// Finished gestures, pulls and pans: pages, the quick-settings panel and the launcher's swipe and
// pull-to-close, and the subsurfaces that move while the launcher slides or the pages pan.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "input/gesture.hpp"
#include "launcher/tree.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
namespace r = ovk::input::gesture::release;
using namespace std::chrono_literals;
using testing::ShellHarness;
using testing::paged_layout;

// One row gives the strip's state when the finger lifts, the outcome the recogniser reports, and
// the state expected right after. No time passes in between, so offset_after is where the settle
// starts, not where it ends.
struct SwipeCase {
  const char* name;
  config::DisplayMode mode;
  std::size_t page;
  float offset;
  ovk::input::gesture::ReleaseOutcome outcome;
  std::size_t page_after;
  float offset_after;
  bool settling;
};

class PageSwipe : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(PageSwipe, ChangesThePageAndSettlesTheStrip) {
  const auto& c = GetParam();
  auto cfg = paged_layout(3);
  cfg.display.mode = c.mode;
  ShellHarness h(cfg);
  auto& s = h.start();
  // The width of 480 is the page width behind the expected offsets in the table.
  h.resize(480, 800);
  s.current_page = c.page;
  s.page_offset = c.offset;
  // A page change shifts the offset by one page width in the same call, so the strip stays under
  // the finger while current_page moves. From page 1 at -150, a left swipe gives page 2 at -150 +
  // 480 = 330; from 100, a right swipe gives page 0 at 100 - 480 = -380.
  s.gesture_released(c.outcome);
  EXPECT_EQ(s.current_page, c.page_after);
  EXPECT_FLOAT_EQ(s.page_offset, c.offset_after);
  EXPECT_EQ(s.settle.active(), c.settling);
  if (c.settling) {
    EXPECT_EQ(s.settle.duration, 180ms);
  }
}

// The last page has no page after it, so -40 stays as it is and is settled from there. An offset
// of 0.2 counts as rest: it becomes 0 and no settle starts. The desktop row keeps even its -150,
// so a swipe there touches neither page nor offset.
INSTANTIATE_TEST_SUITE_P(
    Table, PageSwipe,
    ::testing::Values(SwipeCase{"LeftToTheNextPage", config::DisplayMode::Mobile, 1, -150, r::SwipeLeft{}, 2, 330, true},
                      SwipeCase{"RightToThePreviousPage", config::DisplayMode::Mobile, 1, 100, r::SwipeRight{}, 0,
                                -380, true},
                      SwipeCase{"LeftOnTheLastPageOnlySettles", config::DisplayMode::Mobile, 2, -40, r::SwipeLeft{}, 2,
                                -40, true},
                      SwipeCase{"RightOnTheFirstPageAtRestStaysPut", config::DisplayMode::Mobile, 0, 0.2f,
                                r::SwipeRight{}, 0, 0, false},
                      SwipeCase{"DesktopLayoutChangesNothing", config::DisplayMode::Desktop, 1, -150, r::SwipeLeft{},
                                1, -150, false}),
    [](const auto& i) { return std::string(i.param.name); });

// The animation value is the target the panel moves to: 1 while opening, 0 while closing. The edge
// swipe also closes the calendar that was opened first.
TEST(PanelGestures, SwipeUpClosesAnOpenPanelAndEdgeSwipeDownOpensIt) {
  ShellHarness h;
  auto& s = h.start();
  h.turn(m::ToggleCalendar{});
  s.gesture_released(r::EdgeSwipeDown{});
  EXPECT_FALSE(s.calendar_open);
  EXPECT_EQ(s.quick_settings.animation, 1.0f);
  const auto stamp = s.quick_settings.animation_stamp;
  // The clock has to move here; a restart at the same instant would write an equal stamp and go
  // unnoticed.
  h.fake.advance(30ms);
  s.gesture_released(r::EdgeSwipeDown{});
  EXPECT_EQ(s.quick_settings.animation_stamp, stamp) << "an opening panel is not restarted";
  s.gesture_released(r::SwipeUp{});
  EXPECT_EQ(s.quick_settings.animation, 0.0f);
  // An upward swipe also opens the launcher, so this checks that the open panel took the swipe for
  // itself.
  EXPECT_FALSE(s.launcher.is_shown());
}

TEST(PanelGestures, ATapOnNothingClosesAPulledPanelButNotOneOpeningOnRequest) {
  ShellHarness h;
  auto& s = h.start();
  // The panel follows at 0.35 of the value passed in: 0.5 gives a progress of 0.175.
  s.vertical_pan(std::nullopt, 0.5f);
  EXPECT_TRUE(s.quick_settings.wipe_active);
  EXPECT_FLOAT_EQ(s.quick_settings.progress, 0.175f);
  s.gesture_released(r::SwipeCancel{});
  EXPECT_EQ(s.quick_settings.animation, 0.0f);
  EXPECT_FALSE(s.quick_settings.wipe_active);

  h.turn(m::OpenQuickSettings{});
  // Set by hand to mix both states: a pull flagged as active while the panel already animates
  // towards 1. The release must end the pull without turning the target round to 0, unlike the
  // first half, where no opening was under way.
  s.quick_settings.wipe_active = true;
  s.gesture_released(r::SwipeCancel{});
  EXPECT_FALSE(s.quick_settings.wipe_active);
  EXPECT_EQ(s.quick_settings.animation, 1.0f) << "keeps opening";
}

TEST(PanelGestures, APullBackToTheTopClosesThePanel) {
  ShellHarness h;
  auto& s = h.start();
  // At the 0.35 ratio of the test above, 4.0 would give 1.4, so the exact 1.0 shows that progress
  // is capped.
  s.vertical_pan(std::nullopt, 4.0f);
  EXPECT_EQ(s.quick_settings.progress, 1.0f);
  // No release is sent. Bringing the pull back to 0 is enough by itself to end the wipe and start
  // the closing animation.
  s.vertical_pan(std::nullopt, 0.0f);
  EXPECT_FALSE(s.quick_settings.wipe_active);
  EXPECT_EQ(s.quick_settings.animation, 0.0f);
}

// A press at (x, y0) moved straight down to y1 and let go, through the toolkit's recogniser with the
// thresholds the shell answers; its pans and releases reach the shell as input dispatch hands them on.
void pull_down(state::Halvoris& s, float x, float y0, float y1) {
  namespace g = ovk::input::gesture;
  // Built anew for each call, so the thresholds follow whatever the earlier pans changed in the
  // shell's state.
  auto config = [&] {
    g::GestureConfig c;
    c.top_zone_fraction = s.top_zone_fraction();
    c.horizontal_fraction = std::clamp(s.swipe_threshold(), 0.1f, 0.9f);
    c.width = s.width;
    c.height = s.height;
    return c;
  };
  g::GestureState st;
  g::ScrollOffsets offsets;
  (void)g::begin(st, {}, {}, x, y0, g::Clock::now());
  // Several small moves let the recogniser see a drag rather than one jump. From 20 to 740 px each
  // step is 60 px, and the twelfth ends at y1, where finish is then called.
  constexpr int kSteps = 12;
  for (int i = 1; i <= kSteps; ++i) {
    const float y = y0 + (y1 - y0) * static_cast<float>(i) / kSteps;
    const g::MotionOutcome outcome = g::update(st, {}, offsets, config(), x, y, false);
    // Motion outcomes other than a pan are dropped. A pan carries separate optional up and down
    // values, which go on unchanged.
    if (const auto* pan = std::get_if<g::motion::Pan>(&outcome)) s.vertical_pan(pan->up, pan->down);
  }
  // One release can yield several outcomes. The three passed on are those that open, close or
  // cancel a vertical pull; page swipes and the rest are left out.
  for (const auto& o : g::finish(st, {}, config(), false, x, y1)) {
    if (std::holds_alternative<r::EdgeSwipeDown>(o) || std::holds_alternative<r::SwipeCancel>(o) ||
        std::holds_alternative<r::SwipeUp>(o))
      s.gesture_released(o);
  }
}

struct EdgeCase {
  const char* name;
  std::uint32_t width, height;  // buffer pixels
  float scale;
  float start_y;  // buffer pixels from the top
  bool opens;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages; without it, it would dump the struct's bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class TopEdgeZone : public ::testing::TestWithParam<EdgeCase> {};

// The zone is the top 28 logical pixels at any size and scale; a zone of a twentieth of the height
// took pulls from 72 px down on a 1440 px screen.
TEST_P(TopEdgeZone, OnlyAPullFromTheTop28LogicalPixelsOpensThePanel) {
  const auto& c = GetParam();
  ShellHarness h;
  auto& s = h.start();
  h.resize(c.width, c.height, c.scale);
  // The fraction is relative to the height in buffer pixels, so the product is the zone's depth in
  // those pixels: 28 at scale 1, 84 at scale 3.
  EXPECT_FLOAT_EQ(s.top_zone_fraction() * static_cast<float>(c.height), 28.0f * c.scale);
  // Every case travels half the height, so the start point alone decides whether the panel opens.
  pull_down(s, static_cast<float>(c.width) / 2, c.start_y, c.start_y + 0.5f * static_cast<float>(c.height));
  if (c.opens) {
    EXPECT_EQ(s.quick_settings.animation, 1.0f) << "opening";
  } else {
    EXPECT_FALSE(s.quick_settings.is_active()) << "nothing pulled, nothing opening";
  }
}

// Each pair brackets the edge of the zone. At scale 1 it is 28 px deep, so 20 is inside and 30
// outside; at scale 3 it is 84 px deep, so 81 is inside and 90 outside.
INSTANTIATE_TEST_SUITE_P(Table, TopEdgeZone,
                         ::testing::Values(EdgeCase{"From20PxOfA1440PxScreen", 720, 1440, 1.0f, 20, true},
                                           EdgeCase{"From30PxOfA1440PxScreen", 720, 1440, 1.0f, 30, false},
                                           EdgeCase{"From27LogicalPxAtScale3", 1080, 2340, 3.0f, 81, true},
                                           EdgeCase{"From30LogicalPxAtScale3", 1080, 2340, 3.0f, 90, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The parameterised suite is registered as Table/TopEdgeZone, so this plain test can share the
// name.
TEST(TopEdgeZone, ATwentiethOfTheHeightBeforeTheFirstSize) {
  ShellHarness h;
  auto& s = h.start();
  EXPECT_FLOAT_EQ(s.top_zone_fraction(), 0.05f);
  h.resize(720, 0);
  EXPECT_FLOAT_EQ(s.top_zone_fraction(), 0.05f) << "a height of 0 has no zone of its own";
}

// The optionals hold animation targets, with nullopt for no animation; close_delay is the count
// expected after the release.
struct PullCase {
  const char* name;
  bool committed;
  bool settled;
  std::optional<float> anim_before;
  std::uint8_t close_delay;
  std::optional<float> anim_after;
  bool query_kept;
};

class LauncherPullRelease : public ::testing::TestWithParam<PullCase> {};

TEST_P(LauncherPullRelease, EndsAClosingSwipe) {
  const auto& c = GetParam();
  ShellHarness h;
  auto& s = h.start();
  auto& l = s.launcher;
  l.progress = 0.8f;
  l.settled_open = c.settled;
  if (c.anim_before) l.open_anim = animation::Anim{*c.anim_before, s.now()};
  l.closing_wipe = true;
  l.query = "fi";
  s.gesture_released(r::PullRelease{c.committed});
  EXPECT_FALSE(l.closing_wipe);
  EXPECT_EQ(l.close_delay, c.close_delay);
  // Targets are compared, not whole animations, so a row needs no time stamps.
  EXPECT_EQ(l.open_anim ? std::optional(l.open_anim->target) : std::nullopt, c.anim_after);
  if (l.open_anim && c.anim_before == c.anim_after) {
    EXPECT_TRUE(l.open_anim->last_tick) << "kept as it ran";
  }
  EXPECT_EQ(!l.query.empty(), c.query_kept);
}

// A settled launcher closes without an animation: its close_delay is set to 2 and the query is
// cleared at once. A moving one is turned towards 0 or 1 instead and keeps its query, even when
// the release commits to closing.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherPullRelease,
    ::testing::Values(PullCase{"CommittedSettledClosesAfterTwoTurns", true, true, std::nullopt, 2, std::nullopt, false},
                      PullCase{"CommittedMovingAnimatesClosed", true, false, 1.0f, 0, 0.0f, true},
                      PullCase{"NotCommittedSettledStaysOpen", false, true, std::nullopt, 0, std::nullopt, true},
                      PullCase{"NotCommittedMovingAnimatesOpenAgain", false, false, 0.0f, 0, 1.0f, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(LauncherPullRelease, NothingWhileThePanelStillMoves) {
  ShellHarness h;
  auto& s = h.start();
  s.launcher.settled_open = true;
  s.launcher.progress = 1.0f;
  s.launcher.closing_wipe = true;
  // This starts the panel's opening animation, which makes the launcher ignore the release:
  // closing_wipe stays set and no close_delay is started, although the release was committed.
  h.turn(m::OpenQuickSettings{});
  s.gesture_released(r::PullRelease{true});
  EXPECT_TRUE(s.launcher.closing_wipe);
  EXPECT_EQ(s.launcher.close_delay, 0);
}

TEST(LauncherPull, PullingTheOpenLauncherDownHandsItToTheDrawerAndClosesIt) {
  for (bool committed : {true, false}) {
    SCOPED_TRACE(committed ? "committed" : "let go early");
    ShellHarness h;
    auto& s = h.start();
    h.resize(1080, 2340);
    s.launcher.settled_open = true;
    s.launcher.progress = 1.0f;
    s.pull_progress(0.1f);
    EXPECT_TRUE(s.launcher.touch_closing);
    EXPECT_EQ(s.launcher.close_delay, 2) << "the settled overlay stays while the drawer takes over";
    // Progress is what remains of the open launcher: 1 - 0.1 = 0.9.
    EXPECT_FLOAT_EQ(s.launcher.progress, 0.9f);
    // The two turns run close_delay down from 2. After them the settled overlay is gone and the
    // drawer alone shows the launcher.
    h.turn();
    h.turn();
    EXPECT_FALSE(s.launcher.settled_open);
    EXPECT_TRUE(s.launcher.wipe_active);
    s.pull_progress(0.3f);
    EXPECT_FLOAT_EQ(s.launcher.progress, 0.7f);
    ASSERT_EQ(s.subsurface_view().size(), 1u) << "the drawer follows the finger";
    // The drawer is 2340 - 28 = 2312 high below the status strip. Pulled down by 0.3 it sits at
    // 693.6, rounded to 694.
    EXPECT_EQ(s.subsurface_view()[0].y, std::lround(2312 * 0.3f));
    s.gesture_released(r::PullRelease{committed});
    EXPECT_FALSE(s.launcher.touch_closing);
    EXPECT_EQ(s.launcher.open_anim->target, committed ? 0.0f : 1.0f);
  }
}

// Two refusals in turn: with the launcher closed, a pull must not make it appear; with it open, a
// pull that belongs to the panel must leave progress at 1.
TEST(LauncherPull, IgnoredWhileTheLauncherIsClosedOrThePanelIsPulled) {
  ShellHarness h;
  auto& s = h.start();
  s.pull_progress(0.2f);
  EXPECT_FALSE(s.launcher.is_shown());
  s.launcher.settled_open = true;
  s.launcher.progress = 1.0f;
  s.quick_settings.wipe_active = true;
  s.pull_progress(0.2f);
  EXPECT_FALSE(s.launcher.touch_closing);
  EXPECT_EQ(s.launcher.progress, 1.0f);
}

struct UpSwipeCase {
  const char* name;
  float up_px;   // how far the finger went up before the release
  bool swiped;   // released as a swipe up, else as a cancelled one
  bool pulled;
  std::optional<float> anim_after;
};

class LauncherUpSwipe : public ::testing::TestWithParam<UpSwipeCase> {};

TEST_P(LauncherUpSwipe, PullsTheDrawerUpUnderTheFinger) {
  const auto& c = GetParam();
  ShellHarness h;
  auto& s = h.start();
  // A height of 2000 makes the quarter 500 px. A travel of 600 px is passed on as 1.2 but moves
  // the drawer by 600 / 2000 = 0.3 of the screen.
  h.resize(1000, 2000);
  // The recogniser reports the upward travel per quarter of the height.
  s.vertical_pan(c.up_px / 500.0f, std::nullopt);
  EXPECT_EQ(s.launcher.is_shown(), c.pulled);
  if (c.pulled) {
    EXPECT_FLOAT_EQ(s.launcher.progress, c.up_px / 2000.0f);
    EXPECT_FALSE(s.main_view_settled());
    ASSERT_FALSE(s.overlays().empty());
    EXPECT_EQ(s.overlays()[0].input_region, std::vector<ovk::Rect>{}) << "presses pass while it moves";
  }
  if (c.swiped)
    s.gesture_released(r::SwipeUp{});
  else
    s.gesture_released(r::SwipeCancel{});
  EXPECT_EQ(s.launcher.open_anim ? std::optional(s.launcher.open_anim->target) : std::nullopt, c.anim_after);
  EXPECT_FALSE(s.launcher.wipe_active);
}

// 6 px is passed on as 0.012, too little to start a pull, so there is nothing to animate at the
// release. 600 px reaches 0.3 and opens; 200 px reaches 0.1, is released as cancelled and falls
// back to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherUpSwipe,
    ::testing::Values(UpSwipeCase{"AWobbleIsNoSwipe", 6, false, false, std::nullopt},
                      UpSwipeCase{"ASwipePastAQuarterOpens", 600, true, true, 1.0f},
                      UpSwipeCase{"AShortSwipeFallsBack", 200, false, true, 0.0f}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(OutsideRelease, LeavesEditModeOnlyWithoutAMenuOrInfoCard) {
  ShellHarness h;
  auto& s = h.start();
  s.edit_mode = true;
  s.edit_target = drag::EditTarget{"a.desktop", "A", m::ItemSource{m::ItemSource::Launcher{}}};
  s.gesture_released(r::OutsideRelease{});
  EXPECT_TRUE(s.edit_mode);
  // Cleared so that the info card is the sole thing left holding edit mode; the last release then
  // has neither in its way.
  s.edit_target.reset();
  s.app_info = "a.desktop";
  s.gesture_released(r::OutsideRelease{});
  EXPECT_TRUE(s.edit_mode);
  s.app_info.reset();
  s.gesture_released(r::OutsideRelease{});
  EXPECT_FALSE(s.edit_mode);
}

TEST(Subsurfaces, NoneWhileNothingMoves) {
  ShellHarness h(paged_layout(3));
  auto& s = h.start();
  h.resize(1080, 2340);
  EXPECT_TRUE(s.subsurface_view().empty());
  s.launcher.settled_open = true;
  s.launcher.progress = 1.0f;
  EXPECT_TRUE(s.subsurface_view().empty()) << "the settled launcher is the overlay's";
}

TEST(Subsurfaces, TheDrawerRisesFromTheLauncherOverlaysBottom) {
  ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 1028);  // the drawer is 1000 high under the status strip
  // A pending animation is enough to count as moving. No turn runs, so progress stays at 0.25 and
  // the drawer's top is at 1000 * (1 - 0.25) = 750.
  s.launcher.open_anim = animation::Anim{1.0f, std::nullopt};
  s.launcher.progress = 0.25f;
  const auto list = s.subsurface_view();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 1u);
  EXPECT_EQ(list[0].parent, ovk::SurfaceKey::overlay(1));
  EXPECT_EQ(list[0].x, 0);
  EXPECT_EQ(list[0].y, 750);
  EXPECT_TRUE(list[0].use_gpu);
}

TEST(Subsurfaces, TheDrawerRepaintsExactlyWhenItsPictureChanges) {
  ShellHarness h;
  auto& s = h.start();
  h.resize(1080, 2340);
  s.launcher.wipe_active = true;
  s.launcher.progress = 0.5f;
  // Each call asks for a fresh view. The wipe set above keeps the drawer in the list; at() would
  // throw if it were missing.
  auto version = [&] { return s.subsurface_view().at(0).content_version; };
  const auto v0 = version();
  s.launcher.progress = 0.6f;
  EXPECT_EQ(version(), v0) << "moving alone keeps the painting";
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes add up, so each version is compared with the one just before it, not with v0. The
  // second read shows that asking for the view does not itself raise the version.
  const Change changes[] = {
      {"query", [&] { s.launcher.query = "te"; }},
      {"selection", [&] { s.launcher.selected = 1; }},
      {"recents", [&] { ++s.launcher.revision; }},
      {"mode", [&] { s.apply_dark(!s.dark); }},
      {"icons arriving", [&] { ++s.launcher.icon_arrivals; }},
  };
  auto last = v0;
  for (const auto& c : changes) {
    c.apply();
    const auto v = version();
    EXPECT_NE(v, last) << c.what;
    EXPECT_EQ(version(), v) << c.what << " then nothing";
    last = v;
  }
}

TEST(Subsurfaces, APanDeclaresTheCurrentPageAndItsNeighboursThenOnlyMovesThem) {
  ShellHarness h(paged_layout(3));
  auto& s = h.start();
  h.resize(1080, 2340);
  // On page 0 the strip has a neighbour on the right only, hence two layers. A page's id is 100
  // plus its index, and its x is its distance from the current page plus the offset.
  s.horizontal_pan(-0.05f);
  ASSERT_TRUE(s.panning);
  auto list = s.subsurface_view();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, 100u);
  EXPECT_EQ(list[1].id, 101u);
  EXPECT_EQ(list[0].x, std::lround(s.page_offset));
  EXPECT_EQ(list[1].x, std::lround(1080 + s.page_offset));
  for (const auto& l : list) {
    EXPECT_EQ(l.parent, ovk::SurfaceKey::main());
    EXPECT_EQ(l.content_version, 0u);
    EXPECT_NE(l.view.kind(), ovk::Element::Kind::Spacer) << "the first turn paints the pages";
  }
  // Asking again is not neutral for pages: the first call handed out their content, so this one
  // gives spacers in the same places.
  list = s.subsurface_view();
  ASSERT_EQ(list.size(), 2u);
  for (const auto& l : list) EXPECT_EQ(l.view.kind(), ovk::Element::Kind::Spacer) << "painted already";

  // The layers stay in page order, with the left neighbour ahead of the current page.
  s.current_page = 2;
  list = s.subsurface_view();
  ASSERT_EQ(list.size(), 2u) << "the last page and its left neighbour";
  EXPECT_EQ(list[0].id, 101u);
  EXPECT_EQ(list[1].id, 102u);
}

TEST(Subsurfaces, TheDesktopLayoutHasNoPageLayers) {
  auto cfg = paged_layout(3);
  cfg.display.mode = config::DisplayMode::Desktop;
  ShellHarness h(cfg);
  auto& s = h.start();
  h.resize(1920, 1080);
  // Forced by hand, so the empty list comes from the layout and not from a lack of movement.
  s.panning = true;
  EXPECT_TRUE(s.subsurface_view().empty());
}

}  // namespace
}  // namespace halvoris
