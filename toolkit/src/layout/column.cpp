/*
 * Stacks children from top to bottom. place goes over them twice: the first pass adds up fixed
 * heights and weights, the second hands out the leftover height by weight while y moves down. Both
 * passes must sort a child into the same group, or the heights given out no longer match the space
 * that was reckoned.
 */
#include "ovk/element.hpp"

#include <algorithm>
#include <utility>

#include "layout/placement.hpp"

namespace ovk::element {

Column& Column::push(Element child) & {
  children.push_back(std::move(child));
  return *this;
}

Column&& Column::push(Element child) && {
  children.push_back(std::move(child));
  return std::move(*this);
}

}  // namespace ovk::element

namespace ovk::layout::column {

namespace {
bool is_vertical_scroll(const Element& e) {
  const auto* s = e.as<element::Scroll>();
  return s && s->axis != ScrollAxis::Horizontal;
}
}  // namespace

std::vector<Rect> place(const element::Column& c, render::Canvas& canvas, Rect r) {
  const float p = resolve(c.padding, canvas);
  const float s = resolve(c.spacing, canvas);
  float W = r.width - 2 * p;
  // With nan_min a maximum that is not a number falls back to the padded width.
  if (c.max_width) W = nan_min(resolve(*c.max_width, canvas), r.width - 2 * p);

  std::uint64_t F = 0;
  float fixed = 0;
  for (const Element& child : c.children) {
    if (const auto* ex = child.as<element::Expanded>()) {
      F += ex->weight;
    } else if (is_vertical_scroll(child)) {
      // A vertical scroll has no height of its own here and competes like an Expanded of weight 1.
      F += 1;
    } else if (const auto* sp = child.as<element::Spacer>()) {
      if (sp->height)
        fixed += resolve(*sp->height, canvas);
      else
        F += sp->weight;
    } else {
      fixed += child.measure(canvas, W).height;
    }
  }
  const auto n = static_cast<float>(c.children.size());
  // With height 200, padding 10, three children, spacing 5 and 70 fixed, L is 200 - 20 - 10 - 70 =
  // 100; weights 1 and 3 then get 25 and 75. When the fixed children overfill the column, L is 0
  // and they run on past the bottom.
  const float L = std::max(r.height - 2 * p - std::max(n - 1, 0.0f) * s - fixed, 0.0f);
  const float share = F > 0 ? L / static_cast<float>(F) : 0.0f;
  // Any weight uses up the leftover, so vertical centring applies only when F is 0.
  float y = r.y + p + (F == 0 && c.center_y ? L / 2 : 0.0f);
  const float x0 = r.x + (r.width - W) / 2;

  std::vector<Rect> out;
  out.reserve(c.children.size());
  for (const Element& child : c.children) {
    float cw = W, ch = 0;
    bool spacer = false;
    if (const auto* sp = child.as<element::Spacer>()) {
      spacer = true;
      ch = sp->height ? resolve(*sp->height, canvas) : static_cast<float>(sp->weight) * share;
    } else if (is_vertical_scroll(child)) {
      ch = share;
    } else if (const auto* ex = child.as<element::Expanded>()) {
      ch = static_cast<float>(ex->weight) * share;
    } else {
      // Measured with the same W as in the first pass, so this height is the one already counted
      // in fixed.
      const Element::Size m = child.measure(canvas, W);
      cw = m.width;
      ch = m.height;
    }
    const float x = c.center_x && !spacer ? x0 + (W - cw) / 2 : x0;
    out.push_back(Rect{x, y, cw, ch});
    y += ch + s;
  }
  return out;
}

}  // namespace ovk::layout::column
