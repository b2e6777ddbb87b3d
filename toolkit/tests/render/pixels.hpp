#pragma once
#include <array>
#include <cstdint>
#include <ostream>

#include "ovk/render/software_canvas.hpp"

namespace ovk::testing {

using Px = std::array<std::uint8_t, 4>;

inline Px pixel(const render::SoftwareCanvas& c, std::uint32_t x, std::uint32_t y) {
  auto p = c.pixels().subspan((std::size_t(y) * c.width() + x) * 4, 4);
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace ovk::testing

namespace std {
inline ostream& operator<<(ostream& os, const array<uint8_t, 4>& p) {
  return os << "(" << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << "," << int(p[3]) << ")";
}
}  // namespace std
