/*
 * Places children over one another within one rectangle, each without regard to the others. The
 * push forms all end in the lvalue push_placed, which appends the child with its placement. place
 * returns the rectangles in that same order, one per child.
 */
#include "ovk/element.hpp"

#include <algorithm>
#include <utility>

#include "layout/placement.hpp"

namespace ovk::element {

Stack& Stack::push(Element child, HAlign h, VAlign v) & {
  StackPlacement placement;
  placement.h_align = h;
  placement.v_align = v;
  return push_placed(std::move(child), placement);
}

Stack&& Stack::push(Element child, HAlign h, VAlign v) && {
  // Inside the function *this is an lvalue, so this picks the & overload rather than calling
  // itself; the outer move restores the rvalue for chaining.
  return std::move(push(std::move(child), h, v));
}

Stack& Stack::push_placed(Element child, StackPlacement placement) & {
  children.push_back(StackChild{std::move(child), placement});
  return *this;
}

Stack&& Stack::push_placed(Element child, StackPlacement placement) && {
  return std::move(push_placed(std::move(child), placement));
}

}  // namespace ovk::element

namespace ovk::layout::stack {

std::vector<Rect> place(const element::Stack& stack, render::Canvas& canvas, Rect r) {
  std::vector<Rect> out;
  out.reserve(stack.children.size());
  for (const StackChild& child : stack.children) {
    const StackPlacement& pl = child.placement;
    // An absolute rectangle is relative to the stack's corner and final: the child is not
    // measured, and margin, alignment and offset are passed over.
    if (pl.absolute) {
      out.push_back(Rect{r.x + pl.rect.x, r.y + pl.rect.y, pl.rect.width, pl.rect.height});
      continue;
    }
    const float m = pl.margin;
    const float inner_w = std::max(r.width - 2 * m, 0.0f);
    const Element::Size size = child.element.measure(canvas, inner_w);
    Rect cr;
    switch (pl.h_align) {
      case HAlign::Start:
        cr.x = r.x + m;
        cr.width = size.width;
        break;
      case HAlign::Center:
        // The margin does not shift a centred child; it only narrows the width the child was
        // measured with.
        cr.x = r.x + (r.width - size.width) / 2;
        cr.width = size.width;
        break;
      case HAlign::End:
        // In a stack 200 wide, a child of 50 with margin 10 starts 140 from the left edge.
        cr.x = r.x + r.width - size.width - m;
        cr.width = size.width;
        break;
      case HAlign::Stretch:
        // Stretch drops the measured width; the height may still come from that measurement.
        cr.x = r.x + m;
        cr.width = inner_w;
        break;
    }
    switch (pl.v_align) {
      case VAlign::Start:
        cr.y = r.y + m;
        cr.height = size.height;
        break;
      case VAlign::Center:
        cr.y = r.y + (r.height - size.height) / 2;
        cr.height = size.height;
        break;
      case VAlign::End:
        cr.y = r.y + r.height - size.height - m;
        cr.height = size.height;
        break;
      case VAlign::Stretch:
        cr.y = r.y + m;
        cr.height = std::max(r.height - 2 * m, 0.0f);
        break;
    }
    // Applied after alignment, so it moves the child without resizing it and can carry it outside
    // the stack.
    cr.x += pl.offset.dx;
    cr.y += pl.offset.dy;
    out.push_back(cr);
  }
  return out;
}

}  // namespace ovk::layout::stack
