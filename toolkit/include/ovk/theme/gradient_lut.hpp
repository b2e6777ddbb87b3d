#pragma once
// The 512-texel colour tables that the OpenGL ES canvas samples gradients from.
#include <array>
#include <cstdint>
#include <span>

#include "ovk/color.hpp"
#include "ovk/theme/types.hpp"

namespace ovk::theme::gradient_lut {

inline constexpr std::size_t kTexels = 512;
inline constexpr float kTMin = -2.0f;  // texel 0
inline constexpr float kTMax = 3.0f;   // texel 511

using Lut = std::array<std::uint8_t, kTexels * 4>;  // straight RGBA8

// The colour at parameter t; channels are not clamped. Stops whose position is not finite are ignored.
Color sample_gradient(std::span<const ColorStop> stops, float t, GradientSpace space);
Lut build_gradient_lut(std::span<const ColorStop> stops, GradientSpace space);

}  // namespace ovk::theme::gradient_lut
