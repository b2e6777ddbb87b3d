/*
 * Checks the element tree that views build and the interaction each element yields. A table with
 * one element per kind is run through Element, a copy of it and Interaction::from_element. Further
 * tests fix the builders' defaults, the order and placement of pushed children, and the
 * independence of a copied tree from its source. The last group runs the icon button helper
 * against a recording lookup, once with an icon and once without, and checks the request as well
 * as the resulting button.
 */
#include "ovk/element.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ovk/element/interaction.hpp"
#include "ovk/widget/icon.hpp"

namespace ovk {
namespace {

using K = Element::Kind;
using IK = Interaction::Kind;

Message msg(int v) {
  return Message::of(v);
}

// Widening w first makes the whole product size_t arithmetic, so it does not wrap at 32 bits where
// size_t is wider. An 18 by 18 image gets 18 * 18 * 4 = 1296 bytes, all 255.
ImageRef pixels(std::uint32_t w, std::uint32_t h) {
  return std::make_shared<const Image>(Image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255)});
}

element::Text text(std::string s) {
  element::Text t;
  t.text = std::move(s);
  return t;
}

// Kind and interaction are separate columns because kinds can share an interaction: both sliders
// yield Slider, and a pressable yields Button.
struct KindCase {
  const char* name;
  Element element;
  K kind;
  IK interaction;
};

// One element of every kind, built the way views build them.
std::vector<KindCase> kind_cases() {
  element::TextEdit edit;
  edit.text = "hello";
  element::CustomPaint custom;
  custom.paint = CanvasPaintFn([](render::Canvas&, Rect) {});
  // Rows follow the order of the kind numbers, from Button at 0 to Centered at 27. A new kind
  // needs a row here, or the count check at the end of the next test fails.
  return {
      {"button", element::Button{.content = ButtonLabel{"OK"}, .press = msg(1)}, K::Button, IK::Button},
      {"container", element::Container{.child = text("in")}, K::Container, IK::None},
      {"text_edit", edit, K::TextEdit, IK::TextEdit},
      {"image", element::Image{.pixels = pixels(2, 2)}, K::Image, IK::None},
      {"column", element::Column{}.push(text("a")), K::Column, IK::None},
      {"row", element::Row{}.push(text("a")), K::Row, IK::None},
      {"stack", element::Stack{}.push(text("a"), HAlign::Center, VAlign::End), K::Stack, IK::None},
      {"text", text("t"), K::Text, IK::None},
      {"rich_text", element::RichText{.text = "link", .links = {RichTextLink{msg(2), 0, 4}}}, K::RichText,
       IK::None},
      {"spacer", element::Spacer{}, K::Spacer, IK::None},
      {"scroll", element::Scroll{.child = element::Column{}, .axis = ScrollAxis::Both}, K::Scroll, IK::None},
      {"clip", element::Clip{.width = 10.0f, .child = text("c"), .fade_bottom = 4}, K::Clip, IK::None},
      {"wrap_grid", element::WrapGrid::make(4, Length::px(8)).push(text("g")), K::WrapGrid, IK::None},
      {"slider", element::Slider{.value = 0.5f}, K::Slider, IK::Slider},
      {"vertical_slider", element::VerticalSlider{.value = 0.25f}, K::VerticalSlider, IK::Slider},
      {"switch", element::Switch{.toggle = msg(3), .on = true}, K::Switch, IK::Switch},
      {"divider", element::Divider{}, K::Divider, IK::None},
      {"progress_bar", element::ProgressBar{.fraction = 1.5f}, K::ProgressBar, IK::None},
      {"checkbox", element::Checkbox{.toggle = msg(4), .checked = true}, K::Checkbox, IK::Checkbox},
      {"radio", element::Radio{.select = msg(5), .selected = true}, K::Radio, IK::Radio},
      {"list_item", element::ListItem{.title = "Wi-Fi", .press = msg(6)}, K::ListItem, IK::ListItem},
      {"icon_button", element::IconButton{.press = msg(7), .control = WindowControl::Minimize}, K::IconButton,
       IK::IconButton},
      {"pressable", element::Pressable{.child = text("p"), .press = msg(8)}, K::Pressable, IK::Button},
      {"expanded", element::Expanded{.child = text("e"), .weight = 2}, K::Expanded, IK::None},
      {"anchored", element::Anchored{.child = text("a"), .anchor = "launcher/search", .gap = 6}, K::Anchored,
       IK::None},
      {"spinner", element::Spinner{.phase = 0.25f}, K::Spinner, IK::None},
      {"custom_paint", custom, K::CustomPaint, IK::None},
      {"centered", element::Centered{.children = {text("a"), text("b")}, .fraction = 0.4f}, K::Centered,
       IK::None},
  };
}

TEST(ElementKinds, EveryKindBuildsAndYieldsItsInteraction) {
  // Collects the kinds of the rows; a second row of the same kind adds nothing, so the size is the
  // number of distinct kinds covered.
  std::set<K> seen;
  for (const KindCase& c : kind_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.element.kind(), c.kind);
    EXPECT_EQ(Interaction::from_element(c.element).kind(), c.interaction);
    // Trees are plain values: a copy is of the same kind and yields the same interaction.
    Element copy = c.element;
    EXPECT_EQ(copy.kind(), c.kind);
    EXPECT_EQ(Interaction::from_element(copy).kind(), c.interaction);
    seen.insert(c.kind);
  }
  EXPECT_EQ(seen.size(), Element::kKindCount) << "a kind has no case";
}

// The kind is the index of the alternative held in node, so moving an alternative renumbers the
// ones it passes. The first checks sample positions across the list, and the last compares the
// index of a real Centered, 27, with the same number.
TEST(ElementKinds, VariantOrderIsTheKindNumber) {
  EXPECT_EQ(static_cast<int>(K::Button), 0);
  EXPECT_EQ(static_cast<int>(K::Spacer), 9);
  EXPECT_EQ(static_cast<int>(K::Slider), 13);
  EXPECT_EQ(static_cast<int>(K::Pressable), 22);
  EXPECT_EQ(static_cast<int>(K::Centered), 27);
  EXPECT_EQ(Element(element::Centered{}).node.index(), 27u);
}

TEST(Element, DefaultIsAnEmptySpacerThatTakesNoRoom) {
  Element e;
  const auto* s = e.as<element::Spacer>();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->height);
  EXPECT_FALSE(s->width);
  EXPECT_EQ(s->weight, 0u);
  EXPECT_EQ(Interaction::from_element(e).kind(), IK::None);
}

// The column sits one level below the container, so a copy that shared its child would let the
// push below show up in the original as well.
TEST(Element, CopiesOwnTheirChildren) {
  Element original = element::Container{.child = element::Column{}.push(text("one"))};
  Element copy = original;
  // This reference points into copy and is used only until copy is moved from further down.
  auto& copied = std::get<element::Container>(copy.node);
  std::get<element::Column>(copied.child->node).push(text("two"));

  const auto& kept = std::get<element::Column>(original.as<element::Container>()->child->node);
  ASSERT_EQ(kept.children.size(), 1u);
  EXPECT_EQ(std::get<element::Column>(copied.child->node).children.size(), 2u);

  Element moved = std::move(copy);
  EXPECT_EQ(moved.kind(), K::Container);
  copy = original;  // a moved-from element can be assigned again
  EXPECT_EQ(copy.kind(), K::Container);
}

TEST(Builders, ColumnAndRowDefaults) {
  element::Column c;
  EXPECT_TRUE(c.children.empty());
  EXPECT_EQ(c.spacing, Length::px(0));
  EXPECT_EQ(c.padding, Length::px(0));
  EXPECT_FALSE(c.max_width);
  EXPECT_TRUE(c.center_x);
  EXPECT_FALSE(c.center_y);
  EXPECT_FALSE(c.hug);

  element::Row r;
  EXPECT_TRUE(r.children.empty());
  EXPECT_EQ(r.spacing, Length::px(0));
  EXPECT_EQ(r.padding, Length::px(0));
  EXPECT_FALSE(r.justify_end);
  EXPECT_FALSE(r.align_top);
  EXPECT_FALSE(r.stretch);
  EXPECT_TRUE(r.shrink);
}

// make puts its one spacing into both directions; the grid still keeps them as two separate
// fields.
TEST(Builders, WrapGridTakesColumnsAndOneSpacing) {
  element::WrapGrid g = element::WrapGrid::make(5, Length::vw(2));
  EXPECT_EQ(g.columns, 5u);
  EXPECT_EQ(g.column_spacing, Length::vw(2));
  EXPECT_EQ(g.row_spacing, Length::vw(2));
  EXPECT_EQ(g.padding, Length::px(0));
  EXPECT_FALSE(g.cell_width);
  EXPECT_FALSE(g.max_columns);
  EXPECT_FALSE(g.center_last_row);
  EXPECT_TRUE(g.children.empty());
}

TEST(Builders, PushKeepsOrderThroughConversion) {
  element::Column c;
  c.spacing = Length::px(4);
  c.push(text("a")).push(text("b"));
  // The first two pushes change c in place, so the moved column already holds a and b, and this
  // push adds the third.
  Element e = std::move(c).push(text("c"));
  const auto* col = e.as<element::Column>();
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(col->spacing, Length::px(4));
  ASSERT_EQ(col->children.size(), 3u);
  std::string order;
  for (const Element& child : col->children) order += child.as<element::Text>()->text;
  EXPECT_EQ(order, "abc");

  Element row = element::Row{}.push(text("x")).push(text("y"));
  EXPECT_EQ(row.as<element::Row>()->children.size(), 2u);
  Element grid = element::WrapGrid::make(3, Length::px(1)).push(text("x"));
  EXPECT_EQ(grid.as<element::WrapGrid>()->children.size(), 1u);
}

// push builds a placement from the two alignments, while push_placed stores the caller's placement
// whole.
TEST(Builders, StackPushAlignsAndPushPlacedKeepsThePlacement) {
  StackPlacement placed;
  placed.absolute = true;
  placed.rect = Rect{1, 2, 3, 4};
  placed.margin = 5;
  placed.offset = {6, 7};
  placed.clip = true;
  placed.clip_rect = Rect{0, 0, 8, 9};

  element::Stack s;
  EXPECT_FALSE(s.hug);
  s.push(text("under"), HAlign::End, VAlign::Stretch).push_placed(text("over"), placed);
  Element e = std::move(s);
  const auto& children = e.as<element::Stack>()->children;
  ASSERT_EQ(children.size(), 2u);

  // This is a default placement with just the two alignments set, so equality also shows that push
  // changed nothing else.
  StackPlacement aligned;
  aligned.h_align = HAlign::End;
  aligned.v_align = VAlign::Stretch;
  EXPECT_EQ(children[0].placement, aligned);
  // The comparison above would still pass if the defaults themselves changed, so margin, offset
  // and the flags are also checked by value.
  EXPECT_EQ(children[0].placement.margin, 0);
  EXPECT_EQ(children[0].placement.offset, (StackOffset{0, 0}));
  EXPECT_FALSE(children[0].placement.absolute);
  EXPECT_FALSE(children[0].placement.clip);
  EXPECT_EQ(children[0].element.as<element::Text>()->text, "under");
  EXPECT_EQ(children[1].placement, placed);
}

// The protocol number is one above the enum number: Pointer is 3 here and 4 in the protocol.
// Passing the plain enum value would therefore name the neighbouring shape.
TEST(CursorShape, ProtocolNumbersStartAtOne) {
  EXPECT_EQ(static_cast<int>(CursorShape::Pointer), 3);
  EXPECT_EQ(static_cast<int>(CursorShape::Text), 8);
  // ZoomOut is the last shape, so its number plus one is the count; a shape added after it has to
  // raise the count.
  EXPECT_EQ(static_cast<std::uint32_t>(CursorShape::ZoomOut) + 1, kCursorShapeCount);
  EXPECT_EQ(protocol_value(CursorShape::Default), 1u);
  EXPECT_EQ(protocol_value(CursorShape::Pointer), 4u);
}

struct IconCase {
  const char* name;
  bool theme_has_icon;
};

class CatalogueIconButton : public ::testing::TestWithParam<IconCase> {};

TEST_P(CatalogueIconButton, IconOrFallbackOnAFocusableTextButton) {
  const bool has = GetParam().theme_has_icon;
  ImageRef icon = pixels(18, 18);
  // Records each request, so the test can show that the helper asks exactly once, even when the
  // theme has nothing to offer.
  std::vector<std::pair<std::string, std::uint32_t>> asked;
  // Captures the locals above by reference, so it must not be called after this test body ends.
  widget::icon::IconLookup lookup = [&](std::string_view name, std::uint32_t px) -> std::optional<ImageRef> {
    asked.emplace_back(std::string(name), px);
    if (!has) return std::nullopt;
    return icon;
  };

  element::Button b = widget::icon::catalogue_icon_button("multimedia/previous", "‹", lookup);

  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "multimedia/previous");
  EXPECT_EQ(asked[0].second, 18u);
  if (has) {
    ASSERT_TRUE(std::holds_alternative<ButtonIcon>(b.content));
    EXPECT_EQ(std::get<ButtonIcon>(b.content).image, icon);
    EXPECT_EQ(b.icon_size, Length::px(18));
  } else {
    ASSERT_TRUE(std::holds_alternative<ButtonLabel>(b.content));
    EXPECT_EQ(std::get<ButtonLabel>(b.content).text, "‹");
    // size counts bytes, and this one character takes three in UTF-8.
    EXPECT_EQ(std::get<ButtonLabel>(b.content).text.size(), 3u);
    EXPECT_FALSE(b.icon_size);
  }
  // The height stays absent, so the button gets the responsive 48 px default.
  EXPECT_FALSE(b.height);
  EXPECT_FALSE(b.width);
  EXPECT_FALSE(b.font_size);
  EXPECT_FALSE(b.tooltip);
  EXPECT_FALSE(b.press || b.long_press || b.drag_start);
  EXPECT_FALSE(b.key);
  EXPECT_FALSE(b.cursor);
  EXPECT_TRUE(b.focusable);
  EXPECT_FALSE(b.repeat);
  EXPECT_EQ(b.style, ButtonStyle::Text);
}

// The generator names each run after its case. Such names may hold only letters, digits and
// underscores and must be unique within the suite, so a new case has to keep to that.
INSTANTIATE_TEST_SUITE_P(Theme, CatalogueIconButton,
                         ::testing::Values(IconCase{"icon_found", true}, IconCase{"icon_missing", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ovk
