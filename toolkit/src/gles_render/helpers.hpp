#pragma once
// Small pure computations of the GPU canvas: quad placement, hashing, rounding and scissor boxes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "ovk/geometry.hpp"

namespace ovk::gles_render {

// Column-major matrix placing the unit quad on (x, y, w, h) of a W × H canvas (y downward): a_pos (0, 0)
// lands on the rectangle's bottom-left corner on screen, (1, 1) on its top-right one.
[[nodiscard]] std::array<float, 16> ortho_rect(float x, float y, float w, float h, float W, float H);

// SipHash-1-3 with keys (0, 0), fed in chunks.
class SipHasher13 {
 public:
  void write(std::span<const std::uint8_t> bytes);
  void write_u64(std::uint64_t v);
  [[nodiscard]] std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);
  std::uint64_t v0_ = 0x736f6d6570736575ULL, v1_ = 0x646f72616e646f6dULL, v2_ = 0x6c7967656e657261ULL,
                v3_ = 0x7465646279746573ULL;
  std::uint64_t tail_ = 0;
  std::uint32_t ntail_ = 0;
  std::uint64_t length_ = 0;
};

// Rounds to the nearest whole number, halves away from zero.
[[nodiscard]] float round_half_away(float v);

// A GL scissor box (x, y from the bottom, width, height).
struct GlBox {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GlBox&) const = default;
};
// The clip of a set of rectangles: their bounding box clamped to the canvas, as the stored box (y
// downward, unrounded) and the GL box; a box clamped to nothing clips everything away.
struct ClipBox {
  Rect stored;
  GlBox gl;
};
[[nodiscard]] ClipBox clip_box(std::span<const Rect> rects, float canvas_w, float canvas_h);
// The GL box of a stored clip rectangle.
[[nodiscard]] GlBox gl_box(Rect stored, float canvas_h);
// True when `quad` lies wholly to one side of `scissor` (touching edges count as outside).
[[nodiscard]] bool outside(Rect quad, Rect scissor);

}  // namespace ovk::gles_render
