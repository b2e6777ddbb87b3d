// The loop turn's input steps: the wait for held presses, press-and-hold firing, the slider rebuild, and
// overlay removal handing over its input.
#include <gtest/gtest.h>

#include "event_loop/outputs.hpp"
#include "event_loop/overlays_reconcile.hpp"
#include "event_loop/run.hpp"
#include "input/overlay_hooks.hpp"
#include "input/pointer/frame.hpp"
#include "input/pointer/press.hpp"
#include "input/touch.hpp"
#include "input_app.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using input::Clock;

TEST(WaitLimit, EndsWhenTheEarliestHeldPressReaches500ms) {
  test::InputFixture f;
  // One time point serves both the hold starts and the queries, so the limits can be compared
  // exactly: held 100 ms of 500 leaves 400 ms.
  const auto now = Clock::now();
  EXPECT_FALSE(event_loop::wait_limit(f.data, now)) << "nothing held: no limit";
  f.data.main.input.gesture.hold_started = now - 100ms;
  EXPECT_EQ(event_loop::wait_limit(f.data, now), 400ms);
  // The overlay's press has been held longer, 300 ms, so its remaining 200 ms win over the main
  // surface's 400.
  f.add_overlay(1, 10, 10, Anchors{}).input.gesture.hold_started = now - 300ms;
  EXPECT_EQ(event_loop::wait_limit(f.data, now), 200ms);
  // This hold ended 1.5 s ago. The limit stops at zero instead of going negative.
  f.data.main.input.gesture.hold_started = now - 2s;
  EXPECT_EQ(event_loop::wait_limit(f.data, now), Clock::duration::zero())
      << "a passed deadline waits not at all";
}

TEST(WaitLimit, APaintLeavesTheIdleTrimTwoSecondsLater) {
  test::InputFixture f;
  // With both caches filled the turn has trees to paint without asking the application for them;
  // the dirty flag below makes it a paint turn.
  f.data.view_cache = Element{};
  f.data.overlays_cache = std::vector<OverlaySpec>{};
  f.data.main.dirty = true;
  // Read before the turn, so the limit measured from it is the trim delay plus the time the turn
  // took to get there. It is therefore at least the delay, and the extra second below leaves room
  // for a slow run.
  const auto before = Clock::now();
  event_loop::turn_after_dispatch(f.data);
  ASSERT_TRUE(f.data.idle_trim_at) << "a paint turn sets the trim deadline";
  const auto limit = event_loop::wait_limit(f.data, before);
  ASSERT_TRUE(limit);
  EXPECT_GE(*limit, event_loop::kIdleTrimDelay);
  EXPECT_LT(*limit, event_loop::kIdleTrimDelay + 1s);
  // A held press that ends sooner still decides.
  f.data.main.input.gesture.hold_started = before - 100ms;
  EXPECT_EQ(event_loop::wait_limit(f.data, before), 400ms);
  // The turn after the deadline trims and leaves no deadline behind.
  f.data.main.input.gesture.hold_started.reset();
  // Moved into the past so the test need not sleep. This turn must not count as a paint turn,
  // which would set a new deadline and fail the check below.
  f.data.idle_trim_at = Clock::now() - 1ms;
  event_loop::turn_after_dispatch(f.data);
  EXPECT_FALSE(f.data.idle_trim_at);
  EXPECT_FALSE(event_loop::wait_limit(f.data, Clock::now()));
}

// The application's deadline joins the held presses in one minimum: 1500 ms alone, 400 ms once a
// press held for 100 ms ends sooner, 10 ms when the application asks for less than that.
TEST(WaitLimit, EndsAtTheApplicationsDeadlineWhenItIsTheEarliest) {
  test::InputFixture f;
  const auto now = Clock::now();
  f.app->deadline = now + 1500ms;
  EXPECT_EQ(event_loop::wait_limit(f.data, now), 1500ms) << "the application's deadline alone";
  f.data.main.input.gesture.hold_started = now - 100ms;
  EXPECT_EQ(event_loop::wait_limit(f.data, now), 400ms) << "a held press that ends sooner decides";
  f.app->deadline = now + 10ms;
  EXPECT_EQ(event_loop::wait_limit(f.data, now), 10ms) << "an earlier application deadline decides";
  f.app->deadline = now - 1s;
  EXPECT_EQ(event_loop::wait_limit(f.data, now), Clock::duration::zero()) << "a passed one waits not at all";
}

TEST(LoopTurn, FiresAHeldPressAndAppliesItsMessageInTheSameTurn) {
  test::InputFixture f;
  auto& g = f.data.main.input.gesture;
  // The turn is given no time point, so the press is already 1 ms past its 500 ms whenever the
  // turn looks at the clock.
  g.hold_started = Clock::now() - 501ms;
  g.hold_point = Point{5, 6};
  g.hold_message = test::msg(30);
  g.drag_message = test::msg(31);
  event_loop::turn_after_dispatch(f.data);
  // The order matters: the long-press message, then the drag message, then the position. The
  // application has learned of the drag before it is told where the drag is. All three reach it in
  // this turn, while a call to drag_tick alone leaves messages queued.
  EXPECT_EQ(f.app->calls, (std::vector<std::string>{"update(30)", "update(31)", "drag_motion(5,6)"}));
  EXPECT_TRUE(g.dragging);
  // Clearing the start keeps the same press from firing again and from holding the wait limit at
  // zero.
  EXPECT_FALSE(g.hold_started);
}

TEST(LoopTurn, ASliderDragRebuildsTheViewsEveryPaintTurn) {
  test::InputFixture f;
  f.data.view_cache = Element{};
  f.data.overlays_cache = std::vector<OverlaySpec>{};
  f.data.main.dirty = true;
  // Both caches are filled, so the drag is the reason view() is called in this turn.
  f.data.main.input.gesture.slider = 4;
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.app->views, 1);
  // Set again so that this turn paints too; without a paint the unchanged count would prove
  // nothing about the cache.
  f.data.main.dirty = true;
  f.data.main.input.gesture.slider.reset();
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.app->views, 1) << "without a slider drag the cached view is painted";
}

// A drag outlives the overlay it began on: its state, the finger that drives it and the pointer's
// surface all move to the main surface. A pan is treated differently and ends with its surface, as
// the next test shows.
TEST(OverlayRemoval, HandsInputOverToTheMainSurface) {
  test::InputFixture f;
  auto& o = f.add_overlay(2, 100, 100, Anchors{});
  o.input.gesture.dragging = true;
  o.input.gesture.hold_point = Point{7, 8};
  // The finger is recorded twice, as the surface's owner here and as the surface of touch 3 in the
  // next line. The removal has to change both, or later moves of the finger would still lead to
  // the overlay.
  o.input.touch_owner = 3;
  f.data.touch.surfaces[3] = SurfaceKey::overlay(2);
  f.data.pointer.surface = SurfaceKey::overlay(2);
  // The waiting tooltip names the overlay as its surface. It is dropped, not moved, because its
  // widget goes with the overlay.
  f.data.pointer.pending_tooltip = input::PendingTooltip{"tip", SurfaceKey::overlay(2), 1, {}, Clock::now()};
  event_loop::remove_overlay_surface(f.data, 2);
  EXPECT_FALSE(f.data.overlays.contains(2));
  EXPECT_TRUE(f.data.main.input.gesture.dragging);
  EXPECT_EQ(f.data.main.input.gesture.hold_point, (Point{7, 8}));
  EXPECT_EQ(f.data.main.input.touch_owner, 3);
  EXPECT_EQ(f.data.touch.surfaces[3], SurfaceKey::main());
  EXPECT_EQ(f.data.pointer.surface, SurfaceKey::main());
  EXPECT_FALSE(f.data.pointer.pending_tooltip);
}

// A surface that goes away under a pan (an overlay no longer declared, one the compositor closed, the
// main surface with its output) gets no release for it: the pan ends there as its release would, and a
// finger that drove it reaches nothing afterwards.
TEST(SurfaceRemoval, EndsThePanOnItAsItsReleaseWould) {
  // Three routes take a surface away: reconciling against the declared overlays, removing one
  // overlay directly, and losing the output of the main surface. They must end the pan with the
  // same calls.
  enum class Way { Undeclared, Closed, OutputRemoved };
  struct Case {
    const char* name;
    Way way;
    bool finger;  // else the pointer with its button held
  } cases[] = {
      {"overlay undeclared, finger", Way::Undeclared, true},
      {"overlay undeclared, pointer", Way::Undeclared, false},
      {"overlay closed, finger", Way::Closed, true},
      {"overlay closed, pointer", Way::Closed, false},
      {"main surface's output removed, finger", Way::OutputRemoved, true},
      {"main surface's output removed, pointer", Way::OutputRemoved, false},
  };
  namespace te = input::touch_event;
  namespace pe = input::pointer_event;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::InputFixture f;
    // Same size as the main surface, so the pan gives the same numbers whichever surface it runs
    // on.
    f.add_overlay(2, 400, 800, Anchors{});
    const SurfaceKey key = c.way == Way::OutputRemoved ? SurfaceKey::main() : SurfaceKey::overlay(2);
    const input::Target on{key, false, false};
    if (c.finger) {
      input::touch::queue_event(f.data, te::Down{7, on, 0, 200, 400});
      input::touch::queue_event(f.data, te::Motion{0, 140, 400});
      input::touch::frame(f.data);
    } else {
      input::pointer::frame::pointer_frame(
          f.data, {pe::Enter{1, on, 200, 400}, pe::Motion{200, 400},
                   pe::Button{5, input::pointer::press::kLeftButton, true}, pe::Motion{140, 400}});
    }
    // The move from x 200 to 140 is 60 px to the left. The swipe threshold of 0.25 of the 400 px
    // width is 100 px, which gives -0.6.
    ASSERT_EQ(f.app->calls, (std::vector<std::string>{"vertical_pan(-,-)", "horizontal_pan(-0.6)"}));
    f.app->calls.clear();
    int output = 0;
    switch (c.way) {
      case Way::Undeclared:
        // The application's overlay list is empty, so overlay 2 counts as no longer declared.
        event_loop::reconcile_overlays(f.data);
        break;
      case Way::Closed:
        event_loop::remove_overlay_surface(f.data, 2);
        break;
      case Way::OutputRemoved:
        f.data.main.role = event_loop::LayerRole{};
        // The address of a local serves as the output's identity. The removed output has to be the
        // one the main surface is on for the surface to go with it.
        f.data.primary_output = reinterpret_cast<wl_output*>(&output);
        event_loop::output_removed(f.data, f.data.primary_output);
        break;
    }
    // At 0.6 of the threshold the pan is not yet a swipe, so its release cancels: first the offset
    // returns to 0, then the outcome is told.
    EXPECT_EQ(f.app->calls, (std::vector<std::string>{"horizontal_pan(0)", "gesture_released(SwipeCancel)"}));
    // Checked on the main surface for the overlay cases too, because removing an overlay hands its
    // input there and an ended pan must not come along.
    EXPECT_FALSE(f.data.main.input.gesture.in_contact());
    EXPECT_FALSE(f.data.main.input.touch_owner);
    EXPECT_TRUE(f.data.touch.surfaces.empty()) << "the finger is forgotten";
    f.app->calls.clear();
    // Touch 0 no longer has a surface. Its later events must not be taken for a second finger on
    // the main surface, nor its lift for a tap.
    input::touch::queue_event(f.data, te::Motion{0, 100, 400});
    input::touch::queue_event(f.data, te::Up{0});
    EXPECT_TRUE(f.app->calls.empty()) << "the finger's moves and lift reach nothing";
    EXPECT_TRUE(f.data.main.input.secondary_touches.empty());
    EXPECT_TRUE(f.data.pending.empty());
  }
}

// The release played for a contact on an overlay that goes reaches the application while the overlays
// are being reconciled; what it declares then is what the same reconciliation makes and removes.
TEST(SurfaceRemoval, WhatTheReleaseOfAGoneOverlayDeclaresIsReconciledAtOnce) {
  // Changes what it declares in the middle of the release call, so the list that reconciliation
  // read beforehand is out of date by the time the release returns.
  struct ReleasingApp : test::InputApp {
    std::optional<std::vector<OverlaySpec>> after_release;
    void gesture_released(const input::gesture::ReleaseOutcome& o) override {
      test::InputApp::gesture_released(o);
      // The exchange empties after_release, so the new list is taken once and the test can tell
      // from the empty optional that the release was played.
      if (after_release) overlay_list = *std::exchange(after_release, std::nullopt);
    }
  };
  auto overlay = [](OverlayId id) {
    OverlaySpec s;
    s.id = id;
    s.width = s.height = Length::px(10);
    return s;
  };
  // Overlays 2 and 3 exist at the start, and 2 is declared in neither case. In the first case 3 is
  // still declared until the release drops it, so both must go. In the second both go at once and
  // the release asks for 4, which is tried in the same reconciliation.
  struct Case {
    const char* name;
    std::vector<OverlaySpec> declared, after_release;
    std::vector<OverlayId> left;
    std::string said;  // the overlay that the release asks for cannot be made here, and says so
  } cases[] = {
      {"one fewer", {overlay(3)}, {}, {}, ""},
      {"another one", {}, {overlay(4)}, {},
       "ovk: ignoring layer-shell overlay OverlayId(4) — wlr-layer-shell not available\n"},
  };
  namespace te = input::touch_event;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::InputFixture f;
    auto app = std::make_unique<ReleasingApp>();
    ReleasingApp* a = app.get();
    // Replaces the fixture's application, so f.app must not be used from here on; the test goes
    // through a.
    f.data.app = std::move(app);
    f.add_overlay(2, 400, 800, Anchors{});
    f.add_overlay(3, 100, 100, Anchors{});
    // Starts a pan on overlay 2 and leaves the finger down, so removing the overlay has a release
    // to play.
    input::touch::queue_event(f.data, te::Down{7, {SurfaceKey::overlay(2), false, false}, 0, 200, 400});
    input::touch::queue_event(f.data, te::Motion{0, 140, 400});
    input::touch::frame(f.data);
    a->overlay_list = c.declared;
    a->after_release = c.after_release;
    testing::internal::CaptureStderr();
    event_loop::reconcile_overlays(f.data);
    // For the first case the expected text is empty, which also checks that nothing is reported.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    std::vector<OverlayId> left;
    for (const auto& [id, s] : f.data.overlays) left.push_back(id);
    EXPECT_EQ(left, c.left);
    EXPECT_FALSE(a->after_release) << "the release was played";
  }
}

TEST(OverlayHooks, DismissesAnchoredPopupsOnlyOutsideTheirWidget) {
  test::InputFixture f;
  auto anchor = test::button(1, {0, 0, 100, 50}, 1);
  // The key is what ties the popup to its widget: it must equal the popup's anchor_widget.
  anchor.key = "menu/button";
  f.data.main.layout.records = {anchor};
  OverlaySpec popup;
  popup.id = 5;
  popup.anchor_widget = "menu/button";
  popup.dismiss = test::msg(50);
  OverlaySpec layer;  // not anchored: never dismissed this way
  layer.id = 6;
  layer.dismiss = test::msg(60);
  f.app->overlay_list = {popup, layer};
  // The anchor covers x 0 to 100 and y 0 to 50 with its edges included, so its far corner is
  // inside and x 101 is outside.
  input::overlay_hooks::dismiss_overlays_outside(f.data, {100, 50});
  EXPECT_TRUE(f.data.pending.empty()) << "on the anchor's edge is inside";
  input::overlay_hooks::dismiss_overlays_outside(f.data, {101, 50});
  // The layer overlay has a dismiss message too, so its missing 60 shows that having no anchor is
  // what spares it.
  EXPECT_EQ(f.pending(), std::vector<std::string>{"50"});
}

}  // namespace
}  // namespace ovk
