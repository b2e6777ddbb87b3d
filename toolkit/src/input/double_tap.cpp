/*
 * Pairs a tap with the stored one by time and distance. A tap that does not complete a pair
 * replaces the stored one, so taps at 0, 500 and 800 ms in one place pair the last two.
 */
#include "input/double_tap.hpp"

#include <cmath>

namespace ovk::input {

bool DoubleTap::register_tap(Point p, std::chrono::steady_clock::time_point now) {
  using std::chrono::milliseconds;
  if (time && point) {
    // A clock value before the stored tap counts as no time elapsed.
    const auto elapsed = now < *time ? 0 : std::chrono::duration_cast<milliseconds>(now - *time).count();
    if (elapsed <= 400 && std::hypot(p.x - point->x, p.y - point->y) <= 6.0f) {
      time.reset();
      point.reset();
      return true;
    }
  }
  time = now;
  point = p;
  return false;
}

}  // namespace ovk::input
