// Clip masks and clearing of rectangles on the software canvas.
#include <cairo.h>

#include <cmath>
#include <cstring>

#include "ovk/render/saturate.hpp"
#include "ovk/render/software_canvas.hpp"

namespace ovk::render {
namespace {

// Clamps to [0, hi]; NaN goes to 0.
float clamp_to(float v, float hi) {
  return std::fmin(std::fmax(v, 0.0f), hi);
}

// The whole pixels whose centres an edge pair [a, b) covers, scanned as a rasteriser without
// anti-aliasing does: pixel i is in when a ≤ i + 0.5 < b.
std::pair<std::int32_t, std::int32_t> centre_span(float a, float b) {
  return {ceil_saturate<std::int32_t>(a - 0.5f), ceil_saturate<std::int32_t>(b - 0.5f)};
}

}  // namespace

void SoftwareCanvas::set_clip(std::span<const Rect> rects) {
  const float w = float(width_), h = float(height_);
  std::vector<ClipBox> boxes;
  bool added = false;
  for (const Rect& r : rects) {
    float l = clamp_to(r.x, w), t = clamp_to(r.y, h), rt = clamp_to(r.x + r.width, w),
          b = clamp_to(r.y + r.height, h);
    if (l >= rt || t >= b) continue;
    added = true;
    auto [x0, x1] = centre_span(l, rt);
    auto [y0, y1] = centre_span(t, b);
    if (x0 < x1 && y0 < y1) boxes.push_back({x0, y0, x1, y1});
  }
  if (!added) {
    reset_clip();
    return;
  }
  write_mask(std::move(boxes));
  clip_rects_.assign(rects.begin(), rects.end());
}

void SoftwareCanvas::write_mask(std::vector<ClipBox> boxes) {
  const std::size_t n = std::size_t(width_) * height_;
  std::vector<std::uint8_t> mask;
  std::vector<ClipBox> set;
  if (clip_mask_) {
    mask = std::move(*clip_mask_);
    set = std::move(clip_boxes_);
  } else {
    mask = std::move(spare_mask_);
    set = std::move(spare_boxes_);
  }
  auto paint = [&](const ClipBox& box, std::uint8_t v) {
    for (std::int32_t y = box.top; y < box.bottom; ++y) {
      std::memset(mask.data() + std::size_t(y) * width_ + std::size_t(box.left), v,
                  std::size_t(box.right - box.left));
    }
  };
  if (mask.size() != n) {
    mask.assign(n, 0);
  } else {
    for (const ClipBox& box : set) paint(box, 0);
  }
  for (const ClipBox& box : boxes) paint(box, 0xFF);
  clip_mask_ = std::move(mask);
  clip_boxes_ = std::move(boxes);
}

void SoftwareCanvas::reset_clip() {
  // The mask's storage is kept with the boxes still set in it: the next clip clears only those.
  if (clip_mask_) {
    spare_mask_ = std::move(*clip_mask_);
    spare_boxes_ = std::move(clip_boxes_);
  }
  clip_mask_.reset();
  clip_boxes_.clear();
  clip_rects_.clear();
}

std::vector<Rect> SoftwareCanvas::clip_rects() const {
  return clip_mask_ ? clip_rects_ : std::vector<Rect>{};
}

void SoftwareCanvas::clear_rects(std::span<const Rect> rects) {
  if (surface_) cairo_surface_flush(surface_.get());
  const std::int64_t w = width_, h = height_;
  for (const Rect& r : rects) {
    std::int64_t left = std::max<std::int64_t>(saturate_cast<std::int64_t>(r.x), 0);
    std::int64_t top = std::max<std::int64_t>(saturate_cast<std::int64_t>(r.y), 0);
    std::int64_t right = std::min<std::int64_t>(ceil_saturate<std::int64_t>(r.x + r.width), w);
    std::int64_t bottom = std::min<std::int64_t>(ceil_saturate<std::int64_t>(r.y + r.height), h);
    if (left >= right || top >= bottom) continue;
    for (std::int64_t y = top; y < bottom; ++y) {
      std::memset(pixels_.get() + (std::size_t(y) * width_ + std::size_t(left)) * 4, 0,
                  std::size_t(right - left) * 4);
    }
  }
  if (surface_) cairo_surface_mark_dirty(surface_.get());
}

}  // namespace ovk::render
