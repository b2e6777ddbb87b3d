#include "launcher/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ovk/render/saturate.hpp"

namespace halvoris::launcher::icon_cache {
namespace {

constexpr double kLobes = 3.0;

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos3(double x) {
  x = std::abs(x);
  return x < kLobes ? sinc(x) * sinc(x / kLobes) : 0.0;
}

// For each output coordinate along one axis: the first input index and the normalised weights.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `stride` per output coordinate
  std::uint32_t stride = 0;
};

Taps make_taps(std::uint32_t in, std::uint32_t out) {
  const double scale = static_cast<double>(in) / out;
  // Shrinking widens the kernel so every input pixel contributes; enlarging keeps it at three lobes.
  const double filter_scale = std::max(scale, 1.0);
  const double support = kLobes * filter_scale;
  Taps t;
  t.stride = static_cast<std::uint32_t>(std::ceil(support) * 2 + 2);
  t.first.resize(out);
  t.count.resize(out);
  t.weights.assign(static_cast<std::size_t>(out) * t.stride, 0.0f);
  for (std::uint32_t o = 0; o < out; ++o) {
    const double centre = (o + 0.5) * scale;
    const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto hi = static_cast<std::int64_t>(std::min<double>(in, std::ceil(centre + support)));
    double sum = 0;
    std::uint32_t n = 0;
    float* w = &t.weights[static_cast<std::size_t>(o) * t.stride];
    for (std::int64_t i = lo; i < hi && n < t.stride; ++i, ++n) {
      const double v = lanczos3((i + 0.5 - centre) / filter_scale);
      w[n] = static_cast<float>(v);
      sum += v;
    }
    if (sum != 0.0)
      for (std::uint32_t k = 0; k < n; ++k) w[k] = static_cast<float>(w[k] / sum);
    t.first[o] = static_cast<std::uint32_t>(lo);
    t.count[o] = n;
  }
  return t;
}

// A value already clamped to 0..255, rounded to the nearest byte (halves up).
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::min(v + 0.5f, 255.0f)); }

}  // namespace

FitSize fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t bound) {
  if (width == 0 || height == 0) return {bound, bound};
  const double s = std::min(static_cast<double>(bound) / width, static_cast<double>(bound) / height);
  auto side = [&](std::uint32_t v) {
    return std::max<std::uint32_t>(1, ovk::render::round_saturate<std::uint32_t>(v * s));
  };
  return {side(width), side(height)};
}

ovk::Image resize_lanczos3(const ovk::Image& src, std::uint32_t width, std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  ovk::Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0)};
  if (src.width == 0 || src.height == 0) return out;

  // Horizontal pass into premultiplied floats: src.height rows of `width` pixels. Each source row is
  // premultiplied once into a small buffer, so the taps are plain multiply-adds.
  const Taps tx = make_taps(src.width, width);
  const std::size_t mid_row = static_cast<std::size_t>(width) * 4;
  std::vector<float> mid(mid_row * src.height);
  std::vector<float> row(static_cast<std::size_t>(src.width) * 4);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    const std::uint8_t* in = &src.rgba[static_cast<std::size_t>(y) * src.width * 4];
    for (std::uint32_t x = 0; x < src.width; ++x) {
      const float a = in[x * 4 + 3];
      const float k = a * (1.0f / 255.0f);
      row[x * 4 + 0] = in[x * 4 + 0] * k;
      row[x * 4 + 1] = in[x * 4 + 1] * k;
      row[x * 4 + 2] = in[x * 4 + 2] * k;
      row[x * 4 + 3] = a;
    }
    float* dst = &mid[y * mid_row];
    for (std::uint32_t x = 0; x < width; ++x) {
      const float* w = &tx.weights[static_cast<std::size_t>(x) * tx.stride];
      const float* p = &row[static_cast<std::size_t>(tx.first[x]) * 4];
      float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
      for (std::uint32_t k = 0; k < tx.count[x]; ++k, p += 4) {
        a0 += p[0] * w[k];
        a1 += p[1] * w[k];
        a2 += p[2] * w[k];
        a3 += p[3] * w[k];
      }
      dst[x * 4 + 0] = a0;
      dst[x * 4 + 1] = a1;
      dst[x * 4 + 2] = a2;
      dst[x * 4 + 3] = a3;
    }
  }

  // Vertical pass, a whole output row at a time so the inner loop runs over contiguous floats; then back
  // to straight alpha bytes. The filter's negative lobes can overshoot: every channel is clamped, and
  // colour is never brighter than its alpha allows.
  const Taps ty = make_taps(src.height, height);
  std::vector<float> acc(mid_row);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const float* w = &ty.weights[static_cast<std::size_t>(y) * ty.stride];
    for (std::uint32_t k = 0; k < ty.count[y]; ++k) {
      const float* m = &mid[(ty.first[y] + k) * mid_row];
      const float wk = w[k];
      for (std::size_t i = 0; i < mid_row; ++i) acc[i] += m[i] * wk;
    }
    std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(y) * mid_row];
    for (std::uint32_t x = 0; x < width; ++x) {
      const float* px = &acc[x * 4];
      const float a = std::clamp(px[3], 0.0f, 255.0f);
      dst[x * 4 + 3] = to_byte(a);
      if (a <= 0.0f) {
        dst[x * 4 + 0] = dst[x * 4 + 1] = dst[x * 4 + 2] = 0;
        continue;
      }
      const float unpremultiply = 255.0f / a;
      for (int c = 0; c < 3; ++c)
        dst[x * 4 + c] = to_byte(std::clamp(px[c], 0.0f, a) * unpremultiply);
    }
  }
  return out;
}

}  // namespace halvoris::launcher::icon_cache
