/*
 * Checks where the layout pass puts things. The LayoutPass tests build small element trees by
 * hand, run them through a Pass with a canvas and an outer rectangle, and read the result from the
 * pass's layout: records of interactive widgets, passive nodes and scroll regions. A Pass keeps
 * its layout between runs, and the anchoring test depends on that. The last test drives LayoutCtx
 * directly, taking state out of a surface layout and committing it back.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "layout/fixtures.hpp"
#include "ovk/element/interaction.hpp"

namespace ovk {
// googletest finds this by argument-dependent lookup, so it has to be in the namespace of Rect.
// Failed comparisons then show the four numbers.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace ovk

namespace ovk::layout_test {
namespace {

using draw::NodeIndex;
using draw::WidgetRecord;

std::vector<Rect> rects(const draw::SurfaceLayout& l) {
  std::vector<Rect> out;
  for (const WidgetRecord& r : l.records) out.push_back(r.rect);
  return out;
}
std::vector<NodeIndex> nodes(const draw::SurfaceLayout& l) {
  std::vector<NodeIndex> out;
  for (const WidgetRecord& r : l.records) out.push_back(r.node);
  return out;
}

// Starts at index 7, not 0, so that a returned 7 shows both that the start was used and that no
// index was taken.
TEST(LayoutPass, ContainersAloneMakeNoRecordsAndTakeNoIndex) {
  auto c = canvas();
  element::WrapGrid grid;
  grid.cell_width = Length::px(50);
  const Element views[] = {
      element::Column{},
      element::Row{},
      element::Stack{},
      element::WrapGrid{},
      element::Centered{},
      grid,
      element::Column{}.push(element::Row{}.push(element::Stack{})).push(element::Centered{}),
  };
  for (const Element& view : views) {
    Pass pass;
    EXPECT_EQ(pass.run(view, c, Rect{0, 0, 412, 800}, 7), 7u);
    EXPECT_TRUE(pass.layout.records.empty());
    EXPECT_TRUE(pass.layout.scroll_regions.empty());
  }
}

TEST(LayoutPass, NumbersNodesInPaintOrderAndRecordsInteractiveLeaves) {
  element::Pressable with_press;
  with_press.key = "card";
  with_press.press = Message::of(1);
  with_press.child = button(100, 40, "inner");
  element::Pressable bare;  // no messages and not inert: no record, but an index
  element::IconButton icon;
  icon.size = 30;
  bare.child = icon;
  element::Switch sw;
  sw.label = "";
  sw.key = "wifi";
  element::Text text;
  text.text = "title";
  element::Text empty_text;
  element::RichText rich;  // no links: one index
  rich.text = "plain";
  element::Slider slider;
  element::Button with_tip = std::get<element::Button>(button(60, 40, "tip").node);
  with_tip.content = ButtonIcon{};
  with_tip.icon_size = Length::px(40);
  with_tip.tooltip = "Close";
  with_tip.focusable = false;

  element::Column col;
  col.push(text)
      .push(with_press)
      .push(bare)
      .push(empty_text)
      .push(rich)
      .push(sw)
      .push(slider)
      .push(with_tip)
      .push(element::Spacer{Length::px(4), std::nullopt, 1});

  auto c = canvas();
  Pass pass;
  // run returns one past the last index used: eleven nodes, numbered 0 to 10. Nodes without a
  // record take an index too, so the list of record nodes skips 0, 3, 5, 6 and 10.
  EXPECT_EQ(pass.run(col, c, Rect{0, 0, 412, 800}), 11u);
  // text 0, pressable 1 + button 2, bare pressable 3 + icon 4, empty text 5, rich 6, switch 7, slider 8,
  // icon button 9, spacer 10.
  EXPECT_EQ(nodes(pass.layout), (std::vector<NodeIndex>{1, 2, 4, 7, 8, 9}));

  const auto& r = pass.layout.records;
  // growth is how far bounds reach beyond rect on each side; in this table it goes from 0 for the
  // card to 14.5 for the icon button with the tooltip.
  struct Expect {
    Interaction::Kind kind;
    std::optional<std::string> key, label, tooltip;
    float growth;
    bool focusable;
    CursorShape cursor;
  };
  const Expect expect[] = {
      {Interaction::Kind::Button, "card", std::nullopt, std::nullopt, 0, false, CursorShape::Pointer},
      {Interaction::Kind::Button, "inner", "ok", std::nullopt, 7.5f, true, CursorShape::Pointer},
      {Interaction::Kind::IconButton, std::nullopt, std::nullopt, std::nullopt, 5, true,
       CursorShape::Pointer},
      {Interaction::Kind::Switch, "wifi", "", std::nullopt, 7.5f, true, CursorShape::Pointer},
      {Interaction::Kind::Slider, std::nullopt, std::nullopt, std::nullopt, 2, true, CursorShape::Pointer},
      {Interaction::Kind::Button, "tip", "Close", "Close", 14.5f, false, CursorShape::Pointer},
  };
  ASSERT_EQ(r.size(), std::size(expect));
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].interaction.kind(), expect[i].kind);
    EXPECT_EQ(r[i].key ? std::optional<std::string>(*r[i].key) : std::nullopt, expect[i].key);
    EXPECT_EQ(r[i].label, expect[i].label);
    EXPECT_EQ(r[i].tooltip, expect[i].tooltip);
    EXPECT_EQ(r[i].bounds, r[i].rect.inflated(expect[i].growth));
    EXPECT_EQ(r[i].focusable, expect[i].focusable);
    EXPECT_EQ(r[i].cursor, expect[i].cursor);
    EXPECT_FALSE(r[i].disabled);
  }
  // The pressable and its child share one rectangle; the child's record comes after it.
  EXPECT_EQ(r[0].rect, r[1].rect);
  // The slider's thumb is the responsive 24 px of layout, not the element's.
  EXPECT_FLOAT_EQ(r[4].interaction.as<interaction::Slider>()->thumb, 24);

  ASSERT_EQ(pass.layout.passive_nodes.size(), 1u);  // the empty text leaves nothing
  EXPECT_EQ(pass.layout.passive_nodes[0].text, "title");
}

// A field that skips focus keeps its record and only loses focusable. An empty list title is
// recorded as no label at all, unlike the switch in the numbering test, whose empty label stays an
// empty string.
TEST(LayoutPass, TextFieldsAndListItemsCarryTheirOwnRecordShapes) {
  element::TextEdit field;
  field.key = "search";
  field.width = Length::px(200);
  field.height = Length::px(40);
  element::TextEdit skipped = field;
  skipped.skip_focus = true;
  skipped.key = std::nullopt;
  element::ListItem untitled = std::get<element::ListItem>(list_item("", 50).node);
  auto c = canvas();
  Pass pass;
  pass.run(element::Column{}.push(field).push(skipped).push(list_item("Wi-Fi", 50)).push(untitled), c,
           Rect{0, 0, 412, 800});
  const auto& r = pass.layout.records;
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].cursor, CursorShape::Text);
  EXPECT_TRUE(r[0].focusable);
  EXPECT_FALSE(r[1].focusable);
  EXPECT_EQ(r[0].bounds, r[0].rect.inflated(2));
  EXPECT_EQ(r[2].label, "Wi-Fi");
  EXPECT_EQ(r[3].label, std::nullopt);
  EXPECT_EQ(r[2].bounds, r[2].rect.inflated(2));
}

// The accessible name each kind records: an explicit one wins where a kind takes one, a field is named by
// its placeholder, and a pressable toggle carries its state into its interaction.
TEST(LayoutPass, AccessibleLabelsAndAToggleState) {
  element::Button icon = std::get<element::Button>(button(40, 40).node);
  icon.content = ButtonIcon{};
  icon.icon_size = Length::px(40);
  icon.tooltip = "Tip";
  element::Button named_icon = icon;
  named_icon.accessible_label = "Calculator";
  element::Button named_label = std::get<element::Button>(button(60, 40).node);
  named_label.accessible_label = "Confirm";
  element::Pressable tile;
  tile.press = Message::of(1);
  tile.child = element::Spacer{Length::px(40), Length::px(40), 1};
  tile.accessible_label = "Flashlight";
  tile.checked = true;
  // The same tile without label and state. Its child is a spacer, which has no text to name it by,
  // so no label is expected.
  element::Pressable plain = tile;
  plain.accessible_label.reset();
  plain.checked.reset();
  element::Slider slider;
  slider.accessible_label = "Volume";
  element::VerticalSlider tall;
  tall.accessible_label = "Brightness";
  element::TextEdit search;
  search.placeholder = "Search";
  search.height = Length::px(40);
  element::TextEdit bare = search;
  bare.placeholder.clear();

  element::Column col;
  col.push(icon).push(named_icon).push(named_label).push(tile).push(plain).push(slider).push(tall).push(search).push(bare);
  auto c = canvas();
  Pass pass;
  pass.run(col, c, Rect{0, 0, 412, 2000});
  const auto& r = pass.layout.records;
  const std::vector<std::optional<std::string>> want = {"Tip",    "Calculator", "Confirm",  "Flashlight",
                                                        std::nullopt, "Volume", "Brightness", "Search",
                                                        std::nullopt};
  ASSERT_EQ(r.size(), want.size());
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].label, want[i]) << i;
  EXPECT_EQ(r[1].tooltip, "Tip") << "the tooltip stays what it is";
  // checked is optional: here it must be present and true, while the plain tile must have no
  // value, which is not the same as false.
  EXPECT_EQ(r[3].interaction.as<interaction::Button>()->checked, true);
  EXPECT_EQ(r[4].interaction.as<interaction::Button>()->checked, std::nullopt);
  EXPECT_EQ(Interaction::from_element(tile).as<interaction::Button>()->checked, true);
}

// A picture is an image node named by its accessible label, or unnamed without one.
TEST(LayoutPass, AnImageIsNamedByItsAccessibleLabel) {
  element::Image named;
  named.size = LengthSize{Length::px(24), Length::px(24)};
  named.accessible_label = "Next track";
  // Same size, no name: unlike an empty text, an unnamed picture still leaves a passive node.
  element::Image plain = named;
  plain.accessible_label.reset();
  element::Column col;
  col.push(named).push(plain);
  auto c = canvas();
  Pass pass;
  pass.run(col, c, Rect{0, 0, 412, 400});
  const auto& p = pass.layout.passive_nodes;
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].kind, draw::PassiveKind::Image);
  EXPECT_EQ(p[0].text, "Next track");
  EXPECT_EQ(p[1].kind, draw::PassiveKind::Image);
  EXPECT_EQ(p[1].text, std::nullopt);
}

TEST(LayoutPass, ColumnSharesLeftoverHeightByWeightAndCentres) {
  auto c = canvas();
  {
    // Expanded children give up their own 10 px size: the height of 90 is split 2 : 1 into 60 and
    // 30, and each takes the full width. The second starts at 10 + 60 = 70.
    Pass pass;
    pass.run(element::Column{}.push(expanded(button(10, 10), 2)).push(expanded(button(10, 10), 1)), c,
             Rect{5, 10, 200, 90});
    EXPECT_EQ(rects(pass.layout), (std::vector<Rect>{{5, 10, 200, 60}, {5, 70, 200, 30}}));
  }
  {
    element::Column col;
    col.center_y = true;
    col.spacing = Length::px(10);
    col.push(button(100, 40)).push(button(60, 20));
    Pass pass;
    pass.run(col, c, Rect{0, 0, 200, 200});
    // Leftover 200 - 40 - 20 - 10 = 130; the children start half of it down, each centred across.
    EXPECT_EQ(rects(pass.layout), (std::vector<Rect>{{50, 65, 100, 40}, {70, 115, 60, 20}}));
  }
  {
    element::Column col;
    // Children now stay at the left edge of the content, x = (300 - 100) / 2 = 100. The padding
    // moves the first one down to 10; the second follows at 10 + 40 + 100 = 150.
    col.center_x = false;
    col.padding = Length::px(10);
    col.max_width = Length::px(100);
    col.push(button(50, 40)).push(element::Spacer{});
    col.push(button(50, 40));
    Pass pass;
    pass.run(col, c, Rect{0, 0, 300, 200});
    // Content width 100, centred in 300; the spacer takes all of the leftover 200 - 20 - 80.
    EXPECT_EQ(rects(pass.layout), (std::vector<Rect>{{100, 10, 50, 40}, {100, 150, 50, 40}}));
  }
}

TEST(LayoutPass, RowCentresJustifiesAndShrinks) {
  auto c = canvas();
  struct Case {
    const char* name;
    bool justify_end;
    bool shrink;
    float padding, spacing;
    std::vector<float> widths;
    std::vector<float> xs, ws;
  };
  // Centred: the group is 100 + 10 + 100 = 210 wide and starts at (400 - 210) / 2 = 95. Justified:
  // the padding counts, 400 - 20 - 210 = 170. Shrunk: 600 px must fit into 400, so only widths
  // above 150 are cut, and 100 + 150 + 150 = 400. Not shrunk: the row overflows evenly on both
  // sides, from (400 - 600) / 2 = -100.
  const Case cases[] = {
      {"centred, padding ignored", false, true, 20, 10, {100, 100}, {95, 205}, {100, 100}},
      {"justified to the end", true, true, 20, 10, {100, 100}, {170, 280}, {100, 100}},
      {"shrunk to a cap of 150", false, true, 0, 0, {100, 200, 300}, {0, 100, 250}, {100, 150, 150}},
      {"not shrunk", false, false, 0, 0, {100, 200, 300}, {-100, 0, 200}, {100, 200, 300}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    element::Row row;
    row.justify_end = k.justify_end;
    row.shrink = k.shrink;
    row.padding = Length::px(k.padding);
    row.spacing = Length::px(k.spacing);
    for (float w : k.widths) row.push(button(w, 40));
    Pass pass;
    pass.run(row, c, Rect{0, 0, 400, 100});
    ASSERT_EQ(pass.layout.records.size(), k.xs.size());
    for (std::size_t i = 0; i < k.xs.size(); ++i) {
      EXPECT_FLOAT_EQ(pass.layout.records[i].rect.x, k.xs[i]);
      EXPECT_FLOAT_EQ(pass.layout.records[i].rect.width, k.ws[i]);
      EXPECT_FLOAT_EQ(pass.layout.records[i].rect.y, 30);  // centred across (100 - 2p - 40) / 2 + p
    }
  }
}

TEST(LayoutPass, RowGivesFlexibleChildrenTheRestAndStretches) {
  element::Row row;
  row.padding = Length::px(10);
  row.spacing = Length::px(10);
  row.stretch = true;
  // The spacer leaves no record but takes its 50 px and a gap on each side, so the last button
  // starts at 120 + 150 + 10 + 50 + 10 = 340. Stretching makes the buttons 100 - 20 = 80 high.
  row.push(button(100, 40)).push(expanded(button(1, 1), 3)).push(element::Spacer{}).push(button(50, 40));
  auto c = canvas();
  Pass pass;
  pass.run(row, c, Rect{0, 0, 400, 100});
  // Inner 380, fixed 150, gaps 30: 200 shared 3 : 1 between the expanded child and the spacer.
  EXPECT_EQ(rects(pass.layout),
            (std::vector<Rect>{{10, 10, 100, 80}, {120, 10, 150, 80}, {340, 10, 50, 80}}));
}

TEST(LayoutPass, StackPlacesByAlignmentMarginOffsetAndAbsoluteRect) {
  element::Stack stack;
  StackPlacement end;
  end.h_align = HAlign::End;
  end.v_align = VAlign::End;
  end.margin = 10;
  end.offset = {3, -4};
  StackPlacement stretch;
  stretch.h_align = HAlign::Stretch;
  stretch.v_align = VAlign::Stretch;
  stretch.margin = 5;
  StackPlacement centre;
  centre.h_align = HAlign::Center;
  centre.v_align = VAlign::Center;
  centre.margin = 50;  // ignored when centred
  StackPlacement absolute;
  absolute.absolute = true;
  absolute.rect = {7, 8, 9, 10};
  absolute.offset = {100, 100};  // ignored for absolute children
  stack.push_placed(button(40, 20), end).push_placed(button(40, 20), stretch);
  stack.push_placed(button(40, 20), centre).push_placed(button(40, 20), absolute);
  auto c = canvas();
  Pass pass;
  // The origin is not zero, to show that placements are relative to the stack. End: 100 + 200 - 40
  // - 10 + 3 = 253 and 200 + 100 - 20 - 10 - 4 = 266. Stretch: 5 comes off each side. Centre: 100
  // + (200 - 40) / 2 = 180 and 200 + (100 - 20) / 2 = 240. Absolute: the origin is added to (7,
  // 8), and the size is the rectangle's, not the button's.
  pass.run(stack, c, Rect{100, 200, 200, 100});
  EXPECT_EQ(
      rects(pass.layout),
      (std::vector<Rect>{{253, 266, 40, 20}, {105, 205, 190, 90}, {180, 240, 40, 20}, {107, 208, 9, 10}}));
}

TEST(LayoutPass, WrapGridFillsRowsAndCentresTheLastOne) {
  element::WrapGrid grid = element::WrapGrid::make(1, Length::px(10));
  // The cell width decides how many columns fit: three cells of 100 with two gaps need 320 of the
  // 360 px, four would need 430.
  grid.cell_width = Length::px(100);
  grid.center_last_row = true;
  for (int i = 0; i < 7; ++i) grid.push(button(10, 40));
  auto c = canvas();
  Pass pass;
  pass.run(grid, c, Rect{0, 0, 360, 800});
  const auto r = rects(pass.layout);
  ASSERT_EQ(r.size(), 7u);
  // The gaps come off first and the cells widen to share the rest, about 113.3 px each, so the
  // buttons' own width of 10 is not used. Rows are 40 + 10 = 50 apart.
  const float cw = (360 - 20) / 3.0f, pitch = cw + 10;
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(r[i].x, (i % 3) * pitch);
    EXPECT_FLOAT_EQ(r[i].y, (i / 3) * 50.0f);
    EXPECT_FLOAT_EQ(r[i].width, cw);
  }
  EXPECT_FLOAT_EQ(r[6].x, pitch);  // one of three: moved right by a whole pitch
  EXPECT_FLOAT_EQ(r[6].y, 100);
}

// Each child is 0.25 × 400 = 100 wide and as high as the rectangle. The first starts at (400 -
// 100) / 2 + 5 = 155, the next at 155 + 100 + 10 = 265.
TEST(LayoutPass, CenteredGivesEachChildAFractionOfTheWidth) {
  element::Centered centred;
  centred.fraction = 0.25f;
  centred.gap = 10;
  centred.offset_x = 5;
  centred.children = {button(10, 10), button(10, 10)};
  auto c = canvas();
  Pass pass;
  pass.run(centred, c, Rect{0, 0, 400, 50});
  EXPECT_EQ(rects(pass.layout), (std::vector<Rect>{{155, 0, 100, 50}, {265, 0, 100, 50}}));
}

// Both nested wrappers drop out: the button fills the whole rectangle and takes the only index, so
// end, one past the last, is 1.
TEST(LayoutPass, ExpandedIsUnwrappedOutsideRowsAndColumns) {
  auto c = canvas();
  Pass pass;
  pass.run(expanded(expanded(button(10, 10))), c, Rect{1, 2, 30, 40});
  EXPECT_EQ(rects(pass.layout), (std::vector<Rect>{{1, 2, 30, 40}}));
  EXPECT_EQ(pass.end, 1u);
}

TEST(LayoutPass, DisabledContainerMarksItsSubtreeOnly) {
  element::Container box;
  box.disabled = true;
  box.padding_left = Length::px(10);
  box.padding_top = Length::px(5);
  box.child = button(50, 40);
  element::Row row;
  // A row centres its children across unless told otherwise. At the top, the box starts at y = 0
  // and its child's y is the top padding alone.
  row.align_top = true;
  row.push(box).push(button(50, 40));
  auto c = canvas();
  Pass pass;
  pass.run(row, c, Rect{0, 0, 400, 100});
  ASSERT_EQ(pass.layout.records.size(), 2u);
  EXPECT_TRUE(pass.layout.records[0].disabled);
  EXPECT_FALSE(pass.layout.records[1].disabled);
  // The container's child sits inside its padding.
  const Rect box_rect = pass.layout.records[0].rect;
  EXPECT_FLOAT_EQ(box_rect.y, 5);
  EXPECT_FLOAT_EQ(box_rect.height, 40);
}

// The anchor's place is known only from the pass before. The first run has none, so the child
// fills the rectangle it was placed in. The second puts it at its own size below the anchor: x =
// 50, y = 60 + 30 + 4 = 94.
TEST(LayoutPass, AnchoredFollowsItsAnchorOnePassLate) {
  element::Stack stack;
  StackPlacement at;
  at.absolute = true;
  at.rect = {50, 60, 80, 30};
  stack.push_placed(button(80, 30, "anchor"), at);
  element::Anchored anchored;
  anchored.anchor = "anchor";
  anchored.gap = 4;
  anchored.child = button(70, 20);
  StackPlacement whole;
  whole.absolute = true;
  whole.rect = {0, 0, 400, 400};
  stack.push_placed(anchored, whole);
  auto c = canvas();
  Pass pass;
  pass.run(stack, c, Rect{0, 0, 400, 400});
  EXPECT_EQ(pass.layout.records[1].rect, (Rect{0, 0, 400, 400}));
  // Has to be the same Pass: a new one would hold no earlier layout to find the anchor in.
  pass.run(stack, c, Rect{0, 0, 400, 400});
  EXPECT_EQ(pass.layout.records[1].rect, (Rect{50, 94, 70, 20}));
}

// create empties the surface's maps into the context and moves the old records to
// previous_records; commit gives the maps back and replaces the records.
TEST(LayoutCtx, MovesTheMapsOutAndBackAndKeepsTheTrackedNodesAsPainted) {
  draw::SurfaceLayout surface;
  surface.cursors[3] = 5;
  surface.anchors[3] = 1;
  surface.scroll_offsets[2] = {0, 0};
  surface.nav_items[2] = {};
  surface.records.push_back(WidgetRecord{});
  surface.records.back().node = 9;
  auto ctx = draw::layout::LayoutCtx::create(surface, 1, 2, 3, false);
  EXPECT_TRUE(surface.cursors.empty());
  EXPECT_TRUE(surface.anchors.empty());
  EXPECT_TRUE(surface.scroll_offsets.empty());
  EXPECT_TRUE(surface.nav_items.empty());
  ASSERT_EQ(ctx.previous_records.size(), 1u);
  EXPECT_EQ(ctx.previous_records[0].node, 9u);
  EXPECT_TRUE(ctx.records.empty());
  // commit is called on an rvalue, so ctx must not be used after this. The three node arguments
  // become the painted focus, hovered and pressed nodes.
  std::move(ctx).commit(surface, 4, std::nullopt, 6);
  EXPECT_EQ(surface.cursors.at(3), 5u);
  EXPECT_EQ(surface.anchors.at(3), 1u);
  EXPECT_EQ(surface.painted_focus, 4u);
  EXPECT_EQ(surface.painted_hovered, std::nullopt);
  EXPECT_EQ(surface.painted_pressed, 6u);
  EXPECT_TRUE(surface.records.empty());  // replaced by this pass's (none)
}

}  // namespace
}  // namespace ovk::layout_test
