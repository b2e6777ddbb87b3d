#pragma once
// The layout and paint pass over a view tree.
#include <optional>

#include "draw/records.hpp"
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::draw::layout {

// The state of one pass; it takes the surface's layout state over and gives it back at commit.
struct LayoutCtx {
  std::optional<NodeIndex> focus;
  std::optional<NodeIndex> hovered;
  std::optional<NodeIndex> pressed;
  SurfaceLayout surface;  // moved in from the surface; new records replace the old at commit
  std::vector<WidgetRecord> previous_records;
  bool debug_layout = false;

  static LayoutCtx create(SurfaceLayout&& from, std::optional<NodeIndex> focus,
                          std::optional<NodeIndex> hovered, std::optional<NodeIndex> pressed,
                          bool debug_layout);
  // Gives the surface its layout state back, with this pass's records and the as-painted states.
  void commit(SurfaceLayout& into) &&;
};

// Lays `element` out in `rect` and paints it, appending records in paint order.
void paint_element(const Element& element, render::Canvas& canvas, Rect rect, LayoutCtx& ctx);

}  // namespace ovk::draw::layout
