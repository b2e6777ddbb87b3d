#pragma once
// Where the layout containers put their children: every child's rectangle, computed before any child is
// painted. Children are measured through `Element::measure` on the canvas they will be painted on.
#include <cmath>
#include <vector>

#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"

namespace ovk::layout {

// What lengths resolve against on a canvas: its pixel size (or a layer's viewport override) and scale.
[[nodiscard]] inline render::LengthContext length_context_of(const render::Canvas& canvas) {
  return render::length_context(canvas);
}
[[nodiscard]] inline float resolve(const Length& l, const render::Canvas& canvas) {
  return l.resolve(length_context_of(canvas));
}

// Minimum and maximum that take the other operand when one is not a number.
[[nodiscard]] inline float nan_min(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? a : b;
}
[[nodiscard]] inline float nan_max(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

namespace column {
[[nodiscard]] std::vector<Rect> place(const element::Column& column, render::Canvas& canvas, Rect rect);
}
namespace row {
[[nodiscard]] std::vector<Rect> place(const element::Row& row, render::Canvas& canvas, Rect rect);
}
namespace stack {
[[nodiscard]] std::vector<Rect> place(const element::Stack& stack, render::Canvas& canvas, Rect rect);
}
namespace wrap_grid {
// Empty when the grid has no children or no columns.
[[nodiscard]] std::vector<Rect> place(const element::WrapGrid& grid, render::Canvas& canvas, Rect rect);
}  // namespace wrap_grid

}  // namespace ovk::layout
