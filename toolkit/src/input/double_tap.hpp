#pragma once
// The double-tap tracker shared by touch and pointer presses on every surface.
#include <chrono>
#include <optional>

#include "ovk/geometry.hpp"

namespace ovk::input {

struct DoubleTap {
  std::optional<std::chrono::steady_clock::time_point> time;
  std::optional<Point> point;

  // True for the second tap of a pair (within 400 ms and 6 px); the pair is then forgotten, so a third
  // tap starts afresh.
  bool register_tap(Point p, std::chrono::steady_clock::time_point now);
};

}  // namespace ovk::input
