#include "draw/layout.hpp"

namespace ovk::draw::layout {

LayoutCtx LayoutCtx::create(SurfaceLayout&& from, std::optional<NodeIndex> focus,
                            std::optional<NodeIndex> hovered, std::optional<NodeIndex> pressed,
                            bool debug_layout) {
  LayoutCtx ctx;
  ctx.focus = focus;
  ctx.hovered = hovered;
  ctx.pressed = pressed;
  ctx.previous_records = from.records;
  ctx.surface = std::move(from);
  ctx.surface.records.clear();
  ctx.surface.passive_nodes.clear();
  ctx.surface.scroll_regions.clear();
  ctx.debug_layout = debug_layout;
  return ctx;
}

void LayoutCtx::commit(SurfaceLayout& into) && {
  into = std::move(surface);
  into.painted_focus = focus;
  into.painted_hovered = hovered;
  into.painted_pressed = pressed;
}

// Seam: the full pass (containers, leaves, records) arrives with the widget painters. Until then a
// custom-paint element is painted into the whole rectangle and stacks paint their children in order.
void paint_element(const Element& element, render::Canvas& canvas, Rect rect, LayoutCtx& ctx) {
  if (const auto* cp = std::get_if<element::CustomPaint>(&element.node)) {
    if (const auto* fn = std::get_if<CanvasPaintFn>(&cp->paint)) {
      if (*fn) (*fn)(canvas, rect);
    }
    return;
  }
  if (const auto* stack = std::get_if<element::Stack>(&element.node)) {
    for (const auto& child : stack->children) paint_element(child.element, canvas, rect, ctx);
  }
}

}  // namespace ovk::draw::layout
