/*
 * Plain float geometry values, in which a rectangle stores origin and size and derives its far
 * edges for containment and intersection.
 */
#pragma once
#include <algorithm>

namespace ovk {

struct Point {
  float x = 0;
  float y = 0;
  bool operator==(const Point&) const = default;
};

// Canvas pixels, origin top-left, y downwards.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  bool operator==(const Rect&) const = default;
  [[nodiscard]] float right() const { return x + width; }
  [[nodiscard]] float bottom() const { return y + height; }
  // The negated comparisons make a NaN side count as empty, like a zero or negative one.
  [[nodiscard]] bool empty() const { return !(width > 0) || !(height > 0); }
  [[nodiscard]] bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
  [[nodiscard]] Rect intersected(const Rect& o) const {
    float l = std::max(x, o.x), t = std::max(y, o.y);
    float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    // Without this, x spans 0 to 10 and 20 to 30 would give width -10.
    if (r <= l || b <= t) return Rect{l, t, 0, 0};
    return Rect{l, t, r - l, b - t};
  }
  // Negative d shrinks without clamping: width 4 with d -3 becomes -2, which empty() reports.
  [[nodiscard]] Rect inflated(float d) const { return Rect{x - d, y - d, width + 2 * d, height + 2 * d}; }
};

struct CornerRadii {
  float top_left = 0;
  float top_right = 0;
  float bottom_right = 0;
  float bottom_left = 0;

  bool operator==(const CornerRadii&) const = default;
  static CornerRadii all(float r) { return {r, r, r, r}; }
};

}  // namespace ovk
