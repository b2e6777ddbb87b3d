/*
 * Fills a grid row by row with columns of equal width. place settles the column count first, since
 * the cell width follows from it and the children are measured at that width. Each row is then as
 * tall as its tallest child.
 */
#include "ovk/element.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layout/placement.hpp"
#include "ovk/render/saturate.hpp"

namespace ovk::element {

WrapGrid WrapGrid::make(std::uint32_t columns, Length spacing) {
  WrapGrid g;
  g.columns = columns;
  g.column_spacing = spacing;
  g.row_spacing = spacing;
  return g;
}

WrapGrid& WrapGrid::push(Element child) & {
  children.push_back(std::move(child));
  return *this;
}

WrapGrid&& WrapGrid::push(Element child) && {
  children.push_back(std::move(child));
  return std::move(*this);
}

}  // namespace ovk::element

namespace ovk::layout::wrap_grid {

std::vector<Rect> place(const element::WrapGrid& g, render::Canvas& canvas, Rect r) {
  const float hs = resolve(g.column_spacing, canvas);
  const float vs = resolve(g.row_spacing, canvas);
  const float p = resolve(g.padding, canvas);
  const float A = std::max(r.width - 2 * p, 0.0f);
  std::uint32_t cols = g.columns;
  // A cell width overrides g.columns, and max_columns counts only in this branch.
  if (g.cell_width) {
    // The floor of one pixel keeps the divisor below from being zero when both the cell width and
    // the spacing are 0.
    const float cell = std::max(resolve(*g.cell_width, canvas), 1.0f);
    // One gap is added to A because the last cell has none after it. A = 350, cells of 100 and
    // spacing 10 give 360 / 110, so 3 columns; the cells then widen to (350 - 20) / 3 = 110.
    cols =
        std::max<std::uint32_t>(1, render::saturate_cast<std::uint32_t>(std::floor((A + hs) / (cell + hs))));
    if (g.max_columns) cols = std::min(cols, std::max<std::uint32_t>(*g.max_columns, 1));
  }
  const std::size_t n = g.children.size();
  std::vector<Rect> out;
  if (n == 0 || cols == 0) return out;
  out.reserve(n);
  const float cw = std::max(A - static_cast<float>(cols - 1) * hs, 0.0f) / static_cast<float>(cols);
  const float pitch = cw + hs;
  float y = r.y + p;
  for (std::size_t start = 0; start < n; start += cols) {
    const std::size_t end = std::min<std::size_t>(start + cols, n);
    float row_h = 0;
    for (std::size_t i = start; i < end; ++i)
      row_h = nan_max(row_h, g.children[i].measure(canvas, cw).height);
    row_h = std::max(row_h, 0.0f);
    const std::size_t k = end - start;
    float x0 = r.x + p;
    // Only the last row can be short. Each missing cell shifts it by half a pitch: 2 children in 4
    // columns with pitch 110 start 110 further right.
    if (g.center_last_row && k < cols) x0 += static_cast<float>(cols - k) * pitch / 2;
    for (std::size_t j = 0; j < k; ++j) out.push_back(Rect{x0 + static_cast<float>(j) * pitch, y, cw, row_h});
    y += row_h + vs;
  }
  return out;
}

}  // namespace ovk::layout::wrap_grid
