#include <gtest/gtest.h>

#include "layout/fixtures.hpp"
#include "ovk/element/interaction.hpp"

namespace ovk::layout_test {
namespace {

using draw::NodeIndex;

// Ten list items 50 px high in a vertical scroll; the scroll is node 0, its items nodes 1 to 10.
Element scrolled_list() {
  element::Column col;
  for (int i = 0; i < 10; ++i) col.push(list_item("item", 50));
  element::Scroll scroll;
  scroll.child = col;
  return scroll;
}

TEST(ScrollPass, ClampsStoredOffsetsAndWritesThemBack) {
  struct Case {
    const char* name;
    float viewport_h;
    std::optional<std::pair<float, float>> stored;
    std::optional<std::pair<float, float>> after;
  };
  const Case cases[] = {
      {"beyond the end", 120, std::pair{7.0f, 1000.0f}, std::pair{0.0f, 380.0f}},
      {"negative", 120, std::pair{0.0f, -20.0f}, std::pair{0.0f, 0.0f}},
      {"in range stays", 120, std::pair{0.0f, 30.0f}, std::pair{0.0f, 30.0f}},
      {"content smaller than the viewport", 600, std::pair{0.0f, 30.0f}, std::pair{0.0f, 0.0f}},
      {"missing stays missing", 120, std::nullopt, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = canvas();
    Pass pass;
    if (k.stored) pass.layout.scroll_offsets[0] = *k.stored;
    pass.run(scrolled_list(), c, Rect{10, 20, 200, k.viewport_h});
    const auto it = pass.layout.scroll_offsets.find(0);
    if (k.after) {
      ASSERT_NE(it, pass.layout.scroll_offsets.end());
      EXPECT_EQ(it->second, *k.after);
    } else {
      EXPECT_EQ(it, pass.layout.scroll_offsets.end());
    }
  }
}

TEST(ScrollPass, KeepsVisibleRecordsInSurfaceCoordinatesWithBoundsCutToTheViewport) {
  auto c = canvas();
  Pass pass;
  pass.layout.scroll_offsets[0] = {0, 75};
  EXPECT_EQ(pass.run(scrolled_list(), c, Rect{10, 20, 200, 120}), 11u);
  // Content 75 .. 195 is visible: the second item half, the third whole, the fourth in part.
  std::vector<NodeIndex> nodes;
  for (const auto& r : pass.layout.records) nodes.push_back(r.node);
  EXPECT_EQ(nodes, (std::vector<NodeIndex>{2, 3, 4}));
  const auto& first = pass.layout.records.front();
  EXPECT_EQ(first.rect, (Rect{10, 20 + 50 - 75, 200, 50}));   // full rect, half above the viewport
  EXPECT_EQ(first.bounds, (Rect{10, 20, 200, 50 + 2 - 25}));  // grown by 2, then cut at the top
  const auto& last = pass.layout.records.back();
  EXPECT_EQ(last.rect, (Rect{10, 20 + 150 - 75, 200, 50}));
  EXPECT_FLOAT_EQ(last.bounds.y + last.bounds.height, 140);  // cut at the bottom edge

  ASSERT_EQ(pass.layout.scroll_regions.size(), 1u);
  EXPECT_EQ(pass.layout.scroll_regions[0].rect, (Rect{10, 20, 200, 120}));
  EXPECT_EQ(pass.layout.scroll_regions[0].node, 0u);
  EXPECT_EQ(pass.layout.scroll_regions[0].axis, draw::ScrollAxis::Vertical);

  // Navigation items list every item of the scroll, measured from the top of the content.
  const auto& items = pass.layout.nav_items.at(0);
  ASSERT_EQ(items.size(), 10u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].node, i + 1);
    EXPECT_FLOAT_EQ(items[i].top, 50.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(items[i].height, 50);
  }
  // The layer is kept for the next paint, at the viewport's size.
  ASSERT_EQ(pass.layout.layers.count(0), 1u);
  EXPECT_EQ(pass.layout.layers.at(0).width(), 200u);
  EXPECT_EQ(pass.layout.layers.at(0).height(), 120u);
}

TEST(ScrollPass, NestedRegionsComeFirstAndAreCutToTheOuterViewport) {
  element::Scroll inner;
  inner.axis = ScrollAxis::Horizontal;
  element::Row strip;
  for (int i = 0; i < 5; ++i) strip.push(button(100, 40));
  inner.child = strip;
  element::Column col;
  col.push(element::Spacer{Length::px(100), std::nullopt, 1}).push(inner);
  col.push(element::Spacer{Length::px(300), std::nullopt, 1});
  element::Scroll outer;
  outer.child = col;
  auto c = canvas();
  Pass pass;
  pass.layout.scroll_offsets[0] = {0, 80};
  pass.run(outer, c, Rect{0, 0, 300, 200});
  ASSERT_EQ(pass.layout.scroll_regions.size(), 2u);
  EXPECT_EQ(pass.layout.scroll_regions[0].axis, draw::ScrollAxis::Horizontal);
  EXPECT_EQ(pass.layout.scroll_regions[0].node, 2u);  // outer 0, spacer 1, inner scroll 2
  EXPECT_EQ(pass.layout.scroll_regions[1].node, 0u);
  const Rect& r = pass.layout.scroll_regions[0].rect;
  EXPECT_FLOAT_EQ(r.y, 20);  // 100 down the content, scrolled up by 80
  EXPECT_FLOAT_EQ(r.width, 300);
}

// Passive nodes inside a viewport are reported where they are drawn, as records are: moved into surface
// coordinates, and gone when nothing of them is in view.
TEST(ViewportPass, PassiveNodesAreInSurfaceCoordinates) {
  // Ten pictures 50 px high, one under the other; each is one passive node.
  element::Column pictures;
  for (int i = 0; i < 10; ++i) {
    element::Image img;
    img.size = LengthSize{Length::px(40), Length::px(50)};
    pictures.push(img);
  }
  element::Scroll scroll;
  scroll.child = pictures;
  element::Clip clip;
  clip.child = pictures;
  struct Case {
    const char* name;
    Element view;
    std::pair<float, float> offset;
    std::vector<Rect> want;
  };
  const Case cases[] = {
      // Content 75 .. 195 shows: the second picture in part, the third whole, the fourth in part.
      {"scrolled", scroll, {0, 75}, {{90, 20 + 50 - 75, 40, 50}, {90, 20 + 100 - 75, 40, 50}, {90, 20 + 150 - 75, 40, 50}}},
      {"not scrolled", scroll, {0, 0}, {{90, 20, 40, 50}, {90, 70, 40, 50}, {90, 120, 40, 50}}},
      {"clipped", clip, {0, 0}, {{90, 20, 40, 50}, {90, 70, 40, 50}, {90, 120, 40, 50}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = canvas();
    Pass pass;
    pass.layout.scroll_offsets[0] = k.offset;
    pass.run(k.view, c, Rect{10, 20, 200, 120});
    std::vector<Rect> got;
    for (const auto& p : pass.layout.passive_nodes) got.push_back(p.rect);
    EXPECT_EQ(got, k.want);
  }
}

TEST(ClipPass, KeepsRecordsThatOverlapVerticallyWhereverTheyAreAcross) {
  element::Stack stack;
  const Rect places[] = {{20, 10, 40, 20}, {300, 10, 40, 20}, {20, 500, 40, 20}};
  for (const Rect& at : places) {
    StackPlacement p;
    p.absolute = true;
    p.rect = at;
    stack.push_placed(button(40, 20), p);
  }
  element::Clip clip;
  clip.child = stack;
  auto c = canvas();
  Pass pass;
  EXPECT_EQ(pass.run(clip, c, Rect{50, 60, 100, 80}), 3u);
  ASSERT_EQ(pass.layout.records.size(), 2u);
  EXPECT_EQ(pass.layout.records[0].rect, (Rect{70, 70, 40, 20}));
  EXPECT_EQ(pass.layout.records[1].rect, (Rect{350, 70, 40, 20}));  // beside the clip, kept
  EXPECT_EQ(pass.layout.records[1].bounds.width, 0);                // but nothing of it is painted
  EXPECT_TRUE(pass.layout.layers.empty());                          // a clip's layer is not kept
}

}  // namespace
}  // namespace ovk::layout_test

namespace ovk::layout_test {
namespace {

TEST(ScrollPass, AColumnGivesAVerticalScrollTheLeftoverHeight) {
  element::Column col;
  col.spacing = Length::px(10);
  col.push(button(100, 40)).push(scrolled_list()).push(expanded(button(10, 10)));
  auto c = canvas();
  Pass pass;
  pass.run(col, c, Rect{0, 0, 300, 250});
  // Leftover 250 - 40 - 20 = 190, shared one to one with the expanded child.
  ASSERT_EQ(pass.layout.scroll_regions.size(), 1u);
  EXPECT_EQ(pass.layout.scroll_regions[0].rect, (Rect{0, 50, 300, 95}));
  EXPECT_EQ(pass.layout.records.back().rect, (Rect{0, 155, 300, 95}));
}

TEST(StackPass, AClippedChildReplacesTheClipAndTheOldOneComesBack) {
  element::Stack stack;
  StackPlacement clipped;
  clipped.h_align = HAlign::Stretch;
  clipped.v_align = VAlign::Stretch;
  clipped.clip = true;
  clipped.clip_rect = {10, 10, 50, 50};
  stack.push_placed(button(10, 10), clipped);
  auto c = canvas();
  for (const std::vector<Rect>& before : {std::vector<Rect>{}, std::vector<Rect>{{0, 0, 20, 20}}}) {
    if (before.empty())
      c.reset_clip();
    else
      c.set_clip(before);
    Pass pass;
    pass.run(stack, c, Rect{100, 100, 200, 200});
    EXPECT_EQ(c.clip_rects(), before);
  }
}

}  // namespace
}  // namespace ovk::layout_test
