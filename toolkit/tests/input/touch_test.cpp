// Touch handling fed with recorded event sequences, without a compositor.
#include "input/touch.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "input/hold.hpp"
#include "input/seat.hpp"
#include "input_app.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using input::Clock;
using input::TouchEvent;
namespace te = input::touch_event;
using Strings = std::vector<std::string>;

// The fixture's clock returns this value, and no test here advances it. Time therefore stands
// still for the handlers, and the hold tests pass later times to drag_tick themselves.
Clock::time_point g_now = Clock::now();

// The tests choose their coordinates from this layout: three 100 px buttons side by side along the
// top, a slider from y 200, a text field from y 300 to 350, and a scroll region from y 400 to 800.
// Button 2 repeats, and button 3 also has long-press message 30. Points such as (350, 30) or (300,
// 380) hit none of them.
struct TouchFixture : test::InputFixture {
  TouchFixture() {
    data.clock.now = [] { return g_now; };
    data.main.layout.records = {
        test::button(1, {0, 0, 100, 100}, 1),       test::button(2, {100, 0, 100, 100}, 2, {}, {}, true),
        test::button(3, {200, 0, 100, 100}, 3, 30), test::slider(4, {0, 200, 124, 40}, 24),
        test::text_edit(5, {0, 300, 400, 50}, 9),
    };
    data.main.layout.scroll_regions = {{{0, 400, 400, 400}, 6, draw::ScrollAxis::Vertical}};
  }
  // Passing false for frame leaves the events queued, as if the compositor had not yet closed the
  // group.
  void feed(std::vector<TouchEvent> events, bool frame = true) {
    for (auto& e : events) input::touch::queue_event(data, std::move(e));
    if (frame) input::touch::frame(data);
  }
  // The 7 is the serial that the tests look for in contact.last_serial; the empty braces leave the
  // target at its default, the main surface.
  static te::Down down(std::int32_t id, float x, float y) { return te::Down{7, {}, id, x, y}; }
};

TEST(Touch, ATapOnAButtonQueuesItsMessageOnRelease) {
  TouchFixture f;
  f.feed({f.down(0, 50, 50)});
  EXPECT_TRUE(f.data.pending.empty());
  EXPECT_TRUE(f.data.main.dirty);
  EXPECT_TRUE(f.data.main.needs_relayout) << "the first press moves the focus there";
  EXPECT_EQ(f.data.contact.last_serial, 7u);
  f.data.main.dirty = false;
  f.data.main.needs_relayout = false;
  f.feed({te::Up{0}}, false);  // the last finger lifting needs no frame
  EXPECT_EQ(f.pending(), Strings{"1"});
  EXPECT_TRUE(f.data.main.dirty);
  EXPECT_FALSE(f.data.main.needs_relayout);
  EXPECT_TRUE(f.data.touch.surfaces.empty());
  // A second tap on the focused button repaints only what changed.
  f.data.main.dirty = false;
  f.feed({f.down(0, 50, 50)});
  EXPECT_TRUE(f.data.main.dirty);
  EXPECT_FALSE(f.data.main.needs_relayout) << "press and release repaint only what changed";
  f.feed({te::Up{0}}, false);
  EXPECT_FALSE(f.data.main.needs_relayout);
}

// Events are queued first and acted on by frame(), so the press must not show before that call.
// The unrelated event queued behind it must not disturb it either.
TEST(Touch, EventsWaitForTheirFrame) {
  TouchFixture f;
  f.feed({f.down(0, 50, 50), te::Other{}}, false);
  EXPECT_FALSE(f.data.main.input.gesture.pressed);
  input::touch::frame(f.data);
  EXPECT_EQ(f.data.main.input.gesture.pressed, 1u);
}

TEST(Touch, PositionsAreScaledToBufferPixels) {
  TouchFixture f;
  f.data.main.buffer_scale = 2;
  f.feed({f.down(0, 60, 25)});  // buffer (120, 50): the second button
  // Unscaled, (60, 25) would lie on button 1, so a 2 here proves that the scale was applied before
  // the hit test.
  EXPECT_EQ(f.data.main.input.gesture.pressed, 2u);
}

TEST(Touch, OnlyTheFirstFingerDrivesTheSurface) {
  TouchFixture f;
  f.feed({f.down(0, 50, 50), f.down(1, 250, 50)});
  // The owner is an optional finger id and 0 is a valid id, so ownership is compared by value
  // here, while the check at the end of the test asks whether there is an owner at all.
  EXPECT_EQ(f.data.main.input.touch_owner, 0);
  EXPECT_EQ(f.data.main.input.gesture.pressed, 1u);
  EXPECT_EQ(f.data.main.input.secondary_touches.size(), 1u);
  f.feed({te::Up{1}});
  EXPECT_TRUE(f.data.pending.empty());
  EXPECT_EQ(f.data.main.input.gesture.pressed, 1u) << "lifting the second finger changes nothing";
  // The second finger's down moved the last position onto another button: the first finger releases
  // there, so no tap.
  f.feed({te::Up{0}});
  EXPECT_TRUE(f.data.pending.empty());
  EXPECT_FALSE(f.data.main.input.touch_owner);
}

TEST(Touch, DownsOnWallpaperSurfacesAreIgnored) {
  TouchFixture f;
  te::Down d = f.down(0, 50, 50);
  d.target.secondary = true;
  f.feed({d});
  EXPECT_FALSE(f.data.main.input.touch_owner);
  // The serial is recorded even though the down itself is ignored.
  EXPECT_EQ(f.data.contact.last_serial, 7u);
}

TEST(Touch, ALongPressFiresOnceAt500ms) {
  TouchFixture f;
  const auto t0 = g_now;
  f.feed({f.down(0, 250, 50)});
  EXPECT_EQ(input::hold::hold_deadline(f.data), t0 + 500ms);
  input::hold::drag_tick(f.data, t0 + 499ms);
  EXPECT_TRUE(f.data.pending.empty());
  input::hold::drag_tick(f.data, t0 + 500ms);
  // Reading pending() does not empty it, so the lists in these tests are cumulative. An unchanged
  // list after the next tick means that nothing more was sent.
  EXPECT_EQ(f.pending(), Strings{"30"});
  input::hold::drag_tick(f.data, t0 + 900ms);
  EXPECT_EQ(f.pending(), Strings{"30"}) << "a hold fires once";
  EXPECT_FALSE(input::hold::hold_deadline(f.data));
}

// The finger moves 6.5 px and is still well inside button 3, so it is the distance that cancels
// the hold, not leaving the widget.
TEST(Touch, MovingMoreThan6pxCancelsTheHold) {
  TouchFixture f;
  const auto t0 = g_now;
  f.feed({f.down(0, 250, 50), te::Motion{0, 256.5f, 50}});
  input::hold::drag_tick(f.data, t0 + 600ms);
  EXPECT_TRUE(f.data.pending.empty());
}

// The slider is 124 px wide with a 24 px thumb, so the thumb's centre travels 100 px, starting at
// x = 12. A press at 12 gives 0, and moving to 62 gives (62 - 12) / 100 = 0.5. The release closure
// then reports -1 - 0.5 = -1.5.
TEST(Touch, ASliderDragCallsItsChangeClosure) {
  TouchFixture f;
  f.feed({f.down(0, 12, 220)});
  EXPECT_EQ(f.pending(), Strings{"f0"});
  f.clear_flags();
  f.feed({te::Motion{0, 62, 220}});
  EXPECT_EQ(f.pending(), (Strings{"f0", "f0.5"}));
  EXPECT_TRUE(f.data.main.dirty && f.data.main.needs_relayout);
  f.feed({te::Up{0}});
  EXPECT_EQ(f.pending(), (Strings{"f0", "f0.5", "f-1.5"})) << "the release reports the final value";
}

// Moving the finger up increases the offset by the same distance: 700 to 650 gives 50, and going
// on to 600 gives 100 in total. The key 6 is the node of the fixture's scroll region.
TEST(Touch, AScrollMovesTheScrollOffset) {
  TouchFixture f;
  f.feed({f.down(0, 200, 700), te::Motion{0, 200, 650}});
  EXPECT_FLOAT_EQ(f.data.main.layout.scroll_offsets[6].second, 50);
  f.feed({te::Motion{0, 200, 600}});
  EXPECT_FLOAT_EQ(f.data.main.layout.scroll_offsets[6].second, 100);
  f.feed({te::Up{0}});
  EXPECT_TRUE(f.data.pending.empty()) << "a scroll is no tap";
}

TEST(Touch, ADownOnEmptySpaceClearsFocus) {
  TouchFixture f;
  f.data.main.focus = 1;
  // This point is below the text field, which ends at y 350, and above the scroll region, which
  // starts at 400.
  f.feed({f.down(0, 300, 380)});
  EXPECT_FALSE(f.data.main.focus);
  f.feed({te::Up{0}, f.down(1, 50, 50)});
  EXPECT_EQ(f.data.main.focus, 1u);
}

TEST(Touch, ThePasswordEyeQueuesItsToggle) {
  TouchFixture f;
  // The eye is at the right end of the 400 px field, and its message is sent on the press, without
  // waiting for the release.
  f.feed({f.down(0, 390, 320)});
  EXPECT_EQ(f.pending(), Strings{"9"});
  f.feed({te::Up{0}, f.down(1, 100, 320)});
  EXPECT_EQ(f.pending(), Strings{"9"}) << "the rest of the field does not toggle";
}

// The repeat timer runs on a real event loop in real time, unlike the frozen fixture clock, so
// this test has to wait.
TEST(Touch, ARepeatingButtonSendsAtOnceThenAfterTheDelay) {
  TouchFixture f;
  auto loop = platform::EventLoop::try_new();
  ASSERT_TRUE(loop);
  f.data.loop = loop->get();
  f.data.repeat_delay = 40;
  f.feed({f.down(0, 150, 50)});
  EXPECT_EQ(f.pending(), Strings{"2"});
  ASSERT_TRUE(f.data.contact.button_repeat);
  // The id is copied now because the release empties button_repeat. With the copy, the test can
  // also check that the timer itself has left the loop.
  const auto timer = *f.data.contact.button_repeat;
  const auto until = Clock::now() + 100ms;  // one repeat after 40 ms, the next only at 160 ms
  while (Clock::now() < until) ASSERT_TRUE((*loop)->dispatch(until - Clock::now()));
  EXPECT_EQ(f.pending(), (Strings{"2", "2"}));
  f.feed({te::Up{0}});
  EXPECT_EQ(f.pending(), (Strings{"2", "2"})) << "its release sends nothing more";
  EXPECT_FALSE(f.data.contact.button_repeat);
  EXPECT_FALSE((*loop)->contains(timer));
  // The data holds a plain pointer, and the local loop, declared after the fixture, is destroyed
  // before it. Clearing the pointer keeps the fixture's teardown from reaching a dead loop.
  f.data.loop = nullptr;
}

TEST(Touch, ACancelLeavesNothingArmed) {
  TouchFixture f;
  auto loop = platform::EventLoop::try_new();
  ASSERT_TRUE(loop);
  f.data.loop = loop->get();
  f.feed({f.down(0, 150, 50), f.down(1, 250, 60)});
  // Set by hand so that cancel has a drag to clear as well as the press, the repeat and the second
  // finger.
  f.data.main.input.gesture.dragging = true;
  // This motion stays queued without a frame, so cancel has to drop waiting events too.
  f.feed({te::Motion{0, 160, 60}}, false);
  input::touch::cancel(f.data);
  const auto& g = f.data.main.input.gesture;
  EXPECT_FALSE(g.pressed || g.hold_started || g.dragging || f.data.main.input.touch_owner);
  EXPECT_TRUE(f.data.main.input.secondary_touches.empty());
  EXPECT_TRUE(f.data.touch.surfaces.empty());
  EXPECT_TRUE(f.data.touch.queue.events.empty());
  EXPECT_FALSE(f.data.contact.button_repeat);
  EXPECT_FALSE(input::touch::reset_touch_state(f.data)) << "nothing left once reset";
  f.data.loop = nullptr;
}

// The compositor takes the touch sequence over: each gesture ends as its release would where its finger
// last was, before the state goes.
TEST(Touch, ACancelEndsEachGestureAsItsReleaseWould) {
  // The two pulls start at the same point and cover 300 px and 100 px, one on each side of the
  // opening threshold. The drag flag is set by hand between the press and the motion, and ended
  // lists the application calls expected in order.
  struct Case {
    const char* name;
    Point press, to;
    bool drag;
    Strings ended;
  } cases[] = {
      {"pan settles", {300, 150}, {240, 150}, false, {"horizontal_pan(0)", "gesture_released(SwipeCancel)"}},
      {"pull from the top edge past its threshold opens",
       {350, 30},
       {350, 330},
       false,
       {"gesture_released(EdgeSwipeDown)"}},
      {"pull short of it falls back", {350, 30}, {350, 130}, false, {"gesture_released(SwipeCancel)"}},
      {"drag drops where it was", {250, 50}, {260, 60}, true, {"drop_item(260,60)"}},
      {"press on a button sends nothing", {50, 50}, {50, 50}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TouchFixture f;
    f.feed({f.down(0, c.press.x, c.press.y)});
    f.data.main.input.gesture.dragging = c.drag;
    f.feed({te::Motion{0, c.to.x, c.to.y}});
    // Calls made while the finger was moving are dropped, so the comparison sees just those that
    // cancel makes.
    f.app->calls.clear();
    input::touch::cancel(f.data);
    EXPECT_EQ(f.app->calls, c.ended);
    EXPECT_TRUE(f.data.pending.empty()) << "no tap";
    EXPECT_FALSE(f.data.main.input.gesture.in_contact());
  }
}

TEST(Touch, LosingTheCapabilityMidGesturePrintsOnce) {
  TouchFixture f;
  f.feed({f.down(0, 50, 50)});
  testing::internal::CaptureStderr();
  input::seat::capability_lost(f.data, nullptr, input::seat::Capability::Touch);
  // The first call has already reset the touch state, so this one finds nothing stale and must
  // stay silent.
  input::seat::capability_lost(f.data, nullptr, input::seat::Capability::Touch);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ovk] touch capability removed mid-gesture — reset stale touch state\n");
  EXPECT_FALSE(f.data.main.input.gesture.pressed);
}

TEST(Touch, TouchesOnSurfacesTheToolkitDoesNotKnowAreIgnored) {
  // A subsurface, or an overlay destroyed before its events were read: the finger is on no widget of
  // ours, and its coordinates must not press whatever lies at that point of the main surface.
  TouchFixture f;
  te::Down d = f.down(0, 50, 50);
  d.target.unknown = true;
  // The motion matters as well: the finger was never registered, and its movement must not be
  // taken for a finger on the main surface.
  f.feed({d, te::Motion{0, 60, 60}});
  EXPECT_FALSE(f.data.main.input.touch_owner);
  EXPECT_FALSE(f.data.main.input.gesture.pressed);
  EXPECT_TRUE(f.data.main.input.secondary_touches.empty()) << "its motion is no second finger on main";
  f.feed({te::Up{0}});
  EXPECT_TRUE(f.data.pending.empty());
  EXPECT_FALSE(input::touch::reset_touch_state(f.data)) << "nothing was left behind";
}

// The finger is still mapped to overlay 3 when that overlay is erased. Its later events must
// remove the mapping without falling back to the main surface, where the same coordinates lie on
// button 1.
TEST(Touch, AFingerOnAnOverlayThatWentAwayReachesNothing) {
  TouchFixture f;
  f.add_overlay(3, 100, 100, Anchors{});
  te::Down d = f.down(0, 50, 50);
  d.target.key = SurfaceKey::overlay(3);
  f.feed({d});
  EXPECT_EQ(f.data.overlays[3].input.touch_owner, 0);
  f.data.overlays.erase(3);
  // The flags are reset so that a dirty main surface could only come from the events that follow.
  f.clear_flags();
  f.feed({te::Motion{0, 60, 60}, te::Up{0}});
  EXPECT_TRUE(f.data.touch.surfaces.empty());
  EXPECT_TRUE(f.data.main.input.secondary_touches.empty());
  EXPECT_FALSE(f.data.main.dirty);
  EXPECT_TRUE(f.data.pending.empty());
}

TEST(Touch, ADownOnAnOverlayGoneBeforeItIsHandledIsIgnored) {
  TouchFixture f;
  te::Down d = f.down(0, 50, 50);
  // No overlay 9 was ever added, so the lookup fails at the down itself and no mapping may be
  // stored for the finger.
  d.target.key = SurfaceKey::overlay(9);
  f.feed({d});
  EXPECT_FALSE(f.data.main.input.touch_owner);
  EXPECT_TRUE(f.data.touch.surfaces.empty());
}

TEST(Touch, LosingTouchCancelsItsHoldAndRepeat) {
  TouchFixture f;
  auto loop = platform::EventLoop::try_new();
  ASSERT_TRUE(loop);
  f.data.loop = loop->get();
  // No fixture button has both a repeat and a long press, so button 2 is replaced by one that arms
  // both timers with a single press.
  f.data.main.layout.records[1] = test::button(2, {100, 0, 100, 100}, 2, 20, {}, true);
  f.feed({f.down(0, 150, 50)});  // an auto-repeating button with a long press
  ASSERT_TRUE(f.data.contact.button_repeat);
  ASSERT_TRUE(input::hold::hold_deadline(f.data));
  // The capture keeps the expected warning out of the test output; its text is checked in another
  // test.
  testing::internal::CaptureStderr();
  input::seat::capability_lost(f.data, nullptr, input::seat::Capability::Touch);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(f.data.contact.button_repeat);
  EXPECT_FALSE(input::hold::hold_deadline(f.data));
  EXPECT_FALSE(f.data.main.input.gesture.pressed);
  f.data.loop = nullptr;
}

// Both limits are inclusive: 400 ms and 6 px still pair, while 401 ms or 6.01 px do not. A second
// tap stamped 5 ms before the first pairs as well, so timestamps slightly out of order are
// tolerated.
TEST(DoubleTap, PairsWithin400msAnd6px) {
  struct Case {
    std::chrono::milliseconds after;
    float dx;
    bool pair;
  } cases[] = {{400ms, 0, true}, {401ms, 0, false}, {0ms, 6.0f, true}, {0ms, 6.01f, false}, {-5ms, 0, true}};
  for (const Case& c : cases) {
    input::DoubleTap t;
    const auto t0 = Clock::now();
    EXPECT_FALSE(t.register_tap({10, 10}, t0));
    EXPECT_EQ(t.register_tap({10 + c.dx, 10}, t0 + c.after), c.pair) << c.after.count() << " " << c.dx;
  }
  input::DoubleTap t;
  const auto t0 = Clock::now();
  t.register_tap({0, 0}, t0);
  EXPECT_TRUE(t.register_tap({0, 0}, t0 + 10ms));
  // Time and distance would both allow a pair here, so the false result shows that a completed
  // pair is forgotten and its second tap is not reused as a first.
  EXPECT_FALSE(t.register_tap({0, 0}, t0 + 20ms)) << "a third tap starts a new pair";
}

}  // namespace
}  // namespace ovk
