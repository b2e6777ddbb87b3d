// Tooltips: promotion at the show time, the chip's size and place, and the overlay it becomes.
#include <gtest/gtest.h>

#include "event_loop/tooltip.hpp"
#include "recording_app.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using event_loop::tooltip_chip;

// The low 32 bits of SipHash-1-3, both keys 0, over the bytes of "ovk-tooltip" and one byte 0xFF: the
// digest is 0xE1C71D75636A8FD8, worked out apart from the toolkit from the algorithm's description
// (checked first against the published SipHash-2-4 test vector).
constexpr OverlayId kTooltipId = 0x636A8FD8;

TEST(TooltipId, IsTheFixedDigestOfItsName) {
  EXPECT_EQ(event_loop::tooltip_overlay_id(), kTooltipId);
}

TEST(TooltipChip, SizeFollowsTheTextWithinItsLimits) {
  struct Case {
    const char* text;
    float width, height;
  } cases[] = {{"0123456789", 99, 28},
               {"", 40, 28},
               {"a very long tooltip text that goes on and on and on........", 320, 28},
               {"éééééééééé", 99, 28}};  // characters, not bytes
  for (const Case& c : cases) {
    auto g = tooltip_chip(c.text, {500, 500, 40, 40}, 1, 1, 1, {0, 0}, 1080, 2340);
    EXPECT_FLOAT_EQ(g.width, c.width) << c.text;
    EXPECT_FLOAT_EQ(g.height, c.height) << c.text;
  }
  auto scaled = tooltip_chip("0123456789", {500, 500, 40, 40}, 2, 2, 1.5f, {0, 0}, 540, 1170);
  EXPECT_FLOAT_EQ(scaled.width, 48 + 10 * 7.5f * 1.5f * 2);
  EXPECT_FLOAT_EQ(scaled.height, 24 + 16 * 1.5f * 2);
}

TEST(TooltipChip, AboveTheWidgetUnlessAtTheTopAndInsideTheEdges) {
  // Elsewhere: centred, 6 px above the widget's top edge.
  auto mid = tooltip_chip("0123456789", {500, 500, 40, 40}, 1, 1, 1, {0, 0}, 1080, 2340);
  EXPECT_FLOAT_EQ(mid.x, 520 - 99 / 2.0f);
  EXPECT_FLOAT_EQ(mid.y, 500 - 28 - 6);
  // At the top edge: 6 px below its bottom edge.
  auto top = tooltip_chip("0123456789", {500, 0, 40, 40}, 1, 1, 1, {0, 0}, 1080, 2340);
  EXPECT_FLOAT_EQ(top.y, 40 + 6);
  // At the right edge: the right side stays 4 px inside the screen.
  auto right = tooltip_chip("0123456789", {1060, 500, 20, 20}, 1, 1, 1, {0, 0}, 1080, 2340);
  EXPECT_FLOAT_EQ(right.x + right.width, 1080 - 4);
  auto left = tooltip_chip("0123456789", {0, 500, 10, 10}, 1, 1, 1, {0, 0}, 1080, 2340);
  EXPECT_FLOAT_EQ(left.x, 4);
}

struct TooltipFixture : test::RecordingFixture {
  TooltipFixture() {
    data.clock.now = [] { return now_value; };
    data.main.logical_width = 1080;
    data.main.logical_height = 2340;
  }
  static inline std::chrono::steady_clock::time_point now_value{};
};

TEST(TooltipPromotion, WaitsForItsShowTimeThenBecomesAnOverlayThatTakesNoInput) {
  TooltipFixture f;
  const auto t0 = std::chrono::steady_clock::now();
  TooltipFixture::now_value = t0;
  f.data.pointer.pending_tooltip =
      input::PendingTooltip{"Settings", SurfaceKey::main(), 3, {500, 500, 40, 40}, t0 + 1ms};
  event_loop::promote_pending_tooltip(f.data);
  EXPECT_TRUE(f.data.pointer.pending_tooltip) << "1 ms early: not yet";
  EXPECT_FALSE(f.data.tooltip_overlay());
  TooltipFixture::now_value = t0 + 1ms;
  f.data.overlays_flag = false;
  event_loop::promote_pending_tooltip(f.data);
  EXPECT_FALSE(f.data.pointer.pending_tooltip);
  ASSERT_TRUE(f.data.pointer.active_tooltip);
  EXPECT_TRUE(f.data.overlays_flag);
  EXPECT_TRUE(f.data.main.needs_relayout);
  auto decl = f.data.tooltip_overlay();
  ASSERT_TRUE(decl);
  EXPECT_EQ(decl->id, kTooltipId);
  ASSERT_TRUE(decl->input_region);
  EXPECT_TRUE(decl->input_region->empty()) << "presses pass to the surfaces beneath";
  EXPECT_EQ(decl->kind, OverlayKind::Overlay);
  EXPECT_EQ(decl->exclusive_zone, -1);
  EXPECT_EQ(decl->anchors, (Anchors{true, true, true, true}));
}

TEST(TooltipPromotion, AnActiveTooltipOnAGoneOverlayYieldsNothing) {
  TooltipFixture f;
  f.data.pointer.active_tooltip = input::ActiveTooltip{"tip", SurfaceKey::overlay(9), {0, 0, 10, 10}};
  EXPECT_FALSE(f.data.tooltip_overlay());
}

}  // namespace
}  // namespace ovk
