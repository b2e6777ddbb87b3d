// Overlay reconciliation without a compositor: sizes and zones, removal of undeclared ids, and the
// one-time report of overlays that cannot be made.
#include <gtest/gtest.h>

#include "event_loop/overlays_reconcile.hpp"
#include "event_loop/subsurface.hpp"
#include "ovk/render/length.hpp"
#include "recording_app.hpp"

namespace ovk {
namespace {

using event_loop::resolve_overlay_length;

// Percentages are taken of the viewport passed in: 10vh of 1920 is 192, and the landscape orient
// case takes 20% of the height 1080, giving 216. Two rem give 32, so one is 16 pixels here.
// Negative and NaN lengths end at 0, and 1e12 stops at the largest unsigned 32-bit value.
TEST(OverlayLength, ResolvesAgainstThePhysicalViewport) {
  struct Case {
    Length l;
    float w, h;
    std::uint32_t want;
  } cases[] = {
      {Length::px(0), 1080, 1920, 0},  // anchored on both sides: the compositor stretches it
      {Length::px(120.4f), 1080, 1920, 120},
      {Length::px(-5), 1080, 1920, 0},
      {Length::vw(50), 1080, 1920, 540},
      {Length::vh(10), 1080, 1920, 192},
      {Length::orient(50, 20), 1080, 1920, 540},  // portrait: percent of the width
      {Length::orient(50, 20), 1920, 1080, 216},  // landscape: the second value, of the height
      {Length::rem(2), 1080, 1920, 32},
      {Length::px(500).with_max(300), 1080, 1920, 300},
      {Length::px(std::nanf("")), 1080, 1920, 0},
      {Length::vw(50), 0, 0, 0},                    // before the first main configure
      {Length::px(3e9f), 1080, 1920, 3000000000u},  // past int32: the window hint clamps it, below
      {Length::px(1e12f), 1080, 1920, 4294967295u},
  };
  // The rows have no names, so the length's value is printed to tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(resolve_overlay_length(c.l, c.w, c.h), c.want) << c.l.value;
}

// Lengths past the signed 32-bit range would reach set_min_size/set_max_size as negative sizes.
TEST(WindowSizeHint, LogicalClampedToInt32WithAFallbackForUnset) {
  // The division by the scale comes first, then the clamp and the fallback. That is why 1 at scale
  // 3 becomes 0 and then 480, just like an unset size, while 4294967295 at scale 2 still fits as
  // 2147483647.
  struct Case {
    const char* name;
    std::uint32_t physical;
    std::int32_t scale;
    std::int32_t want;
  } cases[] = {
      {"unset", 0, 1, 480},
      {"plain", 640, 1, 640},
      {"halved_by_scale", 640, 2, 320},
      {"int32_max", 2147483647u, 1, 2147483647},
      {"one_past_int32", 2147483648u, 1, 2147483647},
      {"three_billion", 3000000000u, 1, 2147483647},
      {"uint32_max", 4294967295u, 1, 2147483647},
      {"uint32_max_at_scale_2", 4294967295u, 2, 2147483647},
      {"rounds_down_to_zero_becomes_fallback", 1, 3, 480},
      {"scale_zero_taken_as_one", 640, 0, 640},
  };
  for (const Case& c : cases)
    EXPECT_EQ(event_loop::window_size_hint(c.physical, c.scale, 480), c.want) << c.name;
}

// 25 at scale 2 is 12.5 and goes up to 13, so the reserved strip is not smaller than the bar. Zero
// and -1 are not lengths: in layer-shell -1 asks to ignore other surfaces' zones, so they pass
// through undivided.
TEST(OverlayZone, PositiveZonesAreDividedByTheScale) {
  EXPECT_EQ(event_loop::logical_zone(25, 2), 13);
  EXPECT_EQ(event_loop::logical_zone(-1, 2), -1);
  EXPECT_EQ(event_loop::logical_zone(0, 3), 0);
  EXPECT_EQ(event_loop::logical_zone(40, 1), 40);
}

// Answers with whatever list the test has set, so changing declared between two reconcile calls
// plays the part of an application whose view changed from one turn to the next.
struct OverlayApp : test::RecordingApp {
  std::vector<OverlaySpec> declared;
  std::vector<OverlaySpec> overlays() override { return declared; }
};

OverlaySpec decl(OverlayId id, OverlayKind kind) {
  OverlaySpec s;
  s.id = id;
  s.kind = kind;
  s.width = Length::px(100);
  s.height = Length::px(50);
  return s;
}

TEST(ReconcileOverlays, UndeclaredOverlaysLoseTheirSurface) {
  event_loop::AppData data;
  auto app = std::make_unique<OverlayApp>();
  // The raw pointer is taken before ownership moves into data.app; it stays valid as long as data
  // keeps the app, and lets the test change the declarations later.
  OverlayApp* a = app.get();
  data.app = std::move(app);
  // Default-constructed states put into the map directly stand for overlays made in earlier turns,
  // so no compositor is needed to have something to remove or keep.
  data.overlays.emplace(5, event_loop::SurfaceState{});
  data.overlays.emplace(6, event_loop::SurfaceState{});
  a->declared = {decl(6, OverlayKind::Overlay)};
  // Anything the reconcile prints is swallowed here, since this test is only about which ids stay
  // in the map.
  testing::internal::CaptureStderr();
  event_loop::reconcile_overlays(data);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(data.overlays.contains(5));
  EXPECT_TRUE(data.overlays.contains(6)) << "an existing id keeps its surface";
  a->declared.clear();
  event_loop::reconcile_overlays(data);
  EXPECT_TRUE(data.overlays.empty());
}

TEST(ReconcileOverlays, AnOverlayKeepsTheAccessibleNameOfItsLatestDeclaration) {
  event_loop::AppData data;
  auto app = std::make_unique<OverlayApp>();
  OverlayApp* a = app.get();
  data.app = std::move(app);
  data.overlays.emplace(6, event_loop::SurfaceState{});
  // The three turns set a name, replace it and take it away. The last matters as much as the
  // others: a declaration without a name must clear the stored one, not leave the old text for
  // assistive tools.
  for (const std::optional<std::string>& name : {std::optional<std::string>("Power menu"),
                                                 std::optional<std::string>("Ein/Aus"),
                                                 std::optional<std::string>()}) {
    a->declared = {decl(6, OverlayKind::Overlay)};
    a->declared[0].accessible_name = name;
    event_loop::reconcile_overlays(data);
    EXPECT_EQ(data.overlays.at(6).accessible_name, name);
  }
}

TEST(ReconcileOverlays, AnOverlayThatCannotBeMadeIsReportedOnce) {
  event_loop::AppData data;
  auto app = std::make_unique<OverlayApp>();
  OverlayApp* a = app.get();
  data.app = std::move(app);
  // No globals are bound in this data, so neither kind can be made, and each names the protocol it
  // lacks: layer-shell for the Overlay kind, xdg_wm_base for the Window kind.
  a->declared = {decl(3, OverlayKind::Overlay), decl(7, OverlayKind::Window)};
  testing::internal::CaptureStderr();
  // Reconciling runs every turn, so a failure that was not remembered by id would print the same
  // line again each time; three turns must give one line per overlay.
  for (int turn = 0; turn < 3; ++turn) event_loop::reconcile_overlays(data);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ovk: ignoring layer-shell overlay OverlayId(3) — wlr-layer-shell not available\n"
            "ovk: ignoring window overlay OverlayId(7) — xdg_wm_base not available\n");
  // Once it is no longer declared and comes back, it is worth one more line.
  a->declared.clear();
  // This turn with nothing declared is what makes the loop forget that id 3 was reported. Without
  // it the later declaration would count as the same one and stay silent.
  event_loop::reconcile_overlays(data);
  a->declared = {decl(3, OverlayKind::Overlay)};
  testing::internal::CaptureStderr();
  event_loop::reconcile_overlays(data);
  // The second call shows that the report after the comeback is remembered again.
  event_loop::reconcile_overlays(data);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ovk: ignoring layer-shell overlay OverlayId(3) — wlr-layer-shell not available\n");
  EXPECT_TRUE(data.overlays.empty());
}

TEST(OverlayDismiss, CopiesTheFirstDeclaredSpecsMessage) {
  event_loop::AppData data;
  auto app = std::make_unique<OverlayApp>();
  OverlayApp* a = app.get();
  data.app = std::move(app);
  OverlaySpec first = decl(2, OverlayKind::Overlay);
  first.dismiss = Message::of(11);
  OverlaySpec second = decl(2, OverlayKind::Overlay);
  second.dismiss = Message::of(22);
  // Id 2 is declared twice with different messages, and the first in declaration order wins, so 11
  // is expected and not 22. Id 4 is declared without a message and id 9 not at all; both give
  // nullopt.
  a->declared = {first, second, decl(4, OverlayKind::Overlay)};
  auto m = event_loop::overlay_dismiss_message(data, 2);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(*m->get<int>(), 11);
  EXPECT_FALSE(event_loop::overlay_dismiss_message(data, 4).has_value());
  EXPECT_FALSE(event_loop::overlay_dismiss_message(data, 9).has_value());
}

TEST(PopupPlacement, AnchorRectangleAndSizeInLogicalPixels) {
  struct Case {
    const char* name;
    Rect anchor;
    // W and H are the popup's physical size, and x to ph are the expected logical values: the
    // anchor rectangle first, then the popup's own size.
    std::uint32_t W, H;
    std::int32_t scale;
    std::int32_t x, y, w, h, pw, ph;
  } cases[] = {
      {"button One at scale 1", {74, 100, 180, 64}, 180, 120, 1, 74, 100, 180, 64, 180, 120},
      {"the same at scale 2", {148, 200, 360, 128}, 360, 240, 2, 74, 100, 180, 64, 180, 120},
      {"halves round away from zero", {75, 101, 3, 1}, 5, 3, 2, 38, 51, 2, 1, 3, 2},
      {"no size is still one pixel", {10, 10, 0, 0}, 0, 0, 1, 10, 10, 1, 1, 1, 1},
      {"a scale of 0 counts as 1", {10, 20, 30, 40}, 50, 60, 0, 10, 20, 30, 40, 50, 60},
  };
  for (const Case& c : cases) {
    const event_loop::PopupPlacement p = event_loop::popup_placement(c.anchor, c.W, c.H, c.scale);
    EXPECT_EQ(p.anchor.x, c.x) << c.name;
    EXPECT_EQ(p.anchor.y, c.y) << c.name;
    EXPECT_EQ(p.anchor.width, c.w) << c.name;
    EXPECT_EQ(p.anchor.height, c.h) << c.name;
    EXPECT_EQ(p.width, c.pw) << c.name;
    EXPECT_EQ(p.height, c.ph) << c.name;
  }
}

TEST(ReconcileOverlays, APopupWaitsForItsAnchorWidget) {
  event_loop::AppData data;
  auto app = std::make_unique<OverlayApp>();
  OverlayApp* a = app.get();
  data.app = std::move(app);
  // Kind Window, but the anchor widget makes it a popup.
  OverlaySpec popup = decl(3, OverlayKind::Window);
  // The key must equal that of a widget record in the main surface's layout; until such a record
  // exists there is no rectangle to place the popup against.
  popup.anchor_widget = "One";
  a->declared = {popup};
  testing::internal::CaptureStderr();
  event_loop::reconcile_overlays(data);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "not laid out yet: quietly not made this turn";
  EXPECT_TRUE(data.overlays.empty());

  draw::WidgetRecord one;
  one.key = "One";
  one.rect = {74, 100, 180, 64};
  // With the record in place the anchor is found, and the attempt now gets as far as the missing
  // xdg_wm_base. The quiet turn before must not have counted as a report, or this line would never
  // be printed.
  data.main.layout.records.push_back(one);
  testing::internal::CaptureStderr();
  event_loop::reconcile_overlays(data);
  // A second turn with the same failure adds no further line.
  event_loop::reconcile_overlays(data);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ovk: ignoring popup overlay OverlayId(3) — xdg_wm_base not available\n");
  EXPECT_TRUE(data.overlays.empty());
}

}  // namespace
}  // namespace ovk

namespace ovk {
namespace {

TEST(SubsurfacePosition, DividedByTheScaleTruncatingTowardZero) {
  // Truncation takes -2.5 to -2 and 2.5 to 2, so positions on either side of the parent's origin
  // shrink alike. A scale of 0 counts as 1, which leaves 7 as it is and avoids a division by zero.
  static_assert(event_loop::logical_position(-5, 2) == -2);
  static_assert(event_loop::logical_position(5, 2) == 2);
  static_assert(event_loop::logical_position(7, 0) == 7);
  static_assert(event_loop::logical_position(-7, 1) == -7);
  // The checks above are done while compiling, which also holds logical_position to being
  // constexpr; at run time there is nothing left to test.
  SUCCEED();
}

// Both lookups must come back empty instead of giving a surface to attach to: the main surface
// exists in the fixture but has had no configure, and overlay 3 was never added.
TEST(SubsurfaceParent, OnlyConfiguredExistingParentsWithASize) {
  test::RecordingFixture f;
  EXPECT_FALSE(event_loop::subsurface_parent(f.data, SurfaceKey::main())) << "not configured yet";
  EXPECT_FALSE(event_loop::subsurface_parent(f.data, SurfaceKey::overlay(3))) << "no such overlay";
}

}  // namespace
}  // namespace ovk
