/*
 * Reads single pixels out of a canvas as values that compare by channel and print as numbers when
 * an expectation fails.
 */
#pragma once
#include <cstdint>
#include <ostream>

#include "ovk/render/software_canvas.hpp"

namespace ovk::testing {

// One canvas pixel as stored: premultiplied R, G, B, A.
struct Px {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Px&) const = default;
  std::uint8_t operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
  friend void PrintTo(const Px& p, std::ostream* os) {
    *os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
  }
};

inline Px pixel(const render::SoftwareCanvas& c, std::uint32_t x, std::uint32_t y) {
  // Rows are packed without padding; x and y must lie inside the canvas, since subspan checks
  // neither.
  auto p = c.pixels().subspan((std::size_t(y) * c.width() + x) * 4, 4);
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace ovk::testing
