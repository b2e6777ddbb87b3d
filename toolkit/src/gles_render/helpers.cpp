/*
 * Does the arithmetic behind the GL draws without making a GL call. Rectangles come in with y
 * downward; ortho_rect and gl_box turn them over for GL, whose y runs upward. clip_box reduces a
 * list to one clamped box and passes it to gl_box, while outside compares in canvas coordinates.
 * The hasher keeps its state between writes, and finish works on a copy of it.
 */
#include "gles_render/helpers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "ovk/render/saturate.hpp"

namespace ovk::gles_render {

// With H = 100, y = 10 and h = 20, m[5] is 0.4 and m[13] is 0.4, so the quad spans 0.4 to 0.8 in
// clip space, which is rows 30 up to 10.
std::array<float, 16> ortho_rect(float x, float y, float w, float h, float W, float H) {
  std::array<float, 16> m{};
  m[0] = 2 * w / W;
  m[5] = 2 * h / H;
  m[10] = 1;
  m[15] = 1;
  m[12] = 2 * x / W - 1;
  m[13] = 1 - 2 * y / H - 2 * h / H;
  return m;
}

namespace {
inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}
}  // namespace

void SipHasher13::compress(std::uint64_t m) {
  v3_ ^= m;
  sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= m;
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    // Bytes gather little-endian across calls, so how the input is split does not change the hash.
    tail_ |= std::uint64_t(b) << (8 * ntail_);
    if (++ntail_ == 8) {
      compress(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
  }
  length_ += bytes.size();
}

void SipHasher13::write_u64(std::uint64_t v) {
  std::array<std::uint8_t, 8> le{};
  for (int i = 0; i < 8; ++i) le[std::size_t(i)] = std::uint8_t(v >> (8 * i));
  write(le);
}

std::uint64_t SipHasher13::finish() const {
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  // At most 7 bytes are pending here, which leaves the top byte free for the length modulo 256.
  const std::uint64_t b = ((length_ & 0xff) << 56) | tail_;
  v3 ^= b;
  sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

float round_half_away(float v) {
  return std::round(v);
}

GlBox gl_box(Rect r, float canvas_h) {
  using render::ceil_saturate;
  using render::saturate_cast;
  const std::int32_t x = std::max(saturate_cast<std::int32_t>(std::floor(r.x)), 0);
  const std::int32_t w = std::max(ceil_saturate<std::int32_t>(r.width), 0);
  const std::int32_t h = std::max(ceil_saturate<std::int32_t>(r.height), 0);
  const std::int32_t y = std::max(saturate_cast<std::int32_t>(canvas_h - float(h) - std::floor(r.y)), 0);
  return {x, y, w, h};
}

ClipBox clip_box(std::span<const Rect> rects, float W, float H) {
  // The bounds start inverted, so an empty list or one of NaN alone ends in the empty box below.
  float left = std::numeric_limits<float>::infinity(), top = left;
  float right = -left, bottom = -left;
  for (const Rect& r : rects) {
    // std::min/max with the running value first skip a NaN coordinate.
    if (!std::isnan(r.x)) left = std::min(left, r.x);
    if (!std::isnan(r.y)) top = std::min(top, r.y);
    if (!std::isnan(r.x + r.width)) right = std::max(right, r.x + r.width);
    if (!std::isnan(r.y + r.height)) bottom = std::max(bottom, r.y + r.height);
  }
  left = std::max(left, 0.0f);
  top = std::max(top, 0.0f);
  right = std::min(right, W);
  bottom = std::min(bottom, H);
  // The negated comparisons treat NaN as empty too.
  if (!(right > left) || !(bottom > top)) {
    return {Rect{0, 0, 0, 0}, GlBox{0, render::saturate_cast<std::int32_t>(H), 0, 0}};
  }
  const Rect stored{left, top, right - left, bottom - top};
  return {stored, gl_box(stored, H)};
}

bool outside(Rect q, Rect s) {
  return q.x >= s.x + s.width || s.x >= q.x + q.width || s.y >= q.y + q.height || q.y >= s.y + s.height;
}

}  // namespace ovk::gles_render
