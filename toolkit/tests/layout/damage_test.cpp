/*
 * Checks how much of a buffer is repainted and reported as changed when focus, hover or press
 * moves between widgets. A shared five-record layout feeds two paths: tracked_damage compares the
 * painted states with the current ones and choose turns its rectangles into nothing, partial or
 * full, while full_repaint_damage compares old and new records after a full paint. The two treat
 * sliders and unchanged states differently, and an empty list means nothing to do in the first but
 * the whole buffer in the second. Snapping to pixels and conversion to integer damage are tested
 * on their own.
 */
#include "draw/damage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "ovk/element/interaction.hpp"

namespace ovk {
// It has to live in the namespace of Rect, where gtest finds it by argument-dependent lookup and
// prints readable coordinates when a comparison fails.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace ovk

namespace ovk::draw::damage {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rect is the layout box and the bounds are that box grown on all sides, the area damage is
// computed from. The interaction kind matters because tracked damage skips sliders.
WidgetRecord record(NodeIndex node, Rect rect, float growth = 0, bool slider = false) {
  WidgetRecord r;
  r.node = node;
  r.rect = rect;
  r.bounds = rect.inflated(growth);
  if (slider)
    r.interaction = interaction::Slider{};
  else
    r.interaction = interaction::Button{};
  return r;
}

// Two buttons, a slider pair and a wide panel on a 1080 × 2400 buffer.
SurfaceLayout last_layout() {
  SurfaceLayout l;
  // Node numbers equal positions in the list. The last panel covers 1080 × 1200, exactly half the
  // buffer, which the full-repaint cases rely on.
  l.records = {record(0, {100.25f, 200.75f, 300, 96}, 7.5f), record(1, {100, 400, 300, 96}, 7.5f),
               record(2, {0, 600, 1080, 40}, 2, true), record(3, {0, 700, 1080, 40}, 2, true),
               record(4, {0, 800, 1080, 1200})};
  return l;
}

TEST(DamageSnap, GrowsToWholePixelsAndStaysInsideTheBuffer) {
  struct Case {
    Rect in, out;
  };
  // Near edges are floored and far edges raised: 10.5 + 30 = 40.5 becomes 41, so the first width
  // is 31.
  const Case cases[] = {
      {{10.5f, 20.2f, 30, 40}, {10, 20, 31, 41}},
      {{-3.2f, 5, 10, 10}, {0, 5, 7, 10}},       // starts at 0, ends at the ceiling of its right edge
      {{90, 90, 50, 50}, {90, 90, 10, 10}},      // cut at the far edges
      {{150, 10, 10, 10}, {150, 10, 0, 10}},     // wholly outside: empty
      {{kNaN, kNaN, 10, 10}, {0, 0, 100, 100}},  // NaN position: the lower edge 0, the upper the buffer's
      {{5, 5, kNaN, 10}, {5, 5, 95, 10}},
  };
  for (const Case& k : cases) EXPECT_EQ(snap(k.in, 100, 100), k.out);
}

TEST(DamageChoice, PartialOnlyWithACanvasOfTheBufferSizeNoFullRedrawAndRecords) {
  const SurfaceLayout with_records = last_layout();
  const SurfaceLayout none;
  struct Case {
    bool canvas;
    std::uint32_t cw, ch;
    bool full;
    const SurfaceLayout* layout;
    bool allowed;
  };
  const Case cases[] = {
      {true, 1080, 2400, false, &with_records, true},  {false, 0, 0, false, &with_records, false},
      {true, 1080, 2000, false, &with_records, false},  // resized: the next paint is full
      {true, 1080, 2400, true, &with_records, false},  {true, 1080, 2400, false, &none, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(partial_allowed(k.canvas, k.cw, k.ch, 1080, 2400, k.full, *k.layout), k.allowed);
}

TEST(DamageTracked, HoverMovingBetweenButtonsDamagesBothBounds) {
  SurfaceLayout l = last_layout();
  l.painted_hovered = 0;
  const auto d = tracked_damage(l, Tracked{std::nullopt, 1, std::nullopt}, 1080, 2400);
  // Node 0 has bounds from 92.75 to 407.75 across and 193.25 to 304.25 down; snapped outwards they
  // run from 92 to 408 and 193 to 305, hence 316 × 112.
  EXPECT_EQ(d, (std::vector<Rect>{{92, 193, 316, 112}, {92, 392, 316, 112}}));
  EXPECT_EQ(choose(d, 1080, 2400), Repaint::Partial);
}

TEST(DamageTracked, SlidersEmptySpaceAndUnchangedStatesAddNothing) {
  struct Case {
    const char* name;
    Tracked painted, now;
    std::size_t rects;
  };
  // Each state that changed adds the old and the new widget, unless that node is a slider or has
  // no record, like 42. Equal rectangles are not merged, so three states moving from node 0 to
  // node 1 give 6.
  const Case cases[] = {
      {"focus from a slider to a button", {2, {}, {}}, {0, {}, {}}, 1},
      {"focus between two sliders", {2, {}, {}}, {3, {}, {}}, 0},
      {"press on empty space", {{}, {}, {}}, {{}, {}, 42}, 0},
      {"nothing changed", {1, 0, {}}, {1, 0, {}}, 0},
      {"press released", {{}, {}, 1}, {{}, {}, {}}, 1},
      {"all three moved", {0, 0, 0}, {1, 1, 1}, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SurfaceLayout l = last_layout();
    l.painted_focus = k.painted.focus;
    l.painted_hovered = k.painted.hovered;
    l.painted_pressed = k.painted.pressed;
    const auto d = tracked_damage(l, k.now, 1080, 2400);
    EXPECT_EQ(d.size(), k.rects);
    if (k.rects == 0) {
      EXPECT_EQ(choose(d, 1080, 2400), Repaint::Nothing);
    }
  }
}

TEST(DamageChoice, HalfTheBufferExactlyIsAFullRepaint) {
  // 100 × 50 is 5000 of 10000 pixels, and reaching half is enough; 4900 stays partial.
  EXPECT_EQ(choose({{0, 0, 100, 50}}, 100, 100), Repaint::Full);
  EXPECT_EQ(choose({{0, 0, 100, 49}}, 100, 100), Repaint::Partial);
  // Overlaps count twice.
  EXPECT_EQ(choose({{0, 0, 50, 50}, {0, 0, 50, 50}}, 100, 100), Repaint::Full);
  EXPECT_EQ(choose({}, 100, 100), Repaint::Nothing);
}

TEST(DamageChoice, FocusMovingOntoTheWidePanelIsAFullRepaint) {
  SurfaceLayout l = last_layout();
  l.painted_focus = 0;
  // The panel alone is 1,296,000 of 2,592,000 pixels, already half, before the button losing focus
  // is added.
  EXPECT_EQ(choose(tracked_damage(l, Tracked{4, {}, {}}, 1080, 2400), 1080, 2400), Repaint::Full);
}

TEST(FullRepaintDamage, OnlyTheChangedWidgetsGrownByAPixelWhenNothingMoved) {
  const auto old_records = last_layout().records;
  auto new_records = old_records;
  new_records[1].rect.x += 0.5f;  // within the tolerance
  const Tracked painted{std::nullopt, 0, std::nullopt};
  const Tracked now{std::nullopt, 1, std::nullopt};
  const auto d = full_repaint_damage(false, old_records, new_records, painted, now, 1080, 2400);
  // Hover as painted (node 0) old then new, hover now (node 1) old then new.
  ASSERT_EQ(d.size(), 4u);
  // Bounds starting at 92.75 move out by one pixel to 91.75, and the width is 300 + 2 × 7.5 + 2 =
  // 317. Fractions stay, as this path does not snap.
  EXPECT_EQ(d[0], (Rect{91.75f, 192.25f, 317, 113}));
  EXPECT_EQ(d[0], d[1]);
  EXPECT_EQ(d[2], (Rect{91.5f, 391.5f, 317, 113}));
}

TEST(FullRepaintDamage, TheWholeBufferWhenAnythingMovedOrAskedForIt) {
  const auto old_records = last_layout().records;
  const Tracked painted{std::nullopt, 0, std::nullopt};
  const Tracked now{std::nullopt, 1, std::nullopt};
  auto moved = old_records;
  // Just over the half pixel that the previous test accepts as unmoved.
  moved[3].rect.height += 0.6f;
  auto fewer = old_records;
  fewer.pop_back();
  auto nan_rect = old_records;
  // Comparisons with NaN are false, so such a record must count as moved and not slip through the
  // tolerance check.
  nan_rect[0].rect.x = kNaN;
  EXPECT_TRUE(full_repaint_damage(true, old_records, old_records, painted, now, 1080, 2400).empty());
  EXPECT_TRUE(full_repaint_damage(false, old_records, moved, painted, now, 1080, 2400).empty());
  EXPECT_TRUE(full_repaint_damage(false, old_records, fewer, painted, now, 1080, 2400).empty());
  EXPECT_TRUE(full_repaint_damage(false, old_records, nan_rect, painted, now, 1080, 2400).empty());
  // No tracked node at all, or none that a record carries.
  EXPECT_TRUE(full_repaint_damage(false, old_records, old_records, {}, {}, 1080, 2400).empty());
  EXPECT_TRUE(full_repaint_damage(false, old_records, old_records, {}, {9, {}, {}}, 1080, 2400).empty());
  // More than half the buffer.
  EXPECT_TRUE(full_repaint_damage(false, old_records, old_records, {}, {4, {}, {}}, 1080, 2400).empty());
}

TEST(FullRepaintDamage, UnchangedStatesAndSlidersCountAndGrowthStopsAtTheBuffer) {
  std::vector<WidgetRecord> records{record(0, {0, 0, 50, 20}, 0, true)};
  const auto d = full_repaint_damage(false, records, records, {0, {}, {}}, {0, {}, {}}, 100, 100);
  ASSERT_EQ(d.size(), 4u);  // focus as painted and now, each in the old and the new layout
  // Growing by a pixel would put the origin at -1; it is held at 0, while the size still gains two
  // pixels, 50 to 52 and 20 to 22.
  EXPECT_EQ(d[0], (Rect{0, 0, 52, 22}));
}

TEST(BufferDamage, TruncatesSaturatesAndMapsNaNToZero) {
  // Truncation goes towards zero, so -1.9 gives -1 where flooring would give -2, and 3e10 is
  // capped at the largest 32-bit integer.
  EXPECT_EQ(to_buffer_damage({1.9f, -1.9f, 3e10f, kNaN}), (BufferDamage{1, -1, 2147483647, 0}));
}

}  // namespace
}  // namespace ovk::draw::damage
