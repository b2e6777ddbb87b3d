/*
 * Lays children out from left to right. place measures each child once, then parts the widths into
 * fixed spacers, weights and shrinkable content. Shrinking is settled first, because the width
 * left after it decides both the share per weight and where the row starts.
 */
#include "ovk/element.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "layout/placement.hpp"

namespace ovk::element {

Row& Row::push(Element child) & {
  children.push_back(std::move(child));
  return *this;
}

Row&& Row::push(Element child) && {
  children.push_back(std::move(child));
  return std::move(*this);
}

}  // namespace ovk::element

namespace ovk::layout::row {

std::vector<Rect> place(const element::Row& row, render::Canvas& canvas, Rect r) {
  const float p = resolve(row.padding, canvas);
  const float s = resolve(row.spacing, canvas);
  const float I = std::max(r.width - 2 * p, 0.0f);
  const std::size_t n = row.children.size();
  const float gaps = static_cast<float>(n > 0 ? n - 1 : 0) * s;

  std::vector<Element::Size> sizes;
  sizes.reserve(n);
  // Kept in child order, since the later loops read sizes[i] for children[i]. The width offered is
  // the whole row's, not the padded one.
  for (const Element& child : row.children) sizes.push_back(child.measure(canvas, r.width));

  std::uint64_t F = 0;
  float S0 = 0;
  std::vector<float> shrinkable;
  for (std::size_t i = 0; i < n; ++i) {
    const Element& child = row.children[i];
    if (const auto* ex = child.as<element::Expanded>()) {
      F += ex->weight;
    } else if (const auto* sp = child.as<element::Spacer>()) {
      if (sp->width)
        S0 += sizes[i].width;
      else
        F += sp->weight;
    } else {
      shrinkable.push_back(sizes[i].width);
    }
  }

  // Infinity leaves each width as measured, so the code below needs no separate case for a row
  // that does not shrink.
  float cap = std::numeric_limits<float>::infinity();
  if (row.shrink && !shrinkable.empty()) {
    const float A = std::max(I - gaps - S0, 0.0f);
    float total = 0;
    for (float v : shrinkable) total += v;
    if (total > A) {
      std::vector<float> sorted = shrinkable;
      std::stable_sort(sorted.begin(), sorted.end());
      float S = 0;
      auto k = static_cast<float>(sorted.size());
      // Finds the cap at which the widths just fill A, taking from the widest first. Widths 20, 50
      // and 80 with A = 100: the first share is 33.3, so 20 keeps its size; the next is (100 - 20)
      // / 2 = 40, which 50 exceeds, so the cap is 40 and the result is 20 + 40 + 40. The ascending
      // order is what lets each narrow child pass its unused part on to the rest.
      for (float v : sorted) {
        const float share = (A - S) / k;
        if (v >= share) {
          cap = std::max(share, 0.0f);
          break;
        }
        S += v;
        k -= 1;
      }
    }
  }
  float U = S0;
  for (float v : shrinkable) U += nan_min(v, cap);

  float x = 0;
  float share = 0;
  // Weighted children absorb the free width, so justify_end has no effect beside them. Without
  // weights or justify_end the content is centred.
  if (F > 0) {
    x = r.x + p;
    share = std::max(I - U - gaps, 0.0f) / static_cast<float>(F);
  } else if (row.justify_end) {
    x = r.x + r.width - (gaps + U) - p;
  } else {
    x = r.x + (r.width - U - gaps) / 2;
  }

  const float H = r.height - 2 * p;
  const float top = r.y + p;
  std::vector<Rect> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Element& child = row.children[i];
    const float hi = sizes[i].height;
    float width = 0;
    bool spacer = false;
    if (const auto* ex = child.as<element::Expanded>()) {
      width = static_cast<float>(ex->weight) * share;
    } else if (const auto* sp = child.as<element::Spacer>()) {
      spacer = true;
      width = sp->width ? resolve(*sp->width, canvas) : static_cast<float>(sp->weight) * share;
    } else {
      width = nan_min(sizes[i].width, cap);
    }
    Rect cr{x, top, width, hi};
    // A stretched child stays at top with the full inner height. A spacer is never stretched and
    // takes the second branch, where a child taller than H sticks out equally above and below.
    if (row.stretch && !spacer)
      cr.height = H;
    else if (!row.align_top)
      cr.y = top + (H - hi) / 2;
    out.push_back(cr);
    x += width + s;
  }
  return out;
}

}  // namespace ovk::layout::row
