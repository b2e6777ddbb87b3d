// Pointer handling fed with recorded frames, without a compositor; press-and-hold and cursor shapes.
#include <gtest/gtest.h>

#include <algorithm>

#include "input/cursor.hpp"
#include "input/hold.hpp"
#include "input/pointer/frame.hpp"
#include "input/pointer/motion.hpp"
#include "input/pointer/press.hpp"
#include "input/seat.hpp"
#include "input_app.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using input::Clock;
using input::PointerEvent;
namespace pe = input::pointer_event;
using Strings = std::vector<std::string>;

// The time the toolkit sees in these tests. It lives outside the fixture so that a lambda without
// captures can return it, and it keeps its value from test to test: one that moves it must put it
// back.
Clock::time_point g_now = Clock::now();

constexpr std::uint32_t kLeft = input::pointer::press::kLeftButton;
constexpr std::uint32_t kRight = input::pointer::press::kRightButton;

// One layout for most tests. Three 100 px buttons stand in a row at the top, the slider starts at
// y 200 and the text field at y 300; from y 400 down, region 6 takes the left half and region 7
// the right. Button 3 has a tap message 3, a long-press message 30 and a drag message 31. The
// gaps, such as y 150 or 380, are empty space.
struct PointerFixture : test::InputFixture {
  PointerFixture() {
    data.clock.now = [] { return g_now; };
    data.pointer.target = input::Target{};  // the pointer is on the main surface
    auto tip = test::button(1, {0, 0, 100, 100}, 1);
    tip.tooltip = "first";
    auto tip2 = test::button(2, {100, 0, 100, 100}, 2);
    tip2.tooltip = "second";
    auto field = test::text_edit(5, {0, 300, 400, 50});
    field.cursor = CursorShape::Text;
    data.main.layout.records = {tip, tip2, test::button(3, {200, 0, 100, 100}, 3, 30, 31),
                                test::slider(4, {0, 200, 124, 40}, 24), field};
    data.main.layout.scroll_regions = {{{0, 400, 200, 400}, 6, draw::ScrollAxis::Vertical},
                                       {{200, 400, 200, 400}, 7, draw::ScrollAxis::Horizontal}};
  }
  void frame(std::vector<PointerEvent> events) { input::pointer::frame::pointer_frame(data, events); }
  void move(float x, float y) { frame({pe::Motion{x, y}}); }
  // Press and release come in two frames with different serials, 5 and 6, so a test can tell which
  // of them was kept.
  void click(float x, float y, std::uint32_t button = kLeft) {
    frame({pe::Motion{x, y}, pe::Button{5, button, true}});
    frame({pe::Button{6, button, false}});
  }
};

TEST(Pointer, AClickOnAButtonQueuesItsMessage) {
  PointerFixture f;
  f.frame({pe::Enter{3, {}, 10, 10}});
  EXPECT_EQ(f.data.pointer.enter_serial, 3u);
  f.click(50, 50);
  EXPECT_EQ(f.pending(), Strings{"1"});
  // The release carried 6, so the serial of the press is kept and not overwritten.
  EXPECT_EQ(f.data.pointer.press_serial, 5u);
  EXPECT_FALSE(f.data.main.input.gesture.pointer_press) << "released";
}

// A hover change repaints the existing tree and needs neither a new layout nor a rebuilt view.
// Whether it repaints at all depends on the widgets that gain and lose the hover.
TEST(Pointer, HoverChangesSetOnlyTheDirtyFlag) {
  PointerFixture f;
  f.move(50, 50);
  EXPECT_EQ(f.data.main.hovered, 1u);
  EXPECT_TRUE(f.data.main.dirty);
  EXPECT_FALSE(f.data.main.needs_relayout);
  EXPECT_FALSE(f.data.view_flag || f.data.overlays_flag);
  f.clear_flags();
  f.move(60, 60);
  EXPECT_FALSE(f.data.main.dirty) << "same widget";
  // Between the text field, which ends at y 350, and the scroll regions, which start at y 400:
  // nothing is hovered there.
  f.move(300, 380);
  EXPECT_FALSE(f.data.main.hovered);
  EXPECT_TRUE(f.data.main.dirty) << "the widget losing the hover repaints";
  f.clear_flags();
  // The hover came from empty space, so no other widget loses its look here and the flag tells
  // about the slider alone.
  f.move(50, 220);
  EXPECT_EQ(f.data.main.hovered, 4u);
  EXPECT_FALSE(f.data.main.dirty) << "sliders have no hover look";
}

TEST(Pointer, TooltipsWaitFromTheFirstSettleOnAWidget) {
  PointerFixture f;
  const auto t0 = g_now;
  f.move(50, 50);
  ASSERT_TRUE(f.data.pointer.pending_tooltip);
  // The wait is 600 ms from the first motion on the widget.
  EXPECT_EQ(f.data.pointer.pending_tooltip->show_at, t0 + 600ms);
  EXPECT_EQ(f.data.pointer.pending_tooltip->text, "first");
  g_now = t0 + 100ms;
  f.move(60, 50);
  EXPECT_EQ(f.data.pointer.pending_tooltip->show_at, t0 + 600ms) << "moving within does not restart it";
  // Another widget starts a new wait from the current time: 100 ms + 600 ms = 700 ms after t0.
  f.move(150, 50);
  EXPECT_EQ(f.data.pointer.pending_tooltip->show_at, t0 + 700ms);
  EXPECT_EQ(f.data.pointer.pending_tooltip->text, "second");
  // Set by hand, so the press finds both a shown tooltip and a waiting one. Taking down the shown
  // one changes the overlays, hence the flag checked below.
  f.data.pointer.active_tooltip = input::ActiveTooltip{"second", SurfaceKey::main(), {}};
  f.frame({pe::Button{5, kLeft, true}});
  EXPECT_FALSE(f.data.pointer.pending_tooltip);
  EXPECT_FALSE(f.data.pointer.active_tooltip);
  EXPECT_TRUE(f.data.overlays_flag);
  // The tests share the clock, so the 100 ms step is undone.
  g_now = t0;
}

TEST(Pointer, APressNeverLosesItsHoldToMovement) {
  PointerFixture f;
  const auto t0 = g_now;
  auto& records = f.data.main.layout.records;
  // Without a drag message, movement has no drag to start in place of the hold. The 20 px move
  // below stays on the button.
  records[2] = test::button(3, {200, 0, 100, 100}, 3, 30);  // long press, no drag
  f.frame({pe::Motion{250, 50}, pe::Button{5, kLeft, true}, pe::Motion{270, 50}});
  // Exactly 500 ms is enough; the hold does not have to exceed it.
  input::hold::drag_tick(f.data, t0 + 500ms);
  EXPECT_EQ(f.pending(), Strings{"30"});
}

// The distance is measured from the press at x 250. At 274 it is exactly 24 px and nothing starts,
// at 274.5 it is 24.5 px and the drag begins.
TEST(Pointer, ADragStartsByMovingMoreThan24px) {
  PointerFixture f;
  f.frame({pe::Motion{250, 50}, pe::Button{5, kLeft, true}, pe::Motion{274, 50}});
  // Counts the updates alone, so other calls logged during the small move do not matter here; they
  // are cleared before the drag starts.
  auto updates = [&] {
    return std::count_if(f.app->calls.begin(), f.app->calls.end(),
                         [](const std::string& c) { return c.starts_with("update("); });
  };
  EXPECT_EQ(updates(), 0) << "24 px is not yet a drag";
  f.app->calls.clear();
  f.move(274.5f, 50);
  // A drag begun by movement applies its message at once, without the queue. The drag is then
  // reported first where the press was and next where the pointer is now, so the application can
  // tell what was picked up.
  EXPECT_EQ(f.app->calls, (Strings{"update(31)", "drag_motion(250,50)", "drag_motion(274.5,50)"}));
  EXPECT_TRUE(f.data.main.input.gesture.dragging);
  EXPECT_TRUE(f.data.pending.empty()) << "the long press is not sent";
  // Long after the 500 ms the hold stays silent, because the drag has taken its place.
  input::hold::drag_tick(f.data, g_now + 1s);
  EXPECT_TRUE(f.data.pending.empty());
  f.frame({pe::Button{6, kLeft, false}});
  // The button event has no coordinates, so the drop uses the position of the last motion.
  EXPECT_EQ(f.app->calls.back(), "drop_item(274.5,50)");
  EXPECT_FALSE(f.data.main.input.gesture.dragging);
}

// Held without moving, button 3 sends its long-press message and then starts the drag. Unlike a
// drag begun by movement, both messages are queued and the position waits in drag_positions for
// the loop to deliver.
TEST(Pointer, HoldingStillSendsBothMessagesAfter500ms) {
  PointerFixture f;
  const auto t0 = g_now;
  f.frame({pe::Motion{250, 50}, pe::Button{5, kLeft, true}});
  input::hold::drag_tick(f.data, t0 + 500ms);
  EXPECT_EQ(f.pending(), (Strings{"30", "31"}));
  ASSERT_EQ(f.data.drag_positions.size(), 1u);
  EXPECT_EQ(f.data.drag_positions[0].x, 250);
  EXPECT_TRUE(f.data.view_flag && f.data.overlays_flag);
  EXPECT_TRUE(f.data.main.input.gesture.dragging);
}

// On a widget with a long-press message a right click sends that message without any wait, and
// neither the tap nor the drag message. Button 1 has a tap message and a tooltip but no long
// press, so nothing is added for it.
TEST(Pointer, RightClicks) {
  PointerFixture f;
  f.click(250, 50, kRight);
  EXPECT_EQ(f.pending(), Strings{"30"});
  EXPECT_TRUE(f.data.main.needs_relayout);
  f.click(50, 320, kRight);
  EXPECT_EQ(f.data.main.focus, 5u) << "a right click focuses the field before its menu opens";
  f.click(50, 50, kRight);
  EXPECT_EQ(f.pending(), Strings{"30"}) << "nothing for other widgets";
}

TEST(Pointer, WheelScrollsScrollRegions) {
  // The two pairs are the x and y offsets expected of region 6, the vertical list, and region 7,
  // the horizontal row. A wheel value counts ten times, so 10 scrolls 100 px, while finger and
  // unnamed sources count as they are. Scrolling up from the start stays at 0. The row adds both
  // axes: (2 + 3) × 10 = 50.
  struct Case {
    pe::Axis axis;
    Point at;
    std::pair<float, float> list, row;
  } cases[] = {
      {{0, 10, pe::AxisSource::Wheel}, {100, 500}, {0, 100}, {0, 0}},
      {{0, 10, pe::AxisSource::Finger}, {100, 500}, {0, 10}, {0, 0}},
      {{0, 10, pe::AxisSource::None}, {100, 500}, {0, 10}, {0, 0}},
      {{0, -10, pe::AxisSource::Wheel}, {100, 500}, {0, 0}, {0, 0}},
      {{0, 3, pe::AxisSource::Wheel}, {300, 500}, {0, 0}, {30, 0}},
      {{2, 3, pe::AxisSource::Wheel}, {300, 500}, {0, 0}, {50, 0}},
  };
  for (const Case& c : cases) {
    PointerFixture f;
    f.frame({pe::Motion{c.at.x, c.at.y}, c.axis});
    auto& offs = f.data.main.layout.scroll_offsets;
    EXPECT_EQ(offs[6], c.list) << c.axis.vertical;
    EXPECT_EQ(offs[7], c.row) << c.axis.vertical;
    EXPECT_TRUE(f.data.main.needs_relayout);
    EXPECT_FALSE(f.data.view_flag);
  }
  PointerFixture f;
  // Over a button no region takes the wheel. The views are then marked for a rebuild, which
  // scrolling inside a region avoids.
  f.frame({pe::Motion{50, 50}, pe::Axis{0, 1, pe::AxisSource::Wheel}});
  EXPECT_TRUE(f.data.view_flag && f.data.overlays_flag) << "outside every region";
}

TEST(Pointer, AReleaseOnEmptySpaceOfAnOverlayDismissesIt) {
  PointerFixture f;
  // The overlay has no records, so any point on it is empty space.
  f.add_overlay(2, 200, 200, Anchors{});
  OverlaySpec decl;
  decl.id = 2;
  decl.dismiss = test::msg(20);
  // The dismiss message is taken from what the application declares, so the overlay needs a
  // declaration with the same id as well as a surface.
  f.app->overlay_list.push_back(decl);
  f.frame({pe::Enter{1, {SurfaceKey::overlay(2), false}, 100, 100}, pe::Button{6, kLeft, false}});
  EXPECT_EQ(f.pending(), Strings{"20"});
}

TEST(Pointer, EventsOnWallpaperSurfacesAreIgnored) {
  PointerFixture f;
  // The true in the target marks a wallpaper surface. The point lies on button 1 of the main
  // surface, so handling these events would show as a hover and a press.
  f.frame({pe::Enter{1, {SurfaceKey::main(), true}, 50, 50}, pe::Motion{50, 50}, pe::Button{5, kLeft, true}});
  EXPECT_FALSE(f.data.main.hovered);
  EXPECT_FALSE(f.data.main.input.gesture.pressed);
}

TEST(Pointer, EventsOnSurfacesTheToolkitDoesNotKnowAreIgnored) {
  // A subsurface, or an overlay destroyed before the leave arrived: its coordinates are not the main
  // surface's, so they must neither hover nor press what lies there.
  struct Case {
    const char* name;
    // In the first case the key still says main and just the last flag tells that the surface is
    // unknown, so the key alone must not decide where events go.
    input::Target target;
    bool remove_overlay;
  } cases[] = {
      {"unknown surface", {SurfaceKey::main(), false, true}, false},
      {"overlay destroyed under the pointer", {SurfaceKey::overlay(2), false, false}, true},
  };
  for (const Case& c : cases) {
    PointerFixture f;
    f.add_overlay(2, 400, 400, Anchors{});
    f.frame({pe::Enter{1, c.target, 50, 50}});
    // Erased directly, because remove_overlay_surface would move the pointer to the main surface
    // and the stale key would never be met.
    if (c.remove_overlay) f.data.overlays.erase(2);
    // Adding the overlay and entering may set flags; the checks are about the events after this.
    f.clear_flags();
    f.frame({pe::Motion{50, 50}, pe::Button{5, kLeft, true}});
    f.frame({pe::Button{6, kLeft, false}, pe::Axis{0, 10, pe::AxisSource::Wheel}});
    EXPECT_FALSE(f.data.main.hovered) << c.name;
    EXPECT_FALSE(f.data.main.input.gesture.pressed) << c.name;
    EXPECT_TRUE(f.data.pending.empty()) << c.name;
    EXPECT_FALSE(f.data.main.dirty) << c.name;
    EXPECT_TRUE(f.app->calls.empty()) << c.name;
    EXPECT_FALSE(input::pointer::frame::pointer_key(f.data)) << c.name;
    // The next enter on a surface of ours takes events again.
    f.frame({pe::Enter{7, {}, 50, 50}, pe::Motion{50, 50}});
    EXPECT_EQ(f.data.main.hovered, 1u) << c.name;
  }
}

TEST(Pointer, LeavingKeepsTheHoverAndItsTooltip) {
  PointerFixture f;
  f.frame({pe::Enter{1, {}, 50, 50}, pe::Motion{50, 50}});
  ASSERT_EQ(f.data.main.hovered, 1u);
  ASSERT_TRUE(f.data.pointer.pending_tooltip);
  f.clear_flags();
  f.frame({pe::Leave{{SurfaceKey::main(), false, true}}});  // a leave may name a destroyed surface
  EXPECT_EQ(f.data.main.hovered, 1u);
  EXPECT_FALSE(f.data.main.dirty) << "nothing to paint again";
  EXPECT_TRUE(f.data.pointer.pending_tooltip);
  // Without an enter the pointer is on no surface, so this point on button 2 changes nothing.
  f.frame({pe::Motion{150, 50}});
  EXPECT_EQ(f.data.main.hovered, 1u) << "no motion counts until the next enter";
  // Back in, the hover follows the pointer again.
  f.frame({pe::Enter{2, {}, 150, 50}, pe::Motion{150, 50}});
  EXPECT_EQ(f.data.main.hovered, 2u);
}

TEST(Pointer, RebuiltTreesForgetTheirHover) {
  PointerFixture f;
  auto& overlay = f.add_overlay(2, 200, 200, Anchors{});
  overlay.layout.records = {test::button(1, {0, 0, 100, 100}, 1)};
  f.frame({pe::Enter{1, {}, 50, 50}, pe::Motion{50, 50}});
  // Entering the overlay does not take the hover from the main surface, so both surfaces have one
  // to forget.
  f.frame({pe::Enter{2, {SurfaceKey::overlay(2), false}, 50, 50}, pe::Motion{50, 50}});
  ASSERT_EQ(f.data.main.hovered, 1u);
  ASSERT_EQ(f.data.overlays[2].hovered, 1u);
  // The first flag stands for the main view, the second for the overlays. A hover is a node number
  // of the old tree, so it is dropped just where the tree was replaced.
  input::pointer::motion::views_rebuilt(f.data, true, false);
  EXPECT_FALSE(f.data.main.hovered) << "node 1 of the new tree may be another widget";
  EXPECT_EQ(f.data.overlays[2].hovered, 1u) << "the overlays kept their trees";
  input::pointer::motion::views_rebuilt(f.data, false, true);
  EXPECT_FALSE(f.data.overlays[2].hovered);
  // The pointer is on the overlay: once its new tree is painted, the widget now under the pointer is
  // hovered; one still to be painted waits for its new records.
  f.data.overlays[2].layout.records = {test::button(8, {0, 0, 100, 100}, 8)};
  // A dirty surface still has the records of its last paint, and a hover looked up in them could
  // name a widget that is gone.
  f.data.overlays[2].dirty = true;
  input::pointer::motion::refresh_hover(f.data);
  EXPECT_FALSE(f.data.overlays[2].hovered) << "not painted yet";
  f.data.overlays[2].dirty = false;
  input::pointer::motion::refresh_hover(f.data);
  EXPECT_EQ(f.data.overlays[2].hovered, 8u);
  EXPECT_TRUE(f.data.overlays[2].dirty) << "the hover look is painted again";
  EXPECT_FALSE(f.data.main.hovered) << "only the surface under the pointer";
  f.frame({pe::Leave{{SurfaceKey::overlay(2), false}}});
  // The tree is dropped and painted once more, this time with the pointer away, so the refresh has
  // no surface to look at.
  input::pointer::motion::views_rebuilt(f.data, false, true);
  f.data.overlays[2].dirty = false;
  input::pointer::motion::refresh_hover(f.data);
  EXPECT_FALSE(f.data.overlays[2].hovered) << "nothing once the pointer has left";
}

TEST(Pointer, LosingThePointerCancelsItsPressHoldAndRepeat) {
  struct Case {
    const char* name;
    bool seat_removed;  // else the seat only loses its pointer capability
  } cases[] = {{"capability lost", false}, {"seat removed", true}};
  for (const Case& c : cases) {
    PointerFixture f;
    // The repeat of a held button needs an event loop to run on, so this test makes a real one.
    auto loop = platform::EventLoop::try_new();
    ASSERT_TRUE(loop);
    f.data.loop = loop->get();
    auto& records = f.data.main.layout.records;
    records[2] = test::button(3, {200, 0, 100, 100}, 3, 30, 31, true);  // repeats, long press, drag
    // A finger on an overlay belongs to the touch device and stays unless the seat goes.
    f.add_overlay(2, 200, 200, Anchors{}).input.touch_owner = 4;
    // This press belongs to touch 4 and not to the pointer. It tells the two cases apart: losing
    // the pointer alone leaves it, losing the seat ends it.
    f.data.overlays[2].input.gesture.pressed = 1;
    f.frame({pe::Enter{1, {}, 250, 50}, pe::Motion{250, 50}, pe::Button{5, kLeft, true}});
    ASSERT_TRUE(f.data.contact.button_repeat) << c.name;
    ASSERT_TRUE(input::hold::hold_deadline(f.data)) << c.name;
    // The removal of a seat is reported on stderr and the loss of one capability is not; the check
    // below expects exactly that.
    testing::internal::CaptureStderr();
    event_loop::Seat seat;
    if (c.seat_removed) {
      // With both capabilities set, the removal has to cancel the touch press along with the
      // pointer's.
      seat.capabilities = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_TOUCH;
      input::seat::seat_removed(f.data, seat);
      EXPECT_EQ(seat.capabilities, 0u) << c.name;
    } else {
      input::seat::capability_lost(f.data, nullptr, input::seat::Capability::Pointer);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const auto& g = f.data.main.input.gesture;
    EXPECT_FALSE(g.pressed || g.hold_started || g.drag_message || g.pointer_press) << c.name;
    EXPECT_FALSE(f.data.contact.button_repeat) << c.name;
    EXPECT_FALSE(f.data.main.hovered) << c.name;
    EXPECT_FALSE(input::pointer::frame::pointer_key(f.data)) << c.name;
    // A second later both the hold and the drag would be overdue, so a start time left behind
    // would queue 30 or 31 here.
    input::hold::drag_tick(f.data, g_now + 1s);
    EXPECT_EQ(f.pending(), Strings{"3"}) << c.name << ": only the press-time message of the repeat button";
    EXPECT_EQ(f.data.overlays[2].input.gesture.pressed.has_value(), !c.seat_removed) << c.name;
    EXPECT_EQ(err.empty(), !c.seat_removed) << c.name << ": " << err;
    // The loop is declared after the fixture and so destroyed before it; the data must not keep a
    // pointer to it.
    f.data.loop = nullptr;
  }
}

// A held button the pointer takes away gets no release: leaving the surface ends what the press moved
// as its release would where the pointer last was, and so does losing the pointer altogether, a drag
// included. A drag lives on across a leave, to wherever the pointer goes.
TEST(Pointer, APressThePointerTakesAwayEndsAsItsReleaseWould) {
  // Pan is a press on empty space that has moved, Drag a press on button 3 moved far enough, Press
  // the same button held still. The three differ in what is left to end when the pointer goes.
  enum class Held { Pan, Drag, Press };
  struct Case {
    const char* name;
    Held held;
    bool lost;  // the seat's pointer went, else the pointer left the surface
    Strings ended;
  } cases[] = {
      {"pan, left", Held::Pan, false, {"horizontal_pan(0)", "gesture_released(SwipeCancel)"}},
      {"pan, pointer lost", Held::Pan, true, {"horizontal_pan(0)", "gesture_released(SwipeCancel)"}},
      {"press on a button, left", Held::Press, false, {}},
      {"drag, left", Held::Drag, false, {}},
      {"drag, pointer lost", Held::Drag, true, {"drop_item(250,80)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerFixture f;
    // The point for the pan lies in the gap between the buttons, which end at y 100, and the
    // slider at y 200. The other point is on button 3.
    const Point at = c.held == Held::Pan ? Point{300, 150} : Point{250, 50};
    f.frame({pe::Enter{1, {}, at.x, at.y}, pe::Motion{at.x, at.y}, pe::Button{5, kLeft, true}});
    // 60 px to the left is 0.6 of the 100 px swipe threshold, so ending here cancels the swipe.
    if (c.held == Held::Pan) f.move(240, 150);
    if (c.held == Held::Drag) f.move(250, 80);  // 30 px: the button's drag starts
    ASSERT_EQ(f.data.main.input.gesture.dragging, c.held == Held::Drag);
    f.app->calls.clear();
    if (c.lost) {
      // No surface is left for the drag to go on to, so the item is dropped at the last known
      // position.
      input::pointer::frame::pointer_lost(f.data);
    } else {
      f.frame({pe::Leave{{}}});
    }
    EXPECT_EQ(f.app->calls, c.ended);
    // A drag that merely left its surface is the one case still in contact.
    EXPECT_EQ(f.data.main.input.gesture.in_contact(), c.held == Held::Drag && !c.lost);
    EXPECT_TRUE(f.data.pending.empty()) << "no tap";
    input::hold::drag_tick(f.data, g_now + 1s);
    EXPECT_TRUE(f.data.pending.empty()) << "no hold";
  }
}

TEST(Pointer, TheCloseButtonEndsTheProgram) {
  PointerFixture f;
  f.data.main.title_bar_height = 36;
  f.data.main.close_button = Rect{360, 0, 40, 36};
  // The point also touches the top buttons, which lie under the title bar in this layout. The bar
  // takes the press before they can.
  f.frame({pe::Motion{100, 20}, pe::Button{5, kLeft, true}});
  EXPECT_FALSE(f.data.exit);
  EXPECT_FALSE(f.data.main.input.gesture.pressed) << "title-bar presses start no gesture";
  // On the button's right edge, 360 + 40 = 400, which counts as inside.
  f.frame({pe::Motion{400, 35}, pe::Button{5, kLeft, true}});
  EXPECT_TRUE(f.data.exit);
}

// Points are in buffer pixels. The right band starts at 720 - 12 = 708 and the lower one at 960 -
// 12 = 948, so 715 and 955 lie in them. The edges are bits, top 1, bottom 2, left 4 and right 8,
// and a corner is their sum: bottom right is 2 + 8 = 10. The band's inner limit is outside it:
// 11.9 resizes, 12 does not.
TEST(Pointer, WindowBorderResizeEdges) {
  event_loop::SurfaceState s;
  event_loop::on_configure(s, nullptr, 360, 480);
  s.buffer_scale = 2;  // 720 × 960 px, band 12 px
  struct Case {
    Point p;
    std::optional<std::uint32_t> edge;
  } cases[] = {{{5, 5}, 5},      {{715, 5}, 9},   {{5, 955}, 6},    {{715, 955}, 10},
               {{360, 955}, 2},  {{360, 5}, 1},   {{3, 500}, 4},    {{715, 500}, 8},
               {{360, 500}, {}}, {{12, 500}, {}}, {{11.9f, 500}, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(input::pointer::press::resize_edge(s, c.p), c.edge) << c.p.x << "," << c.p.y;
  }
}

// One shape is chosen from several that could apply. A refused drop comes before the window edges,
// the edges exist for windows and not for layers, a slider drag shows its grab even away from the
// slider, and otherwise the hovered widget decides.
TEST(CursorShape, EdgesDragsSlidersAndWidgets) {
  using C = CursorShape;
  struct Case {
    const char* name;
    Point pixel;
    bool window;
    bool drag_refused;
    bool slider;
    C want;
  } cases[] = {
      {"top_left", {5, 5}, true, false, false, C::NwResize},
      {"right", {715, 500}, true, false, false, C::EResize},
      {"bottom", {360, 955}, true, false, false, C::SResize},
      {"widget", {100, 620}, true, false, false, C::Text},
      {"nothing_hovered", {500, 900}, true, false, false, C::Default},
      {"layer_has_no_edges", {5, 5}, false, false, false, C::Default},
      {"no_drop_wins_over_edges", {5, 5}, true, true, false, C::NoDrop},
      {"slider_grabs", {500, 900}, false, false, true, C::Grabbing},
  };
  for (const Case& c : cases) {
    PointerFixture f;
    f.data.main = event_loop::SurfaceState{};
    if (c.window) f.data.main.role = event_loop::WindowRole{};
    event_loop::on_configure(f.data.main, nullptr, 360, 480);
    f.data.main.buffer_scale = 2;
    auto field = test::text_edit(5, {0, 600, 400, 50});
    field.cursor = C::Text;
    f.data.main.layout.records = {field};
    // The cases give buffer pixels while the pointer's position is in surface units, half as large
    // at scale 2.
    f.data.pointer.position = Point{c.pixel.x / 2, c.pixel.y / 2};
    // No motion event is sent here, so the hover that such an event would find is set by hand for
    // points in the field's rows.
    if (c.pixel.y >= 600 && c.pixel.y <= 650) f.data.main.hovered = 5;
    if (c.drag_refused) {
      // Having a position at all means that a drag is going on; the application then refuses the
      // drop.
      f.app->dragging_at = DragPosition{1, 1};
      f.app->drop_ok = false;
    }
    if (c.slider) f.data.main.input.gesture.slider = 4;
    EXPECT_EQ(input::cursor::cursor_shape_for(f.data, SurfaceKey::main()), c.want) << c.name;
    f.data.main.role = event_loop::LayerSpec{};  // the window role owns no objects here
  }
}

TEST(Pointer, BeforeTheFirstEnterThePointerIsNowhere) {
  // The plain fixture is used because PointerFixture already puts the pointer on the main surface.
  test::InputFixture f;
  EXPECT_FALSE(input::pointer::frame::pointer_key(f.data));
  f.data.main.layout.records = {test::button(1, {0, 0, 100, 100}, 1)};
  input::pointer::frame::pointer_frame(f.data, {pe::Motion{50, 50}});
  EXPECT_FALSE(f.data.main.hovered);
  input::pointer::frame::pointer_frame(f.data, {pe::Enter{1, {}, 50, 50}, pe::Motion{50, 50}});
  EXPECT_EQ(f.data.main.hovered, 1u);
}

// The fixture sets up no cursor shape device, so the enter has nothing to send a shape to.
TEST(CursorShape, WithoutAShapeDeviceNothingIsRemembered) {
  PointerFixture f;
  f.frame({pe::Enter{1, {}, 50, 50}});
  EXPECT_FALSE(f.data.pointer.last_cursor_shape);
}

// The hold on a field opens its own menu, which needs a new layout but no message to the
// application and no rebuilt views.
TEST(Hold, ATextFieldHoldQueuesNothing) {
  PointerFixture f;
  const auto t0 = g_now;
  f.frame({pe::Motion{50, 320}, pe::Button{5, kLeft, true}});
  // The press itself may set flags, so they are cleared to see what the hold alone does.
  f.clear_flags();
  input::hold::drag_tick(f.data, t0 + 500ms);
  EXPECT_TRUE(f.data.pending.empty());
  EXPECT_FALSE(f.data.view_flag || f.data.overlays_flag);
  EXPECT_TRUE(f.data.main.needs_relayout);
}

// One millisecond short of the limit. The release then ends the wait for good, so the tick at 2 s
// finds no hold, and the press counts as a tap with message 3.
TEST(Hold, AReleaseAt499msFiresNothing) {
  PointerFixture f;
  const auto t0 = g_now;
  f.frame({pe::Motion{250, 50}, pe::Button{5, kLeft, true}});
  input::hold::drag_tick(f.data, t0 + 499ms);
  f.frame({pe::Button{6, kLeft, false}});
  input::hold::drag_tick(f.data, t0 + 2s);
  EXPECT_EQ(f.pending(), Strings{"3"}) << "only the tap";
}

}  // namespace
}  // namespace ovk
