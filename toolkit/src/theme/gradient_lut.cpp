#include "ovk/theme/gradient_lut.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovk::theme::gradient_lut {
namespace {

constexpr float kPosTolerance = 1e-6f;

float to_linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float to_srgb(float l) {
  return l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
}

float mix(float a, float b, float f) {
  return a + (b - a) * f;
}

// A stop with its channels also decoded to linear light, so a table decodes each stop once.
struct Prepared {
  const ColorStop* stop;
  float lin_r, lin_g, lin_b;
};

// Stops in position order; equal positions keep document order. Positions that are not finite have
// no place in that order and are left out.
std::vector<Prepared> sorted_stops(std::span<const ColorStop> stops) {
  std::vector<Prepared> out;
  out.reserve(stops.size());
  for (const auto& s : stops)
    if (std::isfinite(s.pos))
      out.push_back({&s, to_linear(s.color.r), to_linear(s.color.g), to_linear(s.color.b)});
  std::stable_sort(out.begin(), out.end(),
                   [](const Prepared& a, const Prepared& b) { return a.stop->pos < b.stop->pos; });
  return out;
}

Color sample_sorted(const std::vector<Prepared>& s, float t, GradientSpace space) {
  if (s.empty()) return Color{0, 0, 0, 0};
  if (s.size() == 1) return s[0].stop->color;
  std::size_t i = 0;
  if (t <= s.front().stop->pos) {
    i = 0;
  } else if (t >= s.back().stop->pos) {
    i = s.size() - 2;
  } else {
    while (i + 2 < s.size() && !(s[i].stop->pos <= t && t <= s[i + 1].stop->pos)) ++i;
  }
  const ColorStop& a = *s[i].stop;
  const ColorStop& b = *s[i + 1].stop;
  float f = std::fabs(b.pos - a.pos) < kPosTolerance ? 0.0f : (t - a.pos) / (b.pos - a.pos);
  Color out;
  out.a = mix(a.color.a, b.color.a, f);
  if (space == GradientSpace::Srgb) {
    out.r = mix(a.color.r, b.color.r, f);
    out.g = mix(a.color.g, b.color.g, f);
    out.b = mix(a.color.b, b.color.b, f);
  } else {
    // OKLab mixing is approximated by linear light, as the shaders expect.
    out.r = to_srgb(mix(s[i].lin_r, s[i + 1].lin_r, f));
    out.g = to_srgb(mix(s[i].lin_g, s[i + 1].lin_g, f));
    out.b = to_srgb(mix(s[i].lin_b, s[i + 1].lin_b, f));
  }
  return out;
}

std::uint8_t to_byte(float v) {
  float c = std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f;
  return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 255.0f));
}

}  // namespace

Color sample_gradient(std::span<const ColorStop> stops, float t, GradientSpace space) {
  return sample_sorted(sorted_stops(stops), t, space);
}

Lut build_gradient_lut(std::span<const ColorStop> stops, GradientSpace space) {
  auto sorted = sorted_stops(stops);
  Lut lut{};
  for (std::size_t j = 0; j < kTexels; ++j) {
    float t = static_cast<float>(j) / 511.0f * 5.0f - 2.0f;
    Color c = sample_sorted(sorted, t, space);
    lut[j * 4 + 0] = to_byte(c.r);
    lut[j * 4 + 1] = to_byte(c.g);
    lut[j * 4 + 2] = to_byte(c.b);
    lut[j * 4 + 3] = to_byte(c.a);
  }
  return lut;
}

}  // namespace ovk::theme::gradient_lut
