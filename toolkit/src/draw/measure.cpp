// Intrinsic sizes of every element kind for an available width; containers measure their children.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/saturate.hpp"
#include "widget/rich_text.hpp"
#include "widget/text.hpp"
#include "widget/text_edit/draw.hpp"

namespace ovk {

namespace {

using render::Canvas;

// min and max where a NaN operand loses.
float mn(float a, float b) {
  // fmin returns the other operand when one is NaN, where std::min would depend on the argument
  // order.
  return std::fmin(a, b);
}
// A clamp such as mx(x, 0) therefore also turns a NaN width into 0; only two NaN operands still
// give NaN.
float mx(float a, float b) {
  return std::fmax(a, b);
}

// The fallback stands in only for an absent length; a length that resolves to 0 is kept as 0.
float resolve_or(const std::optional<Length>& l, Canvas& c, float fallback) {
  return l ? l->resolve(c) : fallback;
}

float rpx(Canvas& c, float n) {
  return render::responsive_px(c, n);
}
float rfont(Canvas& c, float n) {
  return render::responsive_font_px(c, n);
}

// Width a label adds beside a switch, checkbox or radio: a 12 unit gap plus the text at font size
// 16. Without a label the gap goes too.
float label_part(Canvas& c, const std::optional<std::string>& label) {
  if (!label) return 0;
  return rpx(c, 12) + c.measure_text(*label, nullptr, rfont(c, 16));
}

// What a child adds to the content width of a hugging container.
float fold_contribution(const Element& child, Canvas& c, float a, bool spacer_counts) {
  // These kinds report the whole available width from measure(), so counting them would stretch
  // every hugging container to full width. They add nothing here and leave the width to their
  // siblings.
  switch (child.kind()) {
    case Element::Kind::Scroll:
    case Element::Kind::Slider:
    case Element::Kind::Divider:
    case Element::Kind::ProgressBar:
      return 0;
    // A stack counts a spacer's width. A column passes false, because there a spacer only takes up
    // height.
    case Element::Kind::Spacer: {
      if (!spacer_counts) return 0;
      const auto& s = *child.as<element::Spacer>();
      return resolve_or(s.width, c, 0);
    }
    // A field without a width adds nothing; a multiline one with a width claims all of the
    // available width, and any other its own width capped to it.
    case Element::Kind::TextEdit: {
      const auto& t = *child.as<element::TextEdit>();
      if (!t.width) return 0;
      if (widget::text_edit::multiline_view(t)) return a;
      return mn(t.width->resolve(c), a);
    }
    // The child's measured width counts in full, so a nested column that does not hug returns a
    // and makes the hugging parent as wide as it can get.
    default:
      return child.measure(c, a).width;
  }
}

float stack_fold(std::span<const StackChild> children, Canvas& c, float a) {
  float w = 0;
  for (const auto& ch : children) w = mx(w, fold_contribution(ch.element, c, a, true));
  return w;
}

float column_fold(std::span<const Element> children, Canvas& c, float a) {
  float w = 0;
  for (const auto& ch : children) w = mx(w, fold_contribution(ch, c, a, false));
  return w;
}

// An icon button is a square whose side is cut to the available width, so a narrow slot lowers its
// height too. A label button has only its width cut.
Element::Size measure_button(const element::Button& b, Canvas& c, float a) {
  if (std::holds_alternative<ButtonIcon>(b.content)) {
    const float s = mn(resolve_or(b.icon_size, c, rpx(c, 48)), a);
    return {s, s};
  }
  const auto& label = std::get<ButtonLabel>(b.content);
  float w;
  if (b.width) {
    w = b.width->resolve(c);
  } else {
    // Without an explicit width the button is its text plus 24 units on each side. The font size
    // used here decides the width, so it has to agree with the one the label is drawn in.
    const float fs = b.font_size ? b.font_size->resolve_font(c) : rfont(c, 16);
    w = c.measure_text(label.text, nullptr, fs) + 2 * rpx(c, 24);
  }
  return {mn(w, a), resolve_or(b.height, c, rpx(c, 48))};
}

Element::Size measure_container(const element::Container& k, Canvas& c, float a) {
  const float l = k.padding_left.resolve(c), r = k.padding_right.resolve(c);
  const float t = k.padding_top.resolve(c), b = k.padding_bottom.resolve(c);
  // max_width limits the box including its padding. With a = 300, max_width = 200 and 10 of
  // padding left and right, the child is offered 180; a child 150 wide makes the container 170.
  const float inner_a = k.max_width ? mn(a, *k.max_width) : a;
  const Element::Size child = k.child->measure(c, mx(inner_a - l - r, 0));
  return {child.width + l + r, child.height + t + b};
}

Element::Size measure_image(const element::Image& im, Canvas& c, float a) {
  const float pw = im.pixels ? float(im.pixels->width) : 0.0f;
  const float ph = im.pixels ? float(im.pixels->height) : 0.0f;
  // extent wins over size and sets the side that runs along the shorter viewport dimension; the
  // other follows the pixel ratio. For 400 × 200 pixels and an extent of 100, a portrait or square
  // viewport gives 100 × 50 and a landscape one 200 × 100.
  if (im.extent) {
    const float e = mx(im.extent->resolve(c), 0);
    // Without pixels there is no ratio to follow, and the divisions below would be by zero, so the
    // extent becomes a square.
    if (pw == 0 || ph == 0) return {e, e};
    const auto vp = c.viewport_override().value_or(std::pair{float(c.width()), float(c.height())});
    if (vp.second >= vp.first) return {e, e * ph / pw};
    return {e * pw / ph, e};
  }
  if (im.size) return {mx(im.size->width.resolve(c), 0), mx(im.size->height.resolve(c), 0)};
  // An image without pixels has nothing to show: it takes no height.
  return {a, pw > 0 ? a * ph / pw : 0.0f};
}

Element::Size measure_column(const element::Column& col, Canvas& c, float a) {
  const float p = col.padding.resolve(c);
  float inner = a - 2 * p;
  if (col.max_width) inner = mn(inner, col.max_width->resolve(c));
  const float s = col.spacing.resolve(c);
  float h = 0;
  for (const auto& ch : col.children) {
    // Heights add up along the column: spacers give their height, and Expanded children add none
    // of their own, though they still count for the gaps below.
    if (const auto* sp = ch.as<element::Spacer>()) {
      h += resolve_or(sp->height, c, 0);
    } else if (ch.kind() != Element::Kind::Expanded) {
      h += ch.measure(c, inner).height;
    }
  }
  const std::size_t n = col.children.size();
  // Spacing goes between children only: three children with spacing 8 and padding 10 add 16 + 20.
  // The test on n keeps the unsigned n - 1 from wrapping for an empty column.
  h += float(n > 0 ? n - 1 : 0) * s + 2 * p;
  const float w = col.hug ? mn(column_fold(col.children, c, inner) + 2 * p, a) : a;
  return {w, h};
}

Element::Size measure_row(const element::Row& row, Canvas& c, float a) {
  const float p = row.padding.resolve(c);
  const float s = row.spacing.resolve(c);
  const float inner = mx(a - 2 * p, 0);
  const std::size_t n = row.children.size();
  const float gaps = float(n > 0 ? n - 1 : 0) * s;
  float fixed = 0;
  bool any_expanded = false;
  // The first pass sums the widths of everything but Expanded children, since what is left for
  // those is known only afterwards.
  for (const auto& ch : row.children) {
    if (ch.kind() == Element::Kind::Expanded) {
      any_expanded = true;
    } else if (const auto* sp = ch.as<element::Spacer>()) {
      fixed += resolve_or(sp->width, c, 0);
    } else {
      fixed += ch.measure(c, a).width;
    }
  }
  // With a = 300, padding 10, spacing 8, three children and a fixed sum of 100, this leaves 280 -
  // 100 - 16 = 164.
  const float remaining = mx(inner - fixed - gaps, 0);
  float tallest = 0;
  // The second pass takes heights. An Expanded child is measured at the remaining width, because
  // its content may wrap there and grow taller than it would at a.
  for (const auto& ch : row.children) {
    const float at = ch.kind() == Element::Kind::Expanded ? remaining : a;
    tallest = mx(tallest, ch.measure(c, at).height);
  }
  const float h = 2 * p + tallest;
  // Either case needs the full width: Expanded children fill it, and justify_end needs the free
  // space in front of the children.
  if (any_expanded || row.justify_end) return {a, h};
  // Expanded children are absent here, so the sum of measured widths is the fixed sum.
  return {mn(fixed + gaps + 2 * p, a), h};
}

Element::Size measure_wrap_grid(const element::WrapGrid& g, Canvas& c, float a) {
  const float hs = g.column_spacing.resolve(c), vs = g.row_spacing.resolve(c);
  const float p = g.padding.resolve(c);
  const float inner = mx(a - 2 * p, 0);
  std::uint32_t cols = g.columns;
  if (g.cell_width) {
    const float cw = mx(g.cell_width->resolve(c), 1);
    // n cells need n * cw + (n - 1) * hs, so n is at most (inner + hs) / (cw + hs). With inner =
    // 320, cw = 100 and hs = 10 that is 330 / 110 = 3 columns.
    cols = render::saturate_cast<std::uint32_t>(std::floor((inner + hs) / (cw + hs)));
    cols = std::max<std::uint32_t>(cols, 1);
    if (g.max_columns) cols = std::min(cols, std::max<std::uint32_t>(*g.max_columns, 1));
  }
  const std::size_t n = g.children.size();
  // An empty grid takes no height, not even its padding. The test on cols guards the divisions
  // below, as a grid without cell_width may have columns set to 0.
  if (n == 0 || cols == 0) return {a, 0};
  // Rounds up, so 7 children in 3 columns make 3 rows; the loop below stops the last row at n.
  const std::size_t rows = (n + cols - 1) / cols;
  const float cell = mx(inner - hs * float(cols - 1), 0) / float(cols);
  float h = 2 * p;
  for (std::size_t r = 0; r < rows; ++r) {
    float tallest = 0;
    for (std::size_t i = r * cols; i < std::min(n, (r + 1) * cols); ++i)
      tallest = mx(tallest, g.children[i].measure(c, cell).height);
    h += tallest;
  }
  h += vs * float(rows - 1);
  return {a, h};
}

Element::Size measure_switch(const element::Switch& s, Canvas& c, float a) {
  const float h = resolve_or(s.height, c, rpx(c, 48));
  // A switch lower than 48 units shrinks its track in proportion, so half that height gives a
  // track of 26 units; a taller one keeps the full 52.
  const float scale = mn(h / rpx(c, 48), 1);
  const float track = scale * rpx(c, 52);
  return {mn(track + label_part(c, s.label), a), h};
}

Element::Size measure_list_item(const element::ListItem& li, Canvas& c, float a) {
  if (li.height) {
    const float f = li.font_size ? li.font_size->resolve_font(c) : rfont(c, 16);
    // The floor keeps a row with a small explicit height from being lower than its text.
    return {a, mx(li.height->resolve(c), f * c.device_scale() + 4)};
  }
  return {a, li.subtitle ? rpx(c, 68) : rpx(c, 56)};
}

// A size of zero or less means unset here.
float default_or(float size, float fallback) {
  return size > 0 ? size : fallback;
}

}  // namespace

// Containers call back into this function for their children, so one call walks the whole subtree.
// Parents choose the width each child is offered, and heights follow from it.
Element::Size Element::measure(render::Canvas& c, float a) const {
  switch (kind()) {
    case Kind::Button:
      return measure_button(*as<element::Button>(), c, a);
    case Kind::Container:
      return measure_container(*as<element::Container>(), c, a);
    case Kind::TextEdit:
      return widget::text_edit::measure(*as<element::TextEdit>(), c, a);
    case Kind::Image:
      return measure_image(*as<element::Image>(), c, a);
    case Kind::Column:
      return measure_column(*as<element::Column>(), c, a);
    case Kind::Row:
      return measure_row(*as<element::Row>(), c, a);
    case Kind::Stack: {
      const auto& st = *as<element::Stack>();
      float h = 0;
      // Children of a stack overlap, so the tallest one sets the height instead of the sum.
      for (const auto& ch : st.children) h = mx(h, ch.element.measure(c, a).height);
      return {st.hug ? mn(stack_fold(st.children, c, a), a) : a, h};
    }
    case Kind::Text:
      return widget::text::measure(*as<element::Text>(), c, a);
    case Kind::RichText:
      return widget::rich_text::measure(*as<element::RichText>(), c, a);
    case Kind::Spacer: {
      const auto& s = *as<element::Spacer>();
      return {resolve_or(s.width, c, 0), resolve_or(s.height, c, 0)};
    }
    case Kind::Scroll: {
      const auto& s = *as<element::Scroll>();
      // A vertical scroll reports no height, so its content never makes the parent taller; a
      // horizontal one is as high as its child.
      return {a, s.axis == ScrollAxis::Horizontal ? s.child->measure(c, a).height : 0.0f};
    }
    case Kind::Clip: {
      const auto& k = *as<element::Clip>();
      // The child is measured at the clip's own width, which is not limited to a.
      const float w = k.width.value_or(a);
      return {w, k.height ? *k.height : k.child->measure(c, w).height};
    }
    case Kind::WrapGrid:
      return measure_wrap_grid(*as<element::WrapGrid>(), c, a);
    case Kind::Slider:
      return {a, rpx(c, 36)};
    case Kind::VerticalSlider: {
      const auto& v = *as<element::VerticalSlider>();
      return {mx(v.width.resolve(c), 2), mx(v.height.resolve(c), 2)};
    }
    case Kind::Switch:
      return measure_switch(*as<element::Switch>(), c, a);
    case Kind::Divider: {
      const auto& d = *as<element::Divider>();
      // The margin counts above and below the line: the defaults give 1 + 2 * 8 = 17 units.
      return {a, resolve_or(d.thickness, c, rpx(c, 1)) + 2 * resolve_or(d.margin, c, rpx(c, 8))};
    }
    case Kind::ProgressBar:
      return {a, rpx(c, 20)};
    case Kind::Checkbox:
      return {mn(rpx(c, 24) + label_part(c, as<element::Checkbox>()->label), a), rpx(c, 48)};
    case Kind::Radio: {
      const auto& r = *as<element::Radio>();
      const float h = r.height ? mx(r.height->resolve(c), rpx(c, 24)) : rpx(c, 48);
      return {mn(rpx(c, 24) + label_part(c, r.label), a), h};
    }
    case Kind::ListItem:
      return measure_list_item(*as<element::ListItem>(), c, a);
    case Kind::IconButton: {
      const float s = mn(default_or(as<element::IconButton>()->size, rpx(c, 36)), a);
      return {s, s};
    }
    case Kind::Pressable:
      return as<element::Pressable>()->child->measure(c, a);
    case Kind::Expanded:
      // The zero width keeps an Expanded child out of width sums and hugging folds; its row works
      // out the real width itself.
      return {0, as<element::Expanded>()->child->measure(c, a).height};
    case Kind::Anchored:
      return as<element::Anchored>()->child->measure(c, a);
    case Kind::Spinner: {
      const float s = mn(default_or(as<element::Spinner>()->size, rpx(c, 32)), a);
      return {s, s};
    }
    case Kind::CustomPaint: {
      const auto& cp = *as<element::CustomPaint>();
      return {cp.width, cp.height};
    }
    case Kind::Centered: {
      const auto& ce = *as<element::Centered>();
      float h = 0;
      // Children see only their fraction of the width, and at least 1, while the element itself
      // still reports all of a.
      for (const auto& ch : ce.children) h = mx(h, ch.measure(c, mx(a * ce.fraction, 1)).height);
      return {a, h};
    }
  }
  // Reached only by a kind that has no case above.
  return {0, 0};
}

}  // namespace ovk
