// Outcome dispatch against a recording application: every outcome becomes a queued message, an
// application call or a redraw request; plus surface origins, password toggles and gesture thresholds.
#include "input/dispatch/outcomes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "input/dispatch/password_toggle.hpp"
#include "input_app.hpp"

namespace ovk {
namespace {

namespace m = input::gesture::motion;
namespace r = input::gesture::release;
using input::gesture::MotionOutcome;
using input::gesture::ReleaseOutcome;
using K = SurfaceKey;
using Strings = std::vector<std::string>;

// The main surface in these tests is 400 × 800, so an overlay 200 high that is anchored at the
// bottom starts at y = 800 − 200 = 600. That origin is where the 620 and 602 in the tables below
// come from.
constexpr OverlayId kBottom = 4;  // a layer overlay anchored at the bottom, 400 × 200

// Redraw requests seen after a dispatch, compared as a whole, so a flag set needlessly fails a row
// just as a missing one does. The tables fill it by position and the fields are all bool, so
// reordering them would change what the rows mean without a compile error.
struct Flags {
  bool view, overlays, main, main_frame_cleared, overlay;
  bool operator==(const Flags&) const = default;
};
// googletest finds this through argument-dependent lookup, so a failed comparison prints the flags
// by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& o, const Flags& f) {
  return o << "{view " << f.view << ", overlays " << f.overlays << ", main " << f.main
           << ", main frame cleared " << f.main_frame_cleared << ", overlay " << f.overlay << "}";
}

// The overlay is set up twice: as a surface in data, which gives the origin and the redraw flags,
// and as a declaration in the application's list, which carries the dismiss message. An outside
// release on the overlay needs both to end up as the queued "40".
struct DispatchFixture : test::InputFixture {
  DispatchFixture() {
    add_overlay(kBottom, 400, 200, Anchors{false, true, true, true});
    OverlaySpec decl;
    decl.id = kBottom;
    decl.dismiss = test::msg(40);
    app->overlay_list.push_back(decl);
    // Cleared once the overlay is in place, so that what flags() reports later was set by the
    // dispatch under test.
    clear_flags();
    // main_frame_cleared is read as the absence of a pending frame, so main has to have one here
    // for that flag to start out false.
    data.main.frame_pending = true;
    data.overlays[kBottom].frame_pending = true;
  }
  // A surface counts only when it is both dirty and due for a new layout; a repaint without
  // relayout reads as false. The overlay is looked up with at(), which throws if a dispatch
  // removed it instead of adding an empty one.
  Flags flags() const {
    const auto& o = data.overlays.at(kBottom);
    return {data.view_flag, data.overlays_flag, data.main.dirty && data.main.needs_relayout,
            !data.main.frame_pending, o.dirty && o.needs_relayout};
  }
};

struct MotionCase {
  const char* name;
  K key;
  MotionOutcome outcome;
  // What the application answers when asked whether it is settled. In the table it matters for
  // pans: with false, the pan on main leaves both the view flag and the main flag unset.
  bool settled;
  Strings calls;
  // Messages left in the queue, as text: test::msg(5) reads "5".
  Strings pending;
  Flags flags;
};

class MotionDispatch : public ::testing::TestWithParam<MotionCase> {};
// Without this googletest would print the whole struct as bytes beside each failing or listed
// case.
void PrintTo(const MotionCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(MotionDispatch, AppliesTheOutcome) {
  const MotionCase& c = GetParam();
  // Built anew for each row, so calls, queue and flags hold nothing from an earlier outcome.
  DispatchFixture f;
  f.app->settled = c.settled;
  input::dispatch::dispatch_motion_outcome(f.data, c.key, c.outcome);
  EXPECT_EQ(f.app->calls, c.calls);
  EXPECT_EQ(f.pending(), c.pending);
  EXPECT_EQ(f.flags(), c.flags);
}

// DragMove carries coordinates within its surface, and the overlay's origin (0, 600) is added on
// the way to the application: (10, 20) arrives as (10, 620). Emit redraws its surface even with no
// message to queue. The pan rows dirty the overlays in each case, but the view only when settled,
// and main only when settled and pressed on main. A pan with no third value makes no
// horizontal_pan call. The generator at the end turns names into test names, so they must be
// unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MotionDispatch,
    ::testing::Values(
        MotionCase{"nothing", K::main(), m::Nothing{}, true, {}, {}, {false, false, false, false, false}},
        MotionCase{"drag_over_bottom_overlay_adds_its_origin",
                   K::overlay(kBottom),
                   m::DragMove{10, 20},
                   true,
                   {"drag_motion(10,620)"},
                   {},
                   {true, true, true, false, true}},
        MotionCase{"slider_message",
                   K::main(),
                   m::Emit{test::msg(5)},
                   true,
                   {},
                   {"5"},
                   {false, false, true, false, false}},
        MotionCase{"slider_without_message_only_redraws",
                   K::main(),
                   m::Emit{},
                   true,
                   {},
                   {},
                   {false, false, true, false, false}},
        MotionCase{"redraw_overlay",
                   K::overlay(kBottom),
                   m::Redraw{},
                   true,
                   {},
                   {},
                   {false, false, false, false, true}},
        MotionCase{"pull",
                   K::overlay(kBottom),
                   m::Pull{0.5f},
                   true,
                   {"pull_progress(0.5)"},
                   {},
                   {false, true, false, false, true}},
        MotionCase{"pan_settled_main",
                   K::main(),
                   m::Pan{0.1f, std::nullopt, 0.5f},
                   true,
                   {"vertical_pan(0.1,-)", "horizontal_pan(0.5)"},
                   {},
                   {true, true, true, false, true}},
        MotionCase{"pan_unsettled_keeps_the_main_view",
                   K::main(),
                   m::Pan{std::nullopt, 0.2f, std::nullopt},
                   false,
                   {"vertical_pan(-,0.2)"},
                   {},
                   {false, true, false, false, true}},
        MotionCase{"pan_settled_on_overlay_marks_no_main",
                   K::overlay(kBottom),
                   m::Pan{0.1f, std::nullopt, std::nullopt},
                   true,
                   {"vertical_pan(0.1,-)"},
                   {},
                   {true, true, false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReleaseCase {
  const char* name;
  K key;
  // One release can give several outcomes, such as a PanEnd followed by the swipe or cancel that
  // it led to.
  std::vector<ReleaseOutcome> outcomes;
  Strings calls;
  Strings pending;
  Flags flags;
};

class ReleaseDispatch : public ::testing::TestWithParam<ReleaseCase> {};
void PrintTo(const ReleaseCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(ReleaseDispatch, ConsumesTheListInOrder) {
  const ReleaseCase& c = GetParam();
  DispatchFixture f;
  // The whole list goes in at once and the calls are compared in order, so for a PanEnd the
  // horizontal_pan(0) must reach the application before the gesture_released that follows it.
  input::dispatch::dispatch_release_outcomes(f.data, c.key, c.outcomes);
  EXPECT_EQ(f.app->calls, c.calls);
  EXPECT_EQ(f.pending(), c.pending);
  EXPECT_EQ(f.flags(), c.flags);
}

// Flags add up over the list. SwipeCancel alone sets just view and overlays, so in
// pan_end_then_cancel the main relayout and the cleared main frame come from PanEnd. A swipe left
// or right leaves the overlay alone, while a swipe up or an edge swipe down lays it out again.
// OutsideRelease splits by surface: on main it is passed to the application, on an overlay it
// becomes that overlay's dismiss message with no call and no flag.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseDispatch,
    ::testing::Values(
        ReleaseCase{"drop_on_bottom_overlay",
                    K::overlay(kBottom),
                    {r::DragDrop{1, 2}},
                    {"drop_item(1,602)"},
                    {},
                    {true, true, true, true, true}},
        ReleaseCase{"pan_end_then_cancel",
                    K::main(),
                    {r::PanEnd{}, r::SwipeCancel{}},
                    {"horizontal_pan(0)", "gesture_released(SwipeCancel)"},
                    {},
                    {true, true, true, true, false}},
        ReleaseCase{"pan_end_then_swipe_up",
                    K::main(),
                    {r::PanEnd{}, r::SwipeUp{}},
                    {"horizontal_pan(0)", "gesture_released(SwipeUp)"},
                    {},
                    {true, true, true, true, true}},
        ReleaseCase{"swipe_left",
                    K::main(),
                    {r::SwipeLeft{}},
                    {"gesture_released(SwipeLeft)"},
                    {},
                    {true, true, true, true, false}},
        ReleaseCase{"swipe_right",
                    K::main(),
                    {r::SwipeRight{}},
                    {"gesture_released(SwipeRight)"},
                    {},
                    {true, true, true, true, false}},
        ReleaseCase{"edge_swipe_down",
                    K::main(),
                    {r::EdgeSwipeDown{}},
                    {"gesture_released(EdgeSwipeDown)"},
                    {},
                    {true, true, true, true, true}},
        ReleaseCase{"pull_release",
                    K::overlay(kBottom),
                    {r::PullRelease{true}},
                    {"gesture_released(PullRelease(committed))"},
                    {},
                    {true, true, true, true, true}},
        ReleaseCase{"swipe_cancel_sets_only_the_flags",
                    K::main(),
                    {r::SwipeCancel{}},
                    {"gesture_released(SwipeCancel)"},
                    {},
                    {true, true, false, false, false}},
        ReleaseCase{
            "message", K::main(), {r::Message{test::msg(7)}}, {}, {"7"}, {false, false, false, false, false}},
        ReleaseCase{"outside_main_goes_to_the_application",
                    K::main(),
                    {r::SwipeCancel{}, r::OutsideRelease{}},
                    {"gesture_released(SwipeCancel)", "gesture_released(OutsideRelease)"},
                    {},
                    {true, true, false, false, false}},
        ReleaseCase{"outside_overlay_queues_its_dismiss",
                    K::overlay(kBottom),
                    {r::OutsideRelease{}},
                    {},
                    {"40"},
                    {false, false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReleaseDispatch, OutsideAnOverlayWithoutDismissQueuesNothing) {
  // A plain TEST shares the suite's name but not its parameterised class, so the fixture is made
  // by hand.
  DispatchFixture f;
  // The surface stays; just the declaration loses its message. The release therefore still finds
  // an overlay but has nothing to queue.
  f.app->overlay_list.front().dismiss.reset();
  input::dispatch::dispatch_release_outcomes(f.data, K::overlay(kBottom), {r::OutsideRelease{}});
  EXPECT_TRUE(f.data.pending.empty());
}

TEST(ReleaseDispatch, ADropDisarmsEverySurface) {
  DispatchFixture f;
  // Both surfaces are armed in full, though the drop below is on main, to show that the clean-up
  // reaches a surface the drop did not happen on.
  for (auto* s : {&f.data.main, &f.data.overlays[kBottom]}) {
    auto& g = s->input.gesture;
    g.hold_started = input::Clock::now();
    g.hold_point = Point{1, 1};
    g.hold_message = test::msg(1);
    g.drag_message = test::msg(2);
    g.text_field = 3;
    g.dragging = g.pointer_press = true;
  }
  input::dispatch::dispatch_release_outcomes(f.data, K::main(), {r::DragDrop{0, 0}});
  // Covers the dragging flag of both surfaces, which is why the loop below leaves it out.
  EXPECT_FALSE(input::dispatch::dragging_anywhere(f.data));
  for (auto* s : {&f.data.main, &f.data.overlays[kBottom]}) {
    const auto& g = s->input.gesture;
    // The optionals are tested for having a value, not for what they hold, so one check covers
    // them together with the plain flag.
    EXPECT_FALSE(g.hold_started || g.hold_point || g.hold_message || g.drag_message || g.text_field ||
                 g.pointer_press);
  }
}

TEST(SurfaceOrigin, FollowsTheOverlayAnchors) {
  // Anchors are given as top, bottom, left, right. With main at 400 × 800 and an overlay of 100 ×
  // 200, bottom and right give (400 − 100, 800 − 200) = (300, 600). No anchors centre it at (150,
  // 300). When both opposite edges are anchored, the left or top one decides.
  struct Case {
    Anchors anchors;
    Point want;
  } cases[] = {
      {{true, false, true, false}, {0, 0}},       {{false, true, false, true}, {300, 600}},
      {{false, false, false, false}, {150, 300}}, {{true, true, true, true}, {0, 0}},
      {{false, true, true, true}, {0, 600}},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so overlay 1 is added once with the anchors under test.
    test::InputFixture f;
    f.add_overlay(1, 100, 200, c.anchors);
    EXPECT_EQ(input::dispatch::surface_origin(f.data, K::overlay(1)), c.want);
  }
  test::InputFixture f;
  EXPECT_EQ(input::dispatch::surface_origin(f.data, K::main()), (Point{0, 0}));
  EXPECT_EQ(input::dispatch::surface_origin(f.data, K::overlay(77)), (Point{0, 0})) << "missing overlay";
  // As a layer overlay this size would be centred at (−50, −50), so the zero shows that the window
  // role decides before any size or anchor is looked at.
  f.add_overlay(2, 500, 900, Anchors{}).role = event_loop::WindowRole{};
  EXPECT_EQ(input::dispatch::surface_origin(f.data, K::overlay(2)), (Point{0, 0})) << "windows have none";
  // Centring is not clamped: (400 − 500) / 2 and (800 − 900) / 2 both give −50.
  f.add_overlay(3, 500, 900, Anchors{});
  EXPECT_EQ(input::dispatch::surface_origin(f.data, K::overlay(3)), (Point{-50, -50})) << "larger than main";
}

TEST(PasswordToggle, IsTheRightmost38PxOrTheWholeNarrowField) {
  // The field starts at (10, 10) and is 20 high. At width 200 its right edge is 210, so the toggle
  // spans x from 210 − 38 = 172 to 210 and y from 10 to 30, edges included. A field of 30 is
  // narrower than the toggle, so even its left edge at x = 10 hits.
  struct Case {
    float width, x, y;
    bool hit;
  } cases[] = {
      {30, 10, 10, true},       {200, 172, 10, true}, {200, 171.9f, 10, false}, {200, 210, 10, true},
      {200, 210.1f, 10, false}, {200, 180, 30, true}, {200, 180, 30.1f, false}, {200, 180, 9.9f, false},
  };
  for (const Case& c : cases) {
    test::InputFixture f;
    f.data.main.layout.records = {test::text_edit(1, {10, 10, c.width, 20}, 9)};
    EXPECT_EQ(input::dispatch::password_toggle_hit(f.data, K::main(), 1, c.x, c.y), c.hit)
        << c.width << " " << c.x;
    // The hit test also acts: a hit queues the field's toggle message and marks the surface dirty,
    // and a miss must leave both untouched.
    EXPECT_EQ(f.pending(), c.hit ? Strings{"9"} : Strings{});
    EXPECT_EQ(f.data.main.dirty, c.hit);
  }
  test::InputFixture f;
  // x = 90 lies within the rightmost 38 px (62 to 100), so only the absent toggle message can make
  // this a miss.
  f.data.main.layout.records = {test::text_edit(1, {0, 0, 100, 20})};
  EXPECT_FALSE(input::dispatch::password_toggle_hit(f.data, K::main(), 1, 90, 10)) << "no toggle message";
}

TEST(GestureConfig, ClampsTheSwipeThresholdAndScalesTheSize) {
  // Values are held between 0.1 and 0.9. NaN has its own row because every comparison with it is
  // false, so a plain range check would let it through; it must come out as the lower bound.
  struct Case {
    float threshold, want;
  } cases[] = {{0.05f, 0.1f}, {0.5f, 0.5f}, {0.95f, 0.9f}, {std::numeric_limits<float>::quiet_NaN(), 0.1f}};
  for (const Case& c : cases) {
    test::InputFixture f;
    f.app->threshold = c.threshold;
    f.app->top_zone = 0.07f;
    // Scale 2 turns the 400 × 800 surface into the 800 × 1600 expected below, while the fractions
    // stay as they are.
    f.data.main.buffer_scale = 2;
    EXPECT_FLOAT_EQ(input::dispatch::gesture_config(f.data, K::main()).horizontal_fraction, c.want);
    const auto cfg = input::dispatch::gesture_config(f.data, K::main());
    EXPECT_EQ(cfg.width, 800u);
    EXPECT_EQ(cfg.height, 1600u);
    EXPECT_FLOAT_EQ(cfg.top_zone_fraction, 0.07f);
  }
}

}  // namespace
}  // namespace ovk
