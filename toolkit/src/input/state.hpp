#pragma once
// Input state every device shares: what each surface's gesture is doing, where an event landed and the
// clock presses are timed by. The devices' own parts live beside their handling (seat.hpp,
// touch.hpp, pointer/state.hpp, keyboard/state.hpp, contact.hpp).
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "input/gesture.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input {

using Clock = std::chrono::steady_clock;

struct SurfaceInput {
  gesture::GestureState gesture;
  std::optional<std::int32_t> touch_owner;          // the touch id driving `gesture`
  std::map<std::int32_t, Point> secondary_touches;  // further fingers, only remembered
};

// Where an event landed: a surface with a key, a wallpaper surface of a further output, or a surface the
// toolkit does not know (a subsurface, an overlay already destroyed). Only the first kind is handled.
struct Target {
  SurfaceKey key = SurfaceKey::main();
  bool secondary = false;
  bool unknown = false;
  [[nodiscard]] bool ignored() const { return secondary || unknown; }
};

// The clock of presses, holds, double taps and tooltips; tests replace `now`.
struct InputClock {
  Clock::time_point (*now)() = &Clock::now;
};

}  // namespace ovk::input
