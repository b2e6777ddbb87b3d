// STAND-IN definitions, deleted at merge: measuring, leaf painting, theme paint fills and rich text are
// built with the widget painters. These give the layout pass just enough to run: sizes follow the measuring
// table where no text is involved, and leaves are painted as plain shapes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "draw/layout/painters.hpp"
#include "draw/leaf.hpp"
#include "layout/placement.hpp"
#include "ovk/theme/palette.hpp"

namespace ovk {

namespace {
float rp(const render::Canvas& c, float v) {
  return render::responsive_px(layout::length_context_of(c), v);
}
// The fallback is returned as it is, so callers must already have scaled it, as they do by passing
// rp(...).
float rl(const std::optional<Length>& l, const render::Canvas& c, float fallback) {
  return l ? layout::resolve(*l, c) : fallback;
}
}  // namespace

// STAND-IN
Element::Size Element::measure(render::Canvas& c, float A) const {
  using namespace element;
  // A is the width on offer and may be infinite. Wrappers and containers call measure again on
  // their children, which must be set, and nothing is cached, so each call walks the whole
  // subtree.
  return std::visit(
      [&](const auto& k) -> Size {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Button>) {
          if (std::holds_alternative<ButtonIcon>(k.content)) {
            // The cap applies to both sides, so the button stays square: 48 wanted with 30 on
            // offer gives 30 by 30.
            const float s = std::min(rl(k.icon_size, c, rp(c, 48)), A);
            return {s, s};
          }
          const auto& text = std::get<ButtonLabel>(k.content).text;
          // An explicit width replaces the text measurement entirely. Either result is then capped
          // at A, while the height is not.
          const float w =
              k.width ? layout::resolve(*k.width, c) : c.measure_text(text, {}, 16) + 2 * rp(c, 24);
          return {std::min(w, A), rl(k.height, c, rp(c, 48))};
        } else if constexpr (std::is_same_v<K, Container>) {
          const float l = layout::resolve(k.padding_left, c), r = layout::resolve(k.padding_right, c);
          const float t = layout::resolve(k.padding_top, c), b = layout::resolve(k.padding_bottom, c);
          // The maximum applies to the outer box, padding included: with 500 on offer, a maximum
          // of 300 and 20 of padding on each side, the child is offered 260.
          const float a = k.max_width ? std::min(A, *k.max_width) : A;
          const Size s = k.child->measure(c, std::max(a - l - r, 0.0f));
          return {s.width + l + r, s.height + t + b};
        } else if constexpr (std::is_same_v<K, Spacer>) {
          return {rl(k.width, c, 0), rl(k.height, c, 0)};
        } else if constexpr (std::is_same_v<K, Text>) {
          return {std::min(A, c.measure_text(k.text, {}, 16) + 8), 22};
        } else if constexpr (std::is_same_v<K, Column>) {
          const float p = layout::resolve(k.padding, c), s = layout::resolve(k.spacing, c);
          // Starts with the padding and the gaps, one fewer than the children: three children with
          // padding 10 and spacing 8 give 36. The empty test keeps the unsigned size() - 1 from
          // wrapping round.
          float h = 2 * p + static_cast<float>(k.children.empty() ? 0 : k.children.size() - 1) * s;
          for (const auto& ch : k.children) {
            // Spacers add their height alone, and Expanded children add none, though the gaps
            // around them are already counted.
            if (const auto* sp = std::get_if<Spacer>(&ch.node))
              h += rl(sp->height, c, 0);
            else if (!std::holds_alternative<Expanded>(ch.node))
              h += ch.measure(c, A - 2 * p).height;
          }
          return {A, h};
        } else if constexpr (std::is_same_v<K, Row>) {
          const float p = layout::resolve(k.padding, c);
          float h = 0;
          // A row is as tall as its tallest child. Each child is offered the full A, not its share
          // of the row.
          for (const auto& ch : k.children) h = std::max(h, ch.measure(c, A).height);
          return {A, h + 2 * p};
        } else if constexpr (std::is_same_v<K, Stack>) {
          float h = 0;
          // Layers overlap, so the tallest one sets the height instead of the sum.
          for (const auto& ch : k.children) h = std::max(h, ch.element.measure(c, A).height);
          return {A, h};
        } else if constexpr (std::is_same_v<K, Scroll>) {
          // A vertical scroll asks for no height of its own, so its content's length does not push
          // its parent taller; a horizontal one is as high as its child.
          return {A, k.axis == ScrollAxis::Horizontal ? k.child->measure(c, A).height : 0};
        } else if constexpr (std::is_same_v<K, Clip>) {
          // A fixed width is taken even when it exceeds A, and the child is measured just when no
          // fixed height is given.
          const float w = k.width.value_or(A);
          return {w, k.height ? *k.height : k.child->measure(c, w).height};
        } else if constexpr (std::is_same_v<K, Slider>) {
          return {A, rp(c, 36)};
        } else if constexpr (std::is_same_v<K, Switch>) {
          return {std::min(rp(c, 52), A), rl(k.height, c, rp(c, 48))};
        } else if constexpr (std::is_same_v<K, Checkbox>) {
          return {std::min(rp(c, 24), A), rp(c, 48)};
        } else if constexpr (std::is_same_v<K, ListItem>) {
          return {A, k.height ? layout::resolve(*k.height, c) : rp(c, k.subtitle ? 68 : 56)};
        } else if constexpr (std::is_same_v<K, IconButton>) {
          // A size of zero or less selects the default of 36, which is scaled; a positive size is
          // used unscaled.
          const float s = std::min(k.size > 0 ? k.size : rp(c, 36), A);
          return {s, s};
        } else if constexpr (std::is_same_v<K, Pressable> || std::is_same_v<K, Anchored>) {
          return k.child->measure(c, A);
        } else if constexpr (std::is_same_v<K, Expanded>) {
          // Claims no width, but still reports its child's height so that a row can take it into
          // its maximum.
          return {0, k.child->measure(c, A).height};
        } else if constexpr (std::is_same_v<K, CustomPaint>) {
          return {k.width, k.height};
        } else if constexpr (std::is_same_v<K, Divider>) {
          // The margin counts above and below the line, so the defaults at scale 1 add up to 1 + 2
          // * 8 = 17.
          return {A, rl(k.thickness, c, rp(c, 1)) + 2 * rl(k.margin, c, rp(c, 8))};
        } else if constexpr (std::is_same_v<K, ProgressBar>) {
          return {A, rp(c, 20)};
        } else {
          // Catches the kinds not named above. An infinite offer is answered with 0 so that
          // infinity does not enter the parent's sums.
          return {std::isinf(A) ? 0 : A, rp(c, 48)};
        }
      },
      node);
}

namespace draw::layout {
// STAND-IN
void paint_leaf(const Element& e, render::Canvas& c, Rect r, bool focused, bool hovered, bool pressed,
                std::uint64_t, std::uint64_t) {
  // Custom paint returns here whether or not a canvas function was set, so it gets no fallback
  // shape and no hover or focus outline.
  if (const auto* cp = e.as<element::CustomPaint>()) {
    if (const auto* fn = std::get_if<CanvasPaintFn>(&cp->paint); fn && *fn) (*fn)(c, r);
    return;
  }
  if (e.as<element::Spacer>()) return;
  const auto pal = theme::palette();
  // Text also leaves before the outlines. Its baseline sits three quarters down the rectangle, at
  // 16.5 for a height of 22.
  if (const auto* t = e.as<element::Text>()) {
    c.draw_text(t->text, t->color, {}, r.x, r.y + r.height * 0.75f, ovk::layout::resolve(t->size, c));
    return;
  }
  Color fill = pressed ? pal.accent : pal.surface_alt;
  // Label buttons become pills with their text; all other kinds that get this far, icon buttons
  // included, become a plain rounded box in the fill colour.
  if (const auto* b = e.as<element::Button>(); b && std::holds_alternative<ButtonLabel>(b->content)) {
    c.fill_rounded_rect(r, pressed ? pal.text_secondary : pal.accent, CornerRadii::all(r.height / 2));
    c.draw_text(std::get<ButtonLabel>(b->content).text, pal.bg_page, {}, r.x + 16, r.y + r.height * 0.65f,
                16);
  } else {
    c.fill_rounded_rect(r, fill, CornerRadii::all(std::min(r.width, r.height) / 4));
  }
  // Outlines come after the shape so that it cannot cover them, and both appear when the leaf is
  // hovered and focused.
  if (hovered) c.stroke_rounded_rect(r, pal.text_secondary, CornerRadii{}, 1);
  if (focused) c.stroke_rounded_rect(r.inflated(2), pal.accent, CornerRadii{}, 2);
}
}  // namespace draw::layout

namespace render {
// STAND-IN: solid paints only; a gradient is filled with its first stop.
void fill_paint(Canvas& canvas, Rect rect, const theme::Paint& paint, CornerRadii radii) {
  // A gradient without stops, or a paint of another kind, leaves the default-constructed colour in
  // place, and the fill is still issued.
  Color color{};
  if (const auto* s = std::get_if<theme::Paint::Solid>(&paint.kind))
    color = s->color;
  else if (const auto* l = std::get_if<theme::Paint::Linear>(&paint.kind); l && !l->stops.empty())
    color = l->stops.front().color;
  canvas.fill_rounded_rect(rect, color, radii);
}
}  // namespace render

namespace widget::rich_text {
// STAND-IN: the text on one line; no link regions.
void paint(const element::RichText& t, render::Canvas& c, Rect r) {
  // The font size is fixed at 16, and the text is neither wrapped nor shortened to r.
  c.draw_text(t.text, t.color, {}, r.x, r.y + r.height * 0.75f, 16);
}
std::vector<std::pair<Rect, Message>> link_regions(const element::RichText&, render::Canvas&, Rect) {
  return {};
}
}  // namespace widget::rich_text

}  // namespace ovk
