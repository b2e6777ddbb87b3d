// The gesture recogniser as a table: records, press, moves and release against the motion and release
// outcomes, at, just under and just over each threshold.
#include "input/gesture.hpp"

#include <gtest/gtest.h>

#include "records.hpp"

namespace ovk {
namespace {

using input::gesture::Clock;
using input::gesture::GestureConfig;
using input::gesture::GestureState;
using input::gesture::ScrollOffsets;
using test::button;
using test::describe;

// 400 × 800 px: swipe up 200 px, edge pull 280 px from the top 40 px, horizontal swipe 100 px, pull commit
// 200 px.
GestureConfig config() {
  // The two fractions give the 40 px zone (0.05 × 800) and the 100 px swipe (0.25 × 400). The
  // other distances scale with the height: 200 px is a quarter of 800 and 280 px is 0.35 of it.
  // Changing the size here moves nearly every expectation in the table.
  GestureConfig c;
  c.top_zone_fraction = 0.05f;
  c.horizontal_fraction = 0.25f;
  c.width = 400;
  c.height = 800;
  return c;
}

// One contact from press to release. Points are absolute, not steps from the one before, and
// distances are measured from the press.
struct Case {
  const char* name;
  std::vector<draw::WidgetRecord> records;
  std::vector<draw::ScrollRegion> regions;
  Point press;
  std::vector<Point> moves;
  // May differ from the last move: slider_clamps_outside_track moves to x = 300 but releases at
  // 20, and its release message follows the 20.
  Point release;
  std::string begin_message;  // the slider's message at the press, "" for none
  std::string last_motion;    // outcome of the last move, "" when there is none
  // Descriptions of the release outcomes in order, joined by commas; "" means that the release
  // gives none.
  std::string released;
  // Scroll positions before the press, by node, as horizontal then vertical.
  ScrollOffsets offsets = {};
  std::pair<float, float> offset_after = {0, 0};  // of node 9, when regions are given
};

const Rect kButton{0, 0, 100, 100};
// Shares the edge x = 100 with kButton. As edges count as hits, a press meant for one of the two
// should stay off that edge.
const Rect kOther{100, 0, 100, 100};
// Both regions cover the whole surface, so any press lands in them, and both scroll node 9, the
// one whose offset is checked at the end.
const draw::ScrollRegion kList{{0, 0, 400, 800}, 9, draw::ScrollAxis::Vertical};
const draw::ScrollRegion kRow{{0, 0, 400, 800}, 9, draw::ScrollAxis::Horizontal};

std::vector<Case> cases() {
  // A list scrolls first and pulls with what is left: 50 px down from offset 30 uses up 30, and
  // the remaining 20 give 20 / 800 = 0.025. Pull is a fraction of the height, so the 200 px commit
  // shows as 0.25. The horizontal region also stops at zero, but going past it stays a Redraw and
  // gives no pull.
  auto b1 = [] { return std::vector{button(1, kButton, 1)}; };
  // A slider's value follows the thumb's centre: with left 100, width 100 and thumb 24 the centre
  // runs from 112 to 188, so x = 150 gives 38 / 76 = 0.5. The vertical one has no thumb and counts
  // from the bottom: y = 75 of 100 gives 0.25. Release messages come out as −1 for value 0 and −2
  // for value 1, which keeps them apart from values sent while moving. OutsideRelease follows
  // SwipeCancel when no widget was pressed and the contact neither panned sideways nor moved past
  // the limit in a vertical pan.
  return {
      // Taps and hit tests.
      {"tap_on_button", b1(), {}, {50, 50}, {}, {50, 50}, "", "", "Message(1)"},
      {"tap_at_right_bottom_edge_hits", b1(), {}, {100, 100}, {}, {100, 100}, "", "", "Message(1)"},
      {"tap_just_outside_edge_misses",
       b1(),
       {},
       {100.5f, 50},
       {},
       {100.5f, 50},
       "",
       "",
       "SwipeCancel,OutsideRelease"},
      {"overlap_goes_to_last_record",
       {button(1, kButton, 1), button(2, {50, 50, 100, 100}, 2)},
       {},
       {75, 75},
       {},
       {75, 75},
       "",
       "",
       "Message(2)"},
      {"tap_on_empty_space", b1(), {}, {300, 400}, {}, {300, 400}, "", "", "SwipeCancel,OutsideRelease"},
      {"release_on_other_widget",
       {button(1, kButton, 1), button(2, kOther, 2)},
       {},
       {50, 50},
       {},
       {150, 50},
       "",
       "",
       ""},
      {"button_without_message", {button(1, kButton, std::nullopt)}, {}, {50, 50}, {}, {50, 50}, "", "", ""},
      {"repeat_button_sends_nothing_on_release",
       {button(1, kButton, 1, {}, {}, true)},
       {},
       {50, 50},
       {},
       {50, 50},
       "",
       "",
       ""},
      {"moved_10_up_cancels_tap",
       b1(),
       {},
       {50, 50},
       {{50, 40}},
       {50, 40},
       "",
       "Pan(0.05,-,-)",
       "SwipeCancel"},
      {"moved_8_up_still_taps", b1(), {}, {50, 50}, {{50, 42}}, {50, 42}, "", "Pan(0.04,-,-)", "Message(1)"},
      {"moved_8_5_up_cancels_tap",
       b1(),
       {},
       {50, 50},
       {{50, 41.5f}},
       {50, 41.5f},
       "",
       "Pan(0.0425,-,-)",
       "SwipeCancel"},
      {"moved_7_sideways_still_taps", b1(), {}, {50, 50}, {{57, 50}}, {57, 50}, "", "Nothing", "Message(1)"},
      // Axis lock.
      {"tie_at_9_locks_vertical",
       {},
       {},
       {200, 400},
       {{209, 391}, {300, 400}},
       {200, 400},
       "",
       "Nothing",
       "SwipeCancel"},
      {"exactly_8_does_not_lock",
       {},
       {},
       {200, 400},
       {{208, 392}, {300, 400}},
       {300, 400},
       "",
       "Pan(-,-,1)",
       "SwipeRight"},
      {"up_5_before_lock",
       {},
       {},
       {200, 400},
       {{200, 395}},
       {200, 395},
       "",
       "Pan(0.025,-,-)",
       "SwipeCancel,OutsideRelease"},
      {"down_below_top_zone_is_nothing",
       {},
       {},
       {200, 41},
       {{200, 61}},
       {200, 61},
       "",
       "Nothing",
       "SwipeCancel,OutsideRelease"},
      {"down_from_top_zone_edge",
       {},
       {},
       {200, 40},
       {{200, 110}},
       {200, 110},
       "",
       "Pan(-,0.25,-)",
       "SwipeCancel"},
      // Horizontal swipes: 100 px.
      {"swipe_right_at_threshold",
       {},
       {},
       {200, 400},
       {{300, 400}},
       {300, 400},
       "",
       "Pan(-,-,1)",
       "SwipeRight"},
      {"swipe_right_over_threshold",
       {},
       {},
       {200, 400},
       {{301, 400}},
       {301, 400},
       "",
       "Pan(-,-,1.01)",
       "SwipeRight"},
      {"swipe_left_at_threshold",
       {},
       {},
       {200, 400},
       {{100, 400}},
       {100, 400},
       "",
       "Pan(-,-,-1)",
       "SwipeLeft"},
      {"pan_under_threshold",
       {},
       {},
       {200, 400},
       {{299, 400}},
       {299, 400},
       "",
       "Pan(-,-,0.99)",
       "PanEnd,SwipeCancel"},
      {"pan_under_threshold_on_button",
       b1(),
       {},
       {50, 50},
       {{149, 50}},
       {149, 50},
       "",
       "Pan(-,-,0.99)",
       "PanEnd"},
      // Vertical swipes: 200 px up, 280 px down from the top zone.
      {"swipe_up_at_threshold", {}, {}, {200, 600}, {{200, 400}}, {200, 400}, "", "Pan(1,-,-)", "SwipeUp"},
      {"swipe_up_under_threshold",
       {},
       {},
       {200, 600},
       {{200, 401}},
       {200, 401},
       "",
       "Pan(0.995,-,-)",
       "SwipeCancel"},
      {"edge_swipe_at_threshold",
       {},
       {},
       {200, 40},
       {{200, 320}},
       {200, 320},
       "",
       "Pan(-,1,-)",
       "EdgeSwipeDown"},
      {"edge_swipe_under_threshold",
       {},
       {},
       {200, 40},
       {{200, 319}},
       {200, 319},
       "",
       "Pan(-,0.996429,-)",
       "SwipeCancel"},
      {"edge_swipe_below_zone",
       {},
       {},
       {200, 41},
       {{200, 400}},
       {200, 400},
       "",
       "Nothing",
       "SwipeCancel,OutsideRelease"},
      // Scroll regions: pull commit at 200 px.
      {"pull_at_commit",
       {},
       {kList},
       {200, 100},
       {{200, 300}},
       {200, 300},
       "",
       "Pull(0.25)",
       "PullRelease(committed)"},
      {"pull_over_commit",
       {},
       {kList},
       {200, 100},
       {{200, 301}},
       {200, 301},
       "",
       "Pull(0.25125)",
       "PullRelease(committed)"},
      {"swipe_up_over_threshold",
       {},
       {},
       {200, 600},
       {{200, 399}},
       {200, 399},
       "",
       "Pan(1.005,-,-)",
       "SwipeUp"},
      {"edge_swipe_over_threshold",
       {},
       {},
       {200, 40},
       {{200, 321}},
       {200, 321},
       "",
       "Pan(-,1.00357,-)",
       "EdgeSwipeDown"},
      {"pull_under_commit",
       {},
       {kList},
       {200, 100},
       {{200, 299}},
       {200, 299},
       "",
       "Pull(0.24875)",
       "PullRelease(uncommitted)"},
      {"scroll_without_pull",
       {},
       {kList},
       {200, 300},
       {{200, 200}},
       {200, 200},
       "",
       "Redraw",
       "",
       {{9, {0, 50}}},
       {0, 150}},
      {"scroll_down_eats_offset_then_pulls",
       {},
       {kList},
       {200, 100},
       {{200, 150}},
       {200, 150},
       "",
       "Pull(0.025)",
       "PullRelease(uncommitted)",
       {{9, {0, 30}}},
       {0, 0}},
      {"scroll_within_8px_is_a_tap",
       {},
       {kList},
       {200, 100},
       {{200, 108}},
       {200, 108},
       "",
       "Nothing",
       "SwipeCancel,OutsideRelease"},
      {"horizontal_region_scrolls_sideways",
       {},
       {kRow},
       {200, 100},
       {{150, 100}},
       {150, 100},
       "",
       "Redraw",
       "",
       {},
       {50, 0}},
      {"horizontal_offset_stops_at_zero",
       {},
       {kRow},
       {200, 100},
       {{260, 100}},
       {260, 100},
       "",
       "Redraw",
       "",
       {{9, {20, 0}}},
       {0, 0}},
      // Sliders: width 100, thumb 24, left 100.
      {"slider_left_end",
       {test::slider(3, {100, 0, 100, 20}, 24)},
       {},
       {112, 10},
       {},
       {112, 10},
       "f0",
       "",
       "Message(f-1)"},
      {"slider_right_end",
       {test::slider(3, {100, 0, 100, 20}, 24)},
       {},
       {188, 10},
       {},
       {188, 10},
       "f1",
       "",
       "Message(f-2)"},
      {"slider_clamps_outside_track",
       {test::slider(3, {100, 0, 100, 20}, 24)},
       {},
       {150, 10},
       {{300, 10}},
       {20, 10},
       "f0.5",
       "Emit(f1)",
       "Message(f-1)"},
      {"vertical_slider_runs_upwards",
       {test::slider(3, {0, 0, 20, 100}, 0, true)},
       {},
       {10, 75},
       {{10, 0}},
       {10, 0},
       "f0.25",
       "Emit(f1)",
       "Message(f-2)"},
      {"slider_without_callables",
       {test::slider(3, {100, 0, 100, 20}, 24, false, false, false)},
       {},
       {150, 10},
       {{160, 10}},
       {160, 10},
       "",
       "Emit(-)",
       ""},
  };
}

// Keeps googletest's output to the row's name; the records and regions would otherwise be dumped
// as bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Recogniser : public ::testing::TestWithParam<Case> {};

TEST_P(Recogniser, TurnsAContactIntoOutcomes) {
  const Case& c = GetParam();
  GestureState s;
  // A copy, since update writes the scrolled positions back into it and the parameter is const.
  ScrollOffsets offsets = c.offsets;
  // The press gives a slider's first value at once, before any move, which is why it is checked
  // apart from the motions.
  const auto b = input::gesture::begin(s, c.records, c.regions, c.press.x, c.press.y, Clock::now());
  EXPECT_EQ(b.slider_message ? describe(*b.slider_message) : "", c.begin_message);
  // Overwritten by each move, so a row with several moves checks the outcome of the final one; the
  // earlier moves are there to set up state such as the axis lock.
  std::string last;
  for (Point m : c.moves)
    last = describe(input::gesture::update(s, c.records, offsets, config(), m.x, m.y, false));
  EXPECT_EQ(last, c.last_motion);
  EXPECT_EQ(describe(input::gesture::finish(s, c.records, config(), false, c.release.x, c.release.y)),
            c.released);
  // Rows without a region have no node 9 to scroll, and their offset_after is just the default.
  if (!c.regions.empty()) {
    EXPECT_FLOAT_EQ(offsets[9].first, c.offset_after.first);
    EXPECT_FLOAT_EQ(offsets[9].second, c.offset_after.second);
  }
  // The state object outlives a contact, so a press or anchor left behind would leak into the next
  // one.
  EXPECT_FALSE(s.pressed);
  EXPECT_FALSE(s.anchor) << "every release returns the state to idle";
}

// ValuesIn copies the vector, so the temporary returned by cases() need not outlive this
// statement.
INSTANTIATE_TEST_SUITE_P(Table, Recogniser, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Beyond six pixels a touch hold goes, and so does a pointer's in a text field (it is selecting); a
// pointer's hold on a button stays, as the pointer starts the button's drag by moving further.
TEST(Recogniser, HoldCancelsBeyondSixPixelsForTouchAndForAPointerInATextField) {
  // The fourth argument is the hold message. The text field is given none, since its hold is
  // tracked through text_field instead.
  const draw::WidgetRecord held_button = button(1, kButton, 1, 2);
  const draw::WidgetRecord field = test::text_edit(1, kButton);
  struct HoldCase {
    const draw::WidgetRecord* rec;
    Point to;
    bool pointer;
    // Whether the hold outlives the move. From the press at (50, 50), x = 56 is exactly 6 px and
    // keeps it, while 56.01 ends it for touch. The pointer at 80 is 30 px away and still keeps the
    // button's hold.
    bool kept;
  } cases[] = {{&held_button, {56, 50}, false, true}, {&held_button, {56.01f, 50}, false, false},
               {&held_button, {80, 50}, true, true},  {&field, {56, 50}, true, true},
               {&field, {56.01f, 50}, true, false},   {&field, {50, 56.01f}, false, false}};
  for (const HoldCase& h : cases) {
    const std::vector records{*h.rec};
    GestureState s;
    ScrollOffsets offsets;
    input::gesture::begin(s, records, {}, 50, 50, Clock::now());
    // begin isn't told which device pressed, so the test marks a pointer itself, and it has to do
    // so before the move that reads the mark.
    s.pointer_press = h.pointer;
    input::gesture::update(s, records, offsets, config(), h.to.x, h.to.y, false);
    // Told apart by address, which works because the cases point at the two records above instead
    // of copying them.
    const bool is_field = h.rec == &field;
    EXPECT_EQ(s.hold_started.has_value(), h.kept) << h.to.x << (is_field ? " field" : " button");
    // Beside the hold's start time, the thing it would act on must go or stay with it: the field's
    // id here, the hold message for a button.
    if (is_field) {
      EXPECT_EQ(s.text_field.has_value(), h.kept) << h.to.x;
    } else {
      EXPECT_EQ(s.hold_message.has_value(), h.kept) << h.to.x;
    }
  }
}

TEST(Recogniser, ArmsTheHoldOnlyWhenSomethingCanFire) {
  // A tap message alone has no use for a hold. A hold message, a drag message or a text field
  // does, and one of them is enough.
  struct ArmCase {
    draw::WidgetRecord rec;
    bool armed;
  } cases[] = {{button(1, kButton, 1), false},
               {button(1, kButton, 1, 2), true},
               {button(1, kButton, 1, {}, 3), true},
               {test::text_edit(1, kButton), true}};
  for (const ArmCase& a : cases) {
    GestureState s;
    const auto now = Clock::now();
    input::gesture::begin(s, {a.rec}, {}, 50, 50, now);
    // Compares an optional with a plain time: an empty one is unequal to any time, so this covers
    // both cases. It also shows that the hold counts from the time handed to begin, not from a
    // later clock reading.
    EXPECT_EQ(s.hold_started == now, a.armed);
    EXPECT_EQ(s.hold_point.has_value(), a.armed);
  }
}

TEST(Recogniser, ADragMovesAndDropsWherever) {
  const std::vector records{button(1, kButton, 1)};
  GestureState s;
  ScrollOffsets offsets;
  input::gesture::begin(s, records, {}, 50, 50, Clock::now());
  // The last argument says that a drag is under way. It overrides the tap, pan and scroll rules,
  // and the point is passed through as it is; adding the surface's origin is left to the
  // dispatcher.
  EXPECT_EQ(describe(input::gesture::update(s, records, offsets, config(), 60, 70, true)), "DragMove(60,70)");
  EXPECT_EQ(describe(input::gesture::finish(s, records, config(), true, 61, 71)), "DragDrop(61,71)");
  // The finish above returned the state to idle, so the flag is set again by hand. Here the
  // argument is false: the state's own flag is enough for a drop, and (5, 6) needs no press before
  // it.
  s.dragging = true;
  EXPECT_EQ(describe(input::gesture::finish(s, records, config(), false, 5, 6)), "DragDrop(5,6)");
}

TEST(Recogniser, AVanishedRecordEndsWithoutATap) {
  // The slider is there at the press but missing from the list given to update and finish, as when
  // a new layout drops a widget during a contact.
  const std::vector records{test::slider(3, {100, 0, 100, 20}, 24)};
  GestureState s;
  ScrollOffsets offsets;
  input::gesture::begin(s, records, {}, 150, 10, Clock::now());
  // With its record gone the slider has no track to work out a value from, so the move gives no
  // Emit, and the release below sends no message either.
  EXPECT_EQ(describe(input::gesture::update(s, {}, offsets, config(), 160, 10, false)), "Nothing");
  EXPECT_EQ(describe(input::gesture::finish(s, {}, config(), false, 160, 10)), "");
  input::gesture::begin(s, {button(1, kButton, 1)}, {}, 50, 50, Clock::now());
  // The pressed widget is gone: no tap, and no outside release either, since something was pressed.
  EXPECT_EQ(describe(input::gesture::finish(s, {}, config(), false, 50, 50)), "");
}

// A contact that goes without its release (its surface went, the compositor took the touch): what it moved
// ends as its release would where it was last seen, what it only pressed ends unsent, and nothing of it
// stays behind. `released` is what the cancel gives; the motions' outcomes are not looked at.
TEST(Recogniser, ACancelledContactEndsWhatItMovedAndDropsWhatItOnlyPressed) {
  // Has a tap, a hold and a drag message, so the cancel has something of each kind to forget.
  const std::vector held{button(1, kButton, 1, 2, 3)};
  const std::vector slider{test::slider(3, {100, 0, 100, 20}, 24)};
  // Reuses the table's struct, but the two "" before the expected outcomes are fillers that nobody
  // compares: the slider's press at 150 would in fact give f0.5. Distances sit clearly on one side
  // of each limit: 63 and 70 px sideways settle where 150 swipes, an edge pull of 290 opens where
  // 140 falls back, and a list pull of 210 commits. The last three rows differ from a release,
  // which would send the tap, the OutsideRelease and the slider's release value.
  const Case cases[] = {
      {"pan_settles", {}, {}, {200, 400}, {{137, 400}}, {137, 400}, "", "", "PanEnd,SwipeCancel"},
      {"pan_on_a_button_settles", held, {}, {50, 50}, {{120, 50}}, {120, 50}, "", "", "PanEnd"},
      {"pan_past_threshold_swipes", {}, {}, {300, 400}, {{150, 400}}, {150, 400}, "", "", "SwipeLeft"},
      {"edge_pull_past_threshold_opens",
       {},
       {},
       {200, 10},
       {{200, 300}},
       {200, 300},
       "",
       "",
       "EdgeSwipeDown"},
      {"edge_pull_short_of_it_falls_back",
       {},
       {},
       {200, 10},
       {{200, 150}},
       {200, 150},
       "",
       "",
       "SwipeCancel"},
      {"swipe_up", {}, {}, {200, 600}, {{200, 350}}, {200, 350}, "", "", "SwipeUp"},
      {"scroll_pull", {}, {kList}, {200, 100}, {{200, 310}}, {200, 310}, "", "", "PullRelease(committed)"},
      {"tap_on_a_button_sends_nothing", held, {}, {50, 50}, {}, {50, 50}, "", "", ""},
      {"press_on_empty_space_is_no_outside_release",
       {},
       {},
       {300, 400},
       {},
       {300, 400},
       "",
       "",
       "SwipeCancel"},
      {"slider_sends_no_release_value", slider, {}, {150, 10}, {{160, 10}}, {160, 10}, "", "", ""},
  };
  for (const Case& c : cases) {
    // These rows share one test, so the name has to be added to failure messages by hand.
    SCOPED_TRACE(c.name);
    GestureState s;
    ScrollOffsets offsets;
    input::gesture::begin(s, c.records, c.regions, c.press.x, c.press.y, Clock::now());
    for (Point m : c.moves) input::gesture::update(s, c.records, offsets, config(), m.x, m.y, false);
    // Takes the same arguments as finish; the point is where the contact was last seen, which in
    // these rows equals the last move or, without one, the press.
    EXPECT_EQ(describe(input::gesture::cancel(s, c.records, config(), false, c.release.x, c.release.y)),
              c.released);
    // From here on the state is checked field by field, so a field added to GestureState is
    // covered only once it is named here.
    EXPECT_FALSE(s.in_contact());
    EXPECT_FALSE(s.hold_started || s.hold_message || s.drag_message || s.text_field);
    // The state holds the pressed regions itself, so they must be emptied along with the active
    // one, or a later contact could scroll a list it never touched.
    EXPECT_TRUE(s.regions.empty());
    EXPECT_FALSE(s.active_region.axis);
    EXPECT_EQ(s.pull, 0.0f);
    EXPECT_FALSE(s.scrolling || s.scrolled || s.horizontal_pan || s.vertical_moved || s.pointer_press);
    EXPECT_EQ(s.axis_lock, input::gesture::AxisLock::None);
  }
}

}  // namespace
}  // namespace ovk
