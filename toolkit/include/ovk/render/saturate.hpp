#pragma once
// Float-to-integer conversions that never overflow: out-of-range values stop at the integer's limits and
// NaN gives 0. Every such conversion in the renderer goes through these, so none is undefined behaviour.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace ovk::render {

// Toward zero, like a plain cast, but saturating.
template <std::integral I, std::floating_point F>
[[nodiscard]] constexpr I saturate_cast(F v) {
  if (v != v) return 0;
  // The limits are compared as F: for 64-bit integers the largest value is not exactly representable,
  // so ">=" on the rounded-up bound is what keeps the cast in range.
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
  constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// Nearest integer, halves away from zero, saturating.
template <std::integral I, std::floating_point F>
[[nodiscard]] inline I round_saturate(F v) {
  return saturate_cast<I>(std::round(v));
}

// Smallest integer not below v, saturating.
template <std::integral I, std::floating_point F>
[[nodiscard]] inline I ceil_saturate(F v) {
  return saturate_cast<I>(std::ceil(v));
}

// A channel value already scaled to 0..255: clamped, then truncated to a byte.
template <std::floating_point F>
[[nodiscard]] constexpr std::uint8_t clamp_to_byte(F v) {
  return saturate_cast<std::uint8_t>(v);
}

// a × b without wrapping: the largest value when the product does not fit.
[[nodiscard]] constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<std::uint64_t>::max();
  return out;
}

// The same for 32-bit sizes (buffer dimensions).
[[nodiscard]] constexpr std::uint32_t saturating_mul_u32(std::uint32_t a, std::uint32_t b) {
  std::uint32_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<std::uint32_t>::max();
  return out;
}

}  // namespace ovk::render
