#pragma once
// Animations: a value moves towards a target at a speed, by the time since the last tick. An animation is
// an optional record, absent when nothing moves. Only the per-turn poll ticks them; one started without
// a last tick first moves at the second poll.
#include <chrono>
#include <cmath>
#include <optional>

#include "platform.hpp"

namespace halvoris::animation {

struct Anim {
  float target = 0.0f;
  std::optional<platform::Instant> last_tick;
  bool operator==(const Anim&) const = default;
};

[[nodiscard]] inline bool towards(const std::optional<Anim>& a, float target) {
  return a && a->target == target;
}

// Moves `value` by speed × (now − last tick) towards the target; when it arrives the animation ends
// (becomes absent) and the result is true.
inline bool tick(std::optional<Anim>& anim, platform::Instant now, float speed, float& value) {
  if (!anim) return false;
  float dt = 0.0f;
  if (anim->last_tick && now >= *anim->last_tick)
    dt = std::chrono::duration<float>(now - *anim->last_tick).count();
  anim->last_tick = now;
  float step = speed * dt;
  float distance = std::fabs(anim->target - value);
  if (step >= distance) {
    value = anim->target;
    anim.reset();
    return true;
  }
  value += anim->target > value ? step : -step;
  return false;
}

// The value clamped to 0.0 to 1.0; not-a-number counts as 0.
[[nodiscard]] inline float unit(float v) {
  if (!(v >= 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

}  // namespace halvoris::animation
