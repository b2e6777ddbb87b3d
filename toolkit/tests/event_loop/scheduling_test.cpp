// Dirty marking, the paint order of one turn, frame pacing and the steps of a loop turn, on a loop
// state without a compositor.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "event_loop/frame.hpp"
#include "event_loop/run.hpp"
#include "event_loop/text_scale.hpp"
#include "ovk/render/length.hpp"
#include "ovk/render/software_canvas.hpp"
#include "recording_app.hpp"
#include "support/offline_display.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using event_loop::AppData;
using event_loop::SurfaceState;
using K = SurfaceKey;

// Sets marks, times and answers by hand, runs one step of the loop and reads back the flags, the
// application's recorded calls or stderr. This helper gives a surface a size through on_configure
// and then clears its marks, so that a mark seen later comes from the step under test. The tests
// follow the cycle of a repaint: redraw targets mark surfaces dirty, frame() paints those that are
// ready, and a completed frame callback marks again, re-arms the clock or lets it rest. wait_limit
// then tells whether the loop may sleep or has work left.
void configure(SurfaceState& s, std::uint32_t w = 100, std::uint32_t h = 100) {
  event_loop::on_configure(s, nullptr, w, h);
  s.dirty = false;
  s.needs_relayout = false;
}

// What mark_dirty must leave behind. `main` stands for two flags of the main surface, dirty and
// needs_relayout, which have to agree.
struct Marks {
  bool view, overlays, main, overlay1, secondary;
};

struct MarkCase {
  const char* name;
  RedrawTargets targets;
  Marks want;
};

class MarkDirty : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkDirty, SetsTheFlagsOfTheNamedSurfaces) {
  test::RecordingFixture f;
  AppData& d = f.data;
  d.view_flag = d.overlays_flag = false;
  d.overlays.emplace(1, SurfaceState{});
  d.secondaries.push_back({nullptr, SurfaceState{}});
  // Cleared by hand so that the relayout check on the main surface sees only what mark_dirty sets.
  for (SurfaceState* s : {&d.main, &d.overlays[1], &d.secondaries[0].state}) s->needs_relayout = false;
  d.mark_dirty(GetParam().targets);
  const Marks& w = GetParam().want;
  EXPECT_EQ(d.view_flag, w.view);
  EXPECT_EQ(d.overlays_flag, w.overlays);
  EXPECT_EQ(d.main.dirty, w.main);
  EXPECT_EQ(d.main.needs_relayout, w.main);
  EXPECT_EQ(d.overlays[1].dirty, w.overlay1);
  EXPECT_EQ(d.secondaries[0].state.dirty, w.secondary);
}

using L = std::vector<K>;
// An absent list and an empty one are opposites: std::nullopt marks everything, an empty list
// nothing. Naming the main surface also marks the further outputs, but no overlay. Overlay 99 has
// no record, so only overlays_flag is set and overlay 1 stays clean.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkDirty,
    ::testing::Values(MarkCase{"all", std::nullopt, {true, true, true, true, true}},
                      MarkCase{"empty_list", L{}, {false, false, false, false, false}},
                      MarkCase{"main_and_secondaries", L{K::main()}, {true, false, true, false, true}},
                      MarkCase{"one_overlay", L{K::overlay(1)}, {false, true, false, true, false}},
                      MarkCase{"missing_overlay_sets_only_the_flag",
                               L{K::overlay(99)},
                               {false, true, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frame, ReportsTheFirstMainPaintOnce) {
  test::RecordingFixture f;
  AppData& d = f.data;
  // frame() is called directly here, without the turn that would ask the application, so both
  // caches are filled by hand.
  d.view_cache = Element{};
  d.overlays_cache = std::vector<OverlaySpec>{};
  configure(d.main);
  d.main.dirty = true;
  // True stands for the first paint of the main surface, not for any paint: the second call below
  // follows a new size and still answers false.
  EXPECT_TRUE(d.frame());
  EXPECT_FALSE(d.main.dirty);
  d.main.dirty = true;
  event_loop::on_configure(d.main, nullptr, 200, 200);  // a resize is not a first frame
  EXPECT_FALSE(d.frame());
}

TEST(Frame, SkipsSurfacesWithAFramePendingAndKeepsThemDirty) {
  test::RecordingFixture f;
  AppData& d = f.data;
  d.view_cache = Element{};
  d.overlays_cache = std::vector<OverlaySpec>{};
  configure(d.main);
  d.main.dirty = true;
  // A callback is still outstanding, so frame() must leave the surface alone. The dirty mark has
  // to survive, because it is what brings the paint once the callback completes.
  d.main.frame_pending = true;
  EXPECT_FALSE(d.frame());
  EXPECT_TRUE(d.main.dirty) << "painted at the first turn after its callback completes";
}

TEST(Configure, RejectsSizesOutOfRange) {
  // The limit is on the buffer's bytes, at four per pixel and in physical pixels. 8192 × 4096
  // takes 128 MiB at scale 1 but 512 MiB at scale 2, and 8193 × 8192 is one column (32 KiB) over
  // the 256 MiB that still pass. Scales of zero and below do not make a configure fail.
  struct Case {
    std::uint32_t w, h;
    std::int32_t scale;
    bool accepted;
  } cases[] = {
      {0, 600, 1, false},     {8192, 4096, 2, false},
      {8192, 4096, 1, true},  {8192, 8192, 1, true},  // exactly 256 MiB
      {8193, 8192, 1, false}, {100, 100, 0, true},
      {100, 100, -3, true},   {4294967295u, 2, 2, false},  // the physical width saturates instead of wrapping
  };
  for (const Case& c : cases) {
    SurfaceState s;
    s.buffer_scale = c.scale;
    testing::internal::CaptureStderr();
    event_loop::on_configure(s, nullptr, c.w, c.h);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.configured, c.accepted) << c.w << "x" << c.h << "@" << c.scale;
    // Silence and acceptance go together: a refused size must leave a line on stderr, an accepted
    // one none.
    EXPECT_EQ(err.empty(), c.accepted) << err;
  }
  // Pins the exact wording, which gives the logical size first and the physical one in brackets.
  SurfaceState s;
  testing::internal::CaptureStderr();
  event_loop::on_configure(s, nullptr, 0, 600);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ovk] on_configure: size 0×600 (physical 0×600) out of range — ignoring\n");
}

TEST(ScaleChange, GetsTheSameSizeBoundsAsAConfigure) {
  SurfaceState s;
  configure(s, 8192, 4096);  // 128 MiB at scale 1
  testing::internal::CaptureStderr();
  // Doubling both sides makes four times the bytes. The refusal must come before anything is
  // stored, so the old scale of 1 is still in force afterwards.
  EXPECT_EQ(event_loop::recreate_pool(s, nullptr, 2), std::nullopt) << "512 MiB at scale 2 is refused";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("out of range"), std::string::npos);
  EXPECT_EQ(s.buffer_scale, 1);
  // The answer is std::nullopt here too, as for a refusal; a caller learns only that there is no
  // new size to act on.
  EXPECT_EQ(event_loop::recreate_pool(s, nullptr, 1), std::nullopt) << "the scale in force changes nothing";
  SurfaceState small;
  configure(small, 100, 50);
  // The size handed back is physical: 100 × 50 at scale 3 gives 300 × 150. The surface is marked
  // for layout and paint as well, since its old content was made for scale 1.
  auto size = event_loop::recreate_pool(small, nullptr, 3);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(*size, (std::pair<std::uint32_t, std::uint32_t>{300, 150}));
  EXPECT_TRUE(small.dirty);
  EXPECT_TRUE(small.needs_relayout);
}

// Sway answers an output scale change with a configure of half the logical size and the new scale, so
// the buffer often keeps its physical size and painting finds no canvas to resize: the canvas must
// take the scale from the change itself, or text stays at the old scale.
TEST(ScaleChange, TheCanvasTakesTheNewScaleAndSize) {
  struct Case {
    const char* name;
    std::uint32_t w, h;                // logical size when the scale arrives
    std::uint32_t canvas_w, canvas_h;  // what the canvas must be at scale 2
  } cases[] = {
      {"physical size kept", 360, 640, 720, 1280},
      {"physical size doubled", 720, 1280, 1440, 2560},
  };
  for (const Case& c : cases) {
    SurfaceState s;
    configure(s, c.w, c.h);
    // The canvas starts at 720 × 1280 in both cases. In the first, 360 × 640 at scale 2 needs that
    // same size, so only the device scale can show that the change reached the canvas; in the
    // second, both sides must grow as well.
    s.canvas.emplace(render::SoftwareCanvas(720, 1280));
    s.canvas->set_device_scale(1);
    ASSERT_TRUE(event_loop::recreate_pool(s, nullptr, 2).has_value()) << c.name;
    EXPECT_FLOAT_EQ(s.canvas->device_scale(), 2) << c.name;
    EXPECT_EQ(s.canvas->width(), c.canvas_w) << c.name;
    EXPECT_EQ(s.canvas->height(), c.canvas_h) << c.name;
  }
}

// Which surface's scale changed decides what follows: the main surface's reports its new size to the
// application, the main surface's and an overlay's drop the tooltips (placed for the old scale), a
// further output's wallpaper only gets new buffers; a scale already in force, or none at all, changes
// nothing.
TEST(ScaleChange, DropsTheTooltipsAndResizesAsTheOwnerAsks) {
  enum class Owner { Main, Overlay, Secondary };
  struct Case {
    const char* name;
    Owner owner;
    std::int32_t scale;
    bool drops_tooltips;
    bool resized;
  } cases[] = {
      {"main, new scale", Owner::Main, 2, true, true},
      {"main, scale in force", Owner::Main, 1, false, false},
      {"main, no scale", Owner::Main, 0, false, false},
      {"overlay, new scale", Owner::Overlay, 3, true, false},
      {"overlay, scale in force", Owner::Overlay, 1, false, false},
      {"further output, new scale", Owner::Secondary, 2, false, false},
  };
  for (const Case& c : cases) {
    test::RecordingFixture f;
    AppData& d = f.data;
    configure(d.main, 540, 1170);
    d.overlays[5] = SurfaceState{};
    configure(d.overlays[5], 200, 100);
    d.secondaries.push_back(event_loop::SecondarySurface{nullptr, SurfaceState{}});
    configure(d.secondaries.back().state, 800, 600);
    // One tooltip waits on the main surface and the other is shown on overlay 5. Both must go
    // whichever of the two changes its scale, so a handler that dropped only its own surface's
    // tooltip would fail.
    d.pointer.pending_tooltip = input::PendingTooltip{"next", K::main(), 2, {0, 0, 10, 10}, {}};
    d.pointer.active_tooltip = input::ActiveTooltip{"shown", K::overlay(5), {0, 0, 10, 10}};
    // Cleared because the checks below take these flags as the sign of the change: overlays_flag
    // goes with the dropped tooltips, view_flag with the main surface's new size.
    d.overlays_flag = d.view_flag = false;
    // The link says which surface the scale is for. A further output has no key, hence
    // std::nullopt in its link.
    event_loop::SurfaceLink link{&d, &d.main, K::main()};
    if (c.owner == Owner::Overlay) link = {&d, &d.overlays[5], K::overlay(5)};
    if (c.owner == Owner::Secondary) link = {&d, &d.secondaries.back().state, std::nullopt};

    d.scale_factor_changed(link, c.scale);

    EXPECT_EQ(!d.pointer.pending_tooltip, c.drops_tooltips) << c.name;
    EXPECT_EQ(!d.pointer.active_tooltip, c.drops_tooltips) << c.name;
    EXPECT_EQ(d.overlays_flag, c.drops_tooltips) << c.name;
    EXPECT_EQ(d.view_flag, c.resized) << c.name;
    using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // The application is told the physical size, 540 × 1170 times 2, and told once. For the other
    // owners, and for a scale that changes nothing, it must hear nothing.
    const Sizes want = c.resized ? Sizes{{1080, 2340}} : Sizes{};
    EXPECT_EQ(f.app->resized_to, want) << c.name;
    // Each surface starts at scale 1, so in this table exactly the values above 1 are a change; 0
    // and 1 must leave the stored scale at 1.
    const bool changed = c.scale > 1;
    EXPECT_EQ(link.state->buffer_scale, changed ? c.scale : 1) << c.name;
    EXPECT_EQ(link.state->needs_relayout, changed) << c.name;
  }
  // The UI scale outlives the fixture, so it is put back for the tests that follow.
  render::set_ui_scale(1);
}

// The value is compared as text and not read as a number, which is why "00" turns the warnings on.
// The null pointer is what getenv gives for an unset variable.
TEST(PerfWarn, OnlyEmptyAndZeroMeanOff) {
  EXPECT_FALSE(event_loop::perf_warn_from(nullptr));
  EXPECT_FALSE(event_loop::perf_warn_from(""));
  EXPECT_FALSE(event_loop::perf_warn_from("0"));
  EXPECT_TRUE(event_loop::perf_warn_from("1"));
  EXPECT_TRUE(event_loop::perf_warn_from("00"));
  EXPECT_TRUE(event_loop::perf_warn_from("yes"));
}

TEST(PerfWarnAnimation, SoftwareRepaintsAtMostEvery33ms) {
  // The starting value must lie far enough back for the first callback to paint without waiting.
  auto p = event_loop::initial_last_frame();
  auto t = std::chrono::steady_clock::now();
  int painted = 0;
  for (int i = 0; i < 12; ++i) {  // 60 Hz callbacks
    // Callbacks come at 0, 16.7, 33.4 ms and so on. The one at 16.7 ms is too early and the one at
    // 33.4 ms passes the 33 ms limit, which then counts from that paint: i = 0, 2, 4, 6, 8 and 10
    // paint, six in all.
    painted += event_loop::perf_warn_animation(p, true, true, false, t) ? 1 : 0;
    t += 16700us;
  }
  EXPECT_EQ(painted, 6) << "the first frame goes through at once, then every second callback";
  // A pacer of its own, so that the software run's last paint does not count. Without the software
  // renderer there is no limit, and all twelve callbacks paint.
  auto g = event_loop::initial_last_frame();
  int gles = 0;
  for (int i = 0; i < 12; ++i)
    gles += event_loop::perf_warn_animation(g, false, true, false, t + i * 16700us);
  EXPECT_EQ(gles, 12);
}

// One pacer sees calls at 0, 3, 10 and 20 s, a span that passes the 10 s named in the second
// message. Each warning must appear once and in this order, so the pacer has to remember what it
// has already said. The texts are compared whole, line ends included.
TEST(PerfWarnAnimation, WarningsOncePerAnimation) {
  auto p = event_loop::initial_last_frame();
  auto t0 = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  event_loop::perf_warn_animation(p, true, true, true, t0);
  event_loop::perf_warn_animation(p, true, true, true, t0 + 3s);
  event_loop::perf_warn_animation(p, true, true, true, t0 + 10s);
  event_loop::perf_warn_animation(p, true, true, true, t0 + 20s);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      err,
      "[ovk][perf] continuous animation on the software renderer — sustained CPU with no GPU offload (costly "
      "on mobile). Prefer event-driven redraws, or a GLES-capable compositor.\n"
      "[ovk][perf] App::is_animating() has stayed true for 10s — a settled animation must return false, or "
      "the "
      "loop redraws at the display rate forever (battery drain).\n");
}

TEST(FrameDone, OverlayCallbackWhileAnimatingAsksForAnotherPaint) {
  test::RecordingFixture f;
  f.app->animating = true;
  f.data.overlays_flag = false;
  f.data.overlays.emplace(4, SurfaceState{});
  f.data.overlays[4].frame_pending = true;
  event_loop::on_frame_done(f.data, K::overlay(4));
  EXPECT_FALSE(f.data.overlays[4].frame_pending);
  EXPECT_TRUE(f.data.overlays[4].dirty);
  EXPECT_TRUE(f.data.overlays_flag);
  // No record has key 5. A callback can complete after its overlay is gone, so the call has to
  // return without effect.
  event_loop::on_frame_done(f.data, K::overlay(5));  // removed meanwhile: ignored
}

TEST(FrameDone, MainCallbackEndsTheAnimationWhenSettled) {
  test::RecordingFixture f;
  // Sets up an animation that has already warned, while the application now answers false to
  // is_animating(). The callback must clear both the start time and the warned mark, or the next
  // animation would inherit the old span and never warn. Nothing is marked dirty, so the clock
  // stops.
  f.data.pacer.animation_started = std::chrono::steady_clock::now();
  f.data.pacer.warned_long_animation = true;
  f.data.main.frame_pending = true;
  event_loop::on_frame_done(f.data, K::main());
  EXPECT_FALSE(f.data.main.frame_pending);
  EXPECT_FALSE(f.data.pacer.animation_started.has_value());
  EXPECT_FALSE(f.data.pacer.warned_long_animation);
  EXPECT_FALSE(f.data.main.dirty);
}

TEST(FrameDone, MainCallbackWhileAnimatingRepaints) {
  test::RecordingFixture f;
  f.app->animating = true;
  // Takes the 33 ms limit for software painting out of play, so that the callback must lead to a
  // repaint.
  f.data.software_only = false;
  f.data.view_flag = false;
  event_loop::on_frame_done(f.data, K::main());
  EXPECT_TRUE(f.data.view_flag);
  EXPECT_TRUE(f.data.main.dirty);
}

// A main surface with a real wl_surface, so that a re-armed frame clock shows as a callback asked for.
struct LiveMainFixture {
  LiveMainFixture() {
    event_loop::LayerRole role;
    role.surface.reset(display.make_surface());
    f.data.main = SurfaceState::create(std::move(role), "", 0);
  }
  // The keys of frame_callbacks are raw wl_callback pointers, so they are destroyed by hand while
  // the display still exists, and the map is emptied so that no dead pointer stays behind.
  ~LiveMainFixture() {
    for (auto& [cb, key] : f.data.frame_callbacks) wl_callback_destroy(cb);
    f.data.frame_callbacks.clear();
    f.data.main = SurfaceState{};  // before the display it was made on
  }
  // Declared before the loop state, so it is built first and destroyed last; the wl_surface in the
  // main record needs it for its whole life.
  test::OfflineDisplay display;
  test::RecordingFixture f;
};

// One state of the application and pacer when the main surface's callback completes, with the
// outcome. The two wanted results exclude each other; with both false the clock stops.
struct RearmCase {
  const char* name;
  bool animating, defer, software, just_painted;
  bool want_rearm;    // a new frame callback on the main surface, which stays clean
  bool want_repaint;  // the main surface is marked for a new view and paint
};
class MainFrameDone : public ::testing::TestWithParam<RearmCase> {};

TEST_P(MainFrameDone, RepaintsReArmsOrRests) {
  const RearmCase& c = GetParam();
  LiveMainFixture live;
  auto& data = live.f.data;
  live.f.app->animating = c.animating;
  live.f.app->defer = c.defer;
  data.software_only = c.software;
  // Puts the last paint a moment ago, well inside the 33 ms. Otherwise the pacer keeps its initial
  // value, which lets a repaint through at once.
  if (c.just_painted) data.pacer.last_frame = std::chrono::steady_clock::now();
  data.view_flag = false;
  data.main.frame_pending = true;
  event_loop::on_frame_done(data, K::main());
  EXPECT_EQ(data.main.frame_pending, c.want_rearm);
  // frame_pending alone could be the old mark that was never cleared. A new entry in
  // frame_callbacks proves that another callback was really asked for.
  EXPECT_EQ(data.frame_callbacks.size(), c.want_rearm ? 1u : 0u);
  if (c.want_rearm) {
    EXPECT_EQ(data.frame_callbacks.begin()->second.key, K::main());
  }
  EXPECT_EQ(data.main.dirty, c.want_repaint);
  EXPECT_EQ(data.view_flag, c.want_repaint);
}

// gles_repaints has just painted and repaints all the same, since the 33 ms limit holds for
// software only. The throttled case must re-arm rather than rest: with no callback outstanding and
// nothing dirty, the animation would stand still.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainFrameDone,
    ::testing::Values(
        // The application's animation leaves the main view as it is: only the clock keeps running.
        RearmCase{"deferred", true, true, false, false, true, false},
        RearmCase{"deferred_on_software", true, true, true, false, true, false},
        RearmCase{"gles_repaints", true, false, false, true, false, true},
        // A software repaint less than 33 ms after the last one waits for the next callback.
        RearmCase{"software_throttled", true, false, true, true, true, false},
        RearmCase{"software_paced_in", true, false, true, false, false, true},
        // Deferring means nothing once the animation is over.
        RearmCase{"settled", false, true, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Turn, AsksTargetsBeforeEachUpdateAndMergesThem) {
  test::RecordingFixture f;
  // The declared ids match the two records, and none of the surfaces is configured. So nothing is
  // painted in this turn, and the marks can still be read after it.
  f.app->declared = {1, 2};
  f.data.overlays.emplace(1, SurfaceState{});
  f.data.overlays.emplace(2, SurfaceState{});
  f.app->targets_for[1] = std::vector<K>{K::overlay(1)};
  f.app->targets_for[2] = std::vector<K>{K::overlay(1)};
  f.data.pending = {Message::of(1), Message::of(2)};
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.app->updated, (std::vector<int>{1, 2}));
  // Reconciliation asks for the overlays last.
  std::vector<std::string> want{"poll",   "activation_requests", "redraw_targets",
                                "update", "redraw_targets",      "update", "overlays"};
  // The order matters: each message's targets are asked for just before its own update, so the
  // application answers from the state that the earlier messages left. Asking for all targets
  // first would give another sequence.
  EXPECT_EQ(f.app->calls, want);
  EXPECT_TRUE(f.data.overlays[1].dirty);
  EXPECT_FALSE(f.data.overlays[2].dirty);
  EXPECT_FALSE(f.data.main.dirty);
}

TEST(Turn, OneAbsentAnswerMarksEverything) {
  test::RecordingFixture f;
  f.app->declared = {1};
  f.data.overlays.emplace(1, SurfaceState{});
  f.app->targets_for[1] = std::vector<K>{K::overlay(1)};
  // Message 1 names overlay 1 alone, but message 2 gives no list, which means everything. Merging
  // must let that answer win, whatever the other messages named.
  f.app->targets_for[2] = std::nullopt;
  f.data.pending = {Message::of(1), Message::of(2)};
  event_loop::turn_after_dispatch(f.data);
  EXPECT_TRUE(f.data.main.dirty);
  EXPECT_TRUE(f.data.overlays[1].dirty);
}

TEST(Turn, PolledMessagesAreAppliedInTheSameTurn) {
  test::RecordingFixture f;
  // Nothing is pending beforehand, so the update can come only from poll(), which must run before
  // the pending messages are applied.
  f.app->poll_answer = {Message::of(5)};
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.app->updated, std::vector<int>{5});
}

TEST(Turn, WithoutActivationProtocolEachKeyGetsAnEmptyTokenInTheSameTurn) {
  test::RecordingFixture f;
  f.app->activation_answer = {"org.example.A", "org.example.B"};
  event_loop::turn_after_dispatch(f.data);
  EXPECT_TRUE(f.data.pending.empty());
  // The token messages carry text, and `updated` records only int payloads, so the updates are
  // counted in `calls` instead.
  EXPECT_EQ(std::count(f.app->calls.begin(), f.app->calls.end(), "update"), 2);
}

TEST(Turn, ViewAndOverlaysAreAskedOnlyWhenSomethingWillBePainted) {
  test::RecordingFixture f;
  // The main surface is not configured yet, so no paint can follow and view() must not be called.
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.app->views, 0);
  configure(f.data.main);
  f.data.main.dirty = true;
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.app->views, 1);
  EXPECT_TRUE(f.data.overlays_cache.has_value());
  EXPECT_EQ(f.app->first_frames, 1);
  // Only the surface is marked this time, not view_flag. The paint must use the tree cached by the
  // turn before, so the count stays at 1.
  f.data.main.dirty = true;
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.app->views, 1) << "the cached tree serves until a flag asks again";
}

TEST(Turn, DragPositionsGoToTheApplicationAndAskForANewView) {
  test::RecordingFixture f;
  // Cleared so that the drag positions are the only cause for a new view. The main surface is not
  // configured, so its dirty mark is still there after the turn.
  f.data.view_flag = false;
  f.data.drag_positions = {{1, 2}, {3, 4}};
  event_loop::turn_after_dispatch(f.data);
  EXPECT_TRUE(f.data.drag_positions.empty());
  EXPECT_TRUE(f.data.view_flag);
  EXPECT_TRUE(f.data.main.dirty);
}

// What a turn leaves for the next one is done at once; what waits for the compositor (a frame callback, a
// buffer's release, a configure) comes as an event, so the loop sleeps for it.
TEST(WaitLimit, WorkLeftByATurnEndsTheNextWaitAtOnce) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*set)(AppData&);
    bool at_once;
  } cases[] = {
      {"nothing", [](AppData&) {}, false},
      {"a pending message", [](AppData& d) { d.pending.push_back(Message::of(1)); }, true},
      {"a drag position", [](AppData& d) { d.drag_positions.push_back({1, 2}); }, true},
      {"the main surface dirty", [](AppData& d) { d.main.dirty = true; }, true},
      {"an overlay dirty", [](AppData& d) { d.overlays[4].dirty = true; }, true},
      {"a further output's surface dirty", [](AppData& d) { d.secondaries[0].state.dirty = true; }, true},
      {"dirty, its frame pending",
       [](AppData& d) {
         d.main.dirty = true;
         d.main.frame_pending = true;
       },
       false},
      {"dirty, every buffer held by the compositor",
       [](AppData& d) {
         d.main.dirty = true;
         d.main.buffers_held = true;
       },
       false},
      {"dirty, not configured yet",
       [](AppData& d) {
         d.main.dirty = true;
         d.main.configured = false;
       },
       false},
  };
  for (const Case& c : cases) {
    test::RecordingFixture f;
    // Every surface starts configured and clean, so each case adds one reason to wake, or a dirty
    // mark together with the one thing that holds it back.
    configure(f.data.main);
    configure(f.data.overlays[4]);
    f.data.secondaries.emplace_back();
    configure(f.data.secondaries[0].state);
    c.set(f.data);
    const auto limit = event_loop::wait_limit(f.data, std::chrono::steady_clock::now());
    // Only a limit of zero is told apart; how long any other wait may last is not checked here.
    EXPECT_EQ(limit == std::chrono::steady_clock::duration::zero(), c.at_once) << c.name;
  }
}

// A focus request is honoured after the paint; the focus it gives is painted by the next turn, which
// runs at once.
TEST(Turn, AFocusRequestHonouredAfterThePaintIsPaintedWithoutAnotherWakeUp) {
  struct FocusingApp : test::RecordingApp {
    std::optional<const char*> ask;
    // Hands the request out once and then answers with nothing. A request repeated each turn would
    // blur which turn gave the focus.
    std::optional<const char*> focus_request() override { return std::exchange(ask, std::nullopt); }
  };
  test::RecordingFixture f;
  auto app = std::make_unique<FocusingApp>();
  FocusingApp* a = app.get();
  f.data.app = std::move(app);
  configure(f.data.main);
  f.data.main.dirty = true;
  // This turn paints and uses up the first marks, so the dirty mark that follows can come only
  // from the focus.
  event_loop::turn_after_dispatch(f.data);
  draw::WidgetRecord field;
  field.key = "search";
  field.node = 3;
  // Written straight into the layout, after the first paint. The request names the key "search",
  // and the focus becomes the node of the record with that key, 3.
  f.data.main.layout.records = {field};
  a->ask = "search";
  event_loop::turn_after_dispatch(f.data);
  EXPECT_EQ(f.data.main.focus, 3u);
  ASSERT_EQ(event_loop::wait_limit(f.data, std::chrono::steady_clock::now()),
            std::chrono::steady_clock::duration::zero());
  // Paints the new focus without any event in between. After it the limit must no longer be zero,
  // or the loop would spin.
  event_loop::turn_after_dispatch(f.data);
  EXPECT_FALSE(f.data.main.dirty) << "painted";
  EXPECT_NE(event_loop::wait_limit(f.data, std::chrono::steady_clock::now()),
            std::chrono::steady_clock::duration::zero());
}

TEST(TextScale, ClampedStoredAndMarkedUnlessUnchanged) {
  struct Step {
    float value;
    float stored;
    bool marks;
  } steps[] = {
      {1.0f, 1.0f, false}, {0.25f, 0.5f, true}, {5.0f, 3.0f, true}, {3.5f, 3.0f, true}, {3.0f, 3.0f, false}};
  test::RecordingFixture f;
  render::set_text_scale(1.0f);
  f.data.secondaries.push_back({nullptr, SurfaceState{}});
  for (const Step& s : steps) {
    f.data.main.dirty = false;
    f.data.view_flag = false;
    event_loop::on_text_scale(f.data, s.value);
    EXPECT_FLOAT_EQ(render::text_scale(), s.stored) << s.value;
    EXPECT_EQ(f.data.main.dirty, s.marks) << s.value;
    EXPECT_EQ(f.data.view_flag, s.marks) << s.value;
  }
  // The text scale is shared by the whole process, so it goes back to 1 for later tests.
  render::set_text_scale(1.0f);
  EXPECT_FALSE(f.data.secondaries[0].state.dirty) << "further outputs are not marked";
}

}  // namespace
}  // namespace ovk
