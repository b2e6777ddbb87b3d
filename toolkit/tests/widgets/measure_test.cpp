#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ovk/element.hpp"
#include "widget/text.hpp"
#include "widgets/widget_env.hpp"

namespace ovk::widgets_test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// 412 px wide canvas: responsive n is n.
class ElementMeasureTest : public CanvasTest {
 protected:
  Element::Size m(const Element& e, float a) { return e.measure(canvas, a); }
  float w(std::string_view s, float px = 16) { return canvas.measure_text(s, nullptr, px); }
};

Element spacer(std::optional<float> w, std::optional<float> h) {
  element::Spacer s;
  if (w) s.width = Length::px(*w);
  if (h) s.height = Length::px(*h);
  return s;
}

Element fixed(float w, float h) {
  element::CustomPaint p;
  p.width = w;
  p.height = h;
  return p;
}

struct Case {
  const char* name;
  Element element;
  float available;
  Element::Size expected;
};

void check(ElementMeasureTest& t, render::Canvas& canvas, std::span<const Case> cases) {
  (void)t;
  for (const Case& c : cases) {
    const Element::Size s = c.element.measure(canvas, c.available);
    EXPECT_FLOAT_EQ(s.width, c.expected.width) << c.name;
    EXPECT_FLOAT_EQ(s.height, c.expected.height) << c.name;
  }
}

TEST_F(ElementMeasureTest, LeavesWithFixedRules) {
  element::IconButton ib0, ib_neg, ib_pos;
  ib_neg.size = -3;
  ib_pos.size = 20;
  element::Spinner sp0, sp_pos;
  sp_pos.size = 50;
  element::Divider div, div2;
  div2.thickness = Length::px(3);
  div2.margin = Length::px(2);
  element::VerticalSlider vs;
  element::VerticalSlider vs_tiny;
  vs_tiny.width = Length::px(0);
  vs_tiny.height = Length::px(-4);
  element::Radio radio, radio_low, radio_tall;
  radio_low.height = Length::px(10);
  radio_tall.height = Length::px(60);
  element::Checkbox cb, cb_label;
  cb_label.label = "Wi-Fi";
  element::ListItem li, li_sub, li_h;
  li_sub.subtitle = "sub";
  li_h.height = Length::px(5);
  const Case cases[] = {
      {"icon button default", ib0, 300, {36, 36}},
      {"icon button negative size", ib_neg, 300, {36, 36}},
      {"icon button size in px", ib_pos, 300, {20, 20}},
      {"icon button narrowed", ib0, 10, {10, 10}},
      {"spinner default", sp0, 300, {32, 32}},
      {"spinner size", sp_pos, 300, {50, 50}},
      {"spinner zero width", sp0, 0, {0, 0}},
      {"divider default", div, 200, {200, 17}},
      {"divider given", div2, 200, {200, 7}},
      {"slider", element::Slider{}, 200, {200, 36}},
      {"slider infinite", element::Slider{}, kInf, {kInf, 36}},
      {"vertical slider", vs, 200, {56, 160}},
      {"vertical slider at least 2", vs_tiny, 200, {2, 2}},
      {"progress bar", element::ProgressBar{}, 200, {200, 20}},
      {"checkbox", cb, 200, {24, 48}},
      {"checkbox label", cb_label, 500, {24 + 12 + w("Wi-Fi"), 48}},
      {"checkbox label narrowed", cb_label, 30, {30, 48}},
      {"radio", radio, 200, {24, 48}},
      {"radio low height", radio_low, 200, {24, 24}},
      {"radio tall", radio_tall, 200, {24, 60}},
      {"list item", li, 200, {200, 56}},
      {"list item subtitle", li_sub, 200, {200, 68}},
      {"list item height below font", li_h, 200, {200, 16 + 4}},
      {"custom paint", fixed(13, 7), 1, {13, 7}},
      {"spacer", spacer(5, 6), 100, {5, 6}},
      {"empty spacer", spacer(std::nullopt, std::nullopt), 100, {0, 0}},
  };
  check(*this, canvas, cases);
}

TEST_F(ElementMeasureTest, ButtonsAndSwitches) {
  element::Button label;
  label.content = ButtonLabel{"OK"};
  element::Button wide = label;
  wide.width = Length::px(120);
  wide.height = Length::px(30);
  element::Button icon;
  icon.content = ButtonIcon{};
  element::Button icon_sized = icon;
  icon_sized.icon_size = Length::px(18);
  element::Switch sw, sw_half, sw_tall, sw_label;
  sw_half.height = Length::px(24);
  sw_tall.height = Length::px(96);
  sw_label.label = "Dark";
  const float label_w = w("OK") + 48;
  const Case cases[] = {
      {"label button", label, 300, {label_w, 48}},
      {"label button narrowed", label, 20, {20, 48}},
      {"label button given width", wide, 300, {120, 30}},
      {"label button NaN width", label, std::nanf(""), {label_w, 48}},
      {"icon button", icon, 300, {48, 48}},
      {"icon button sized", icon_sized, 300, {18, 18}},
      {"icon button infinite", icon, kInf, {48, 48}},
      {"switch", sw, 300, {52, 48}},
      {"switch half height shrinks", sw_half, 300, {26, 24}},
      {"switch taller keeps size", sw_tall, 300, {52, 96}},
      {"switch label", sw_label, 300, {52 + 12 + w("Dark"), 48}},
      {"switch zero width", sw, 0, {0, 48}},
  };
  check(*this, canvas, cases);
}

TEST_F(ElementMeasureTest, ImagesByExtentSizeOrAspect) {
  auto im = std::make_shared<Image>();
  im->width = 200;
  im->height = 100;
  element::Image by_extent;
  by_extent.pixels = im;
  by_extent.extent = Length::px(50);
  by_extent.size = LengthSize{Length::px(7), Length::px(8)};
  element::Image by_size;
  by_size.pixels = im;
  by_size.size = LengthSize{Length::px(7), Length::px(-8)};
  element::Image by_aspect;
  by_aspect.pixels = im;
  element::Image empty;
  element::Image empty_extent;
  empty_extent.extent = Length::px(-5);
  const Case cases[] = {
      {"extent wins over size (portrait)", by_extent, 300, {50, 25}},
      {"size", by_size, 300, {7, 0}},
      {"aspect", by_aspect, 300, {300, 150}},
      {"no pixels", empty, 300, {300, 0}},
      {"negative extent without pixels", empty_extent, 300, {0, 0}},
  };
  check(*this, canvas, cases);
  canvas.set_viewport_override(std::pair{800.0f, 400.0f});
  EXPECT_EQ(m(by_extent, 300), (Element::Size{100, 50})) << "landscape";
}

TEST_F(ElementMeasureTest, ColumnsSumHeightsAndHugTheirWidestChild) {
  element::Column empty;
  empty.padding = Length::px(10);
  element::Column hug_empty = empty;
  hug_empty.hug = true;
  element::Column col;
  col.spacing = Length::px(5);
  col.padding = Length::px(10);
  col.push(fixed(40, 20)).push(spacer(999, 7)).push(element::Expanded{fixed(1, 1000)}).push(fixed(60, 30));
  element::Column hug = col;
  hug.hug = true;
  element::Column capped = hug;
  capped.max_width = Length::px(50);
  capped.children.push_back(Element(element::Slider{}));
  const Case cases[] = {
      {"empty column", empty, 300, {300, 20}},
      {"empty hugging column", hug_empty, 300, {20, 20}},
      {"empty hugging column, narrow", hug_empty, 5, {5, 20}},
      {"column", col, 300, {300, 20 + 7 + 0 + 30 + 3 * 5 + 20}},
      {"hugging column ignores spacer widths", hug, 300, {60 + 20, 92}},
      {"column with infinite width", col, kInf, {kInf, 92}},
  };
  check(*this, canvas, cases);
  // A slider adds nothing to the hugged width; max_width caps what children are measured at.
  EXPECT_FLOAT_EQ(m(capped, 300).width, 80);
}

TEST_F(ElementMeasureTest, RowsMeasureChildrenAtTheFullWidth) {
  element::Row empty;
  empty.padding = Length::px(10);
  element::Row empty_end = empty;
  empty_end.justify_end = true;
  element::Text wide_text;
  wide_text.text = "A rather wide text in a padded row";
  const float tw = w(wide_text.text) + 8;
  element::Row padded;
  padded.padding = Length::px(20);
  padded.push(wide_text);
  element::Row row;
  row.spacing = Length::px(4);
  row.push(fixed(30, 10)).push(spacer(12, 99)).push(fixed(20, 25));
  element::Row with_expanded = row;
  with_expanded.push(element::Expanded{fixed(0, 40)});
  const Case cases[] = {
      {"empty row", empty, 300, {20, 20}},
      {"empty row justify end", empty_end, 300, {300, 20}},
      {"row", row, 300, {30 + 12 + 20 + 8, 99}},
      {"row narrowed", row, 50, {50, 99}},
      {"row with expanded", with_expanded, 300, {300, 99}},
      // The text is measured at the full width, so only the row's own width is capped.
      {"padded row", padded, tw, {tw, widget::text::line_metrics(canvas, 16).line_height + 40}},
  };
  check(*this, canvas, cases);
}

TEST_F(ElementMeasureTest, StacksScrollsClipsAndWrappers) {
  element::Stack stack;
  stack.push(fixed(50, 10), HAlign::Start, VAlign::Start)
      .push(fixed(20, 70), HAlign::Start, VAlign::Start)
      .push(element::Slider{}, HAlign::Start, VAlign::Start)
      .push(spacer(90, 1), HAlign::Start, VAlign::Start);
  element::Stack hug = stack;
  hug.hug = true;
  element::TextEdit edit;
  edit.width = Length::px(300);
  element::Stack hug_edit;
  hug_edit.hug = true;
  hug_edit.push(edit, HAlign::Start, VAlign::Start);
  element::Scroll vscroll{fixed(10, 500), ScrollAxis::Vertical};
  element::Scroll both{fixed(10, 500), ScrollAxis::Both};
  element::Scroll hscroll{fixed(10, 500), ScrollAxis::Horizontal};
  element::Clip clip;
  clip.child = fixed(10, 44);
  element::Clip clip_sized = clip;
  clip_sized.width = 30;
  clip_sized.height = 12;
  element::Centered centered;
  centered.children = {fixed(5, 30), fixed(5, 60)};
  const Case cases[] = {
      {"stack", stack, 300, {300, 70}},
      {"hugging stack: spacers count", hug, 300, {90, 70}},
      {"hugging stack with a field", hug_edit, 200, {200, 48}},
      {"vertical scroll", vscroll, 300, {300, 0}},
      {"both-axes scroll", both, 300, {300, 0}},
      {"horizontal scroll", hscroll, 300, {300, 500}},
      {"clip", clip, 300, {300, 44}},
      {"sized clip", clip_sized, 300, {30, 12}},
      {"pressable", element::Pressable{.child = fixed(11, 12)}, 300, {11, 12}},
      {"anchored", element::Anchored{.child = fixed(11, 12)}, 300, {11, 12}},
      {"expanded is 0 wide", element::Expanded{fixed(200, 12)}, 300, {0, 12}},
      {"centered", centered, 300, {300, 60}},
      {"empty centered", element::Centered{}, 300, {300, 0}},
  };
  check(*this, canvas, cases);
}

TEST_F(ElementMeasureTest, ContainersAddPaddingAndCapTheChild) {
  element::Container c;
  c.padding_left = Length::px(3);
  c.padding_right = Length::px(5);
  c.padding_top = Length::px(7);
  c.padding_bottom = Length::px(11);
  element::Column col;
  c.child = Element(col);
  element::Container capped = c;
  capped.max_width = 100;
  const Case cases[] = {
      {"container", c, 300, {292 + 8, 18}},
      {"capped container", capped, 300, {92 + 8, 18}},
      {"container in no width", c, 0, {8, 18}},
  };
  check(*this, canvas, cases);
}

TEST_F(ElementMeasureTest, WrapGridColumnsAndRows) {
  element::WrapGrid g = element::WrapGrid::make(2, Length::px(10));
  g.padding = Length::px(5);
  for (float h : {10.0f, 30.0f, 20.0f}) g.push(fixed(1, h));
  element::WrapGrid cells = g;
  cells.cell_width = Length::px(1000);
  element::WrapGrid capped = g;
  capped.cell_width = Length::px(10);
  capped.max_columns = 0;
  element::WrapGrid zero = g;
  zero.columns = 0;
  const Case cases[] = {
      {"two columns", g, 300, {300, 10 + 30 + 20 + 10}},
      {"cell wider than the room: one column", cells, 300, {300, 10 + 10 + 30 + 20 + 20}},
      {"max columns 0 caps at 1", capped, 300, {300, 10 + 60 + 20}},
      {"zero columns", zero, 300, {300, 0}},
      {"no children", element::WrapGrid{}, 300, {300, 0}},
      {"NaN width", cells, std::nanf(""), {std::nanf(""), 10 + 10 + 30 + 20 + 20}},
  };
  for (const Case& c : cases) {
    const Element::Size s = c.element.measure(canvas, c.available);
    if (std::isnan(c.expected.width)) {
      EXPECT_TRUE(std::isnan(s.width)) << c.name;
    } else {
      EXPECT_FLOAT_EQ(s.width, c.expected.width) << c.name;
    }
    EXPECT_FLOAT_EQ(s.height, c.expected.height) << c.name;
  }
}

TEST_F(ElementMeasureTest, ResponsiveDefaultsFollowTheViewport) {
  // A wide viewport grows responsive sizes up to 1.5 times; a narrow one shrinks them to 0.7 times.
  canvas.set_viewport_override(std::pair{2000.0f, 2000.0f});
  EXPECT_FLOAT_EQ(m(element::Slider{}, 100).height, 54);
  canvas.set_viewport_override(std::pair{100.0f, 100.0f});
  EXPECT_FLOAT_EQ(m(element::Slider{}, 100).height, 36 * 0.7f);
}

}  // namespace
}  // namespace ovk::widgets_test
