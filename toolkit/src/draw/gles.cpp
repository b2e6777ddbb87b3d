/*
 * Turns damage into EGL's rectangles and runs the software painters on a canvas that may have a
 * GPU side. Both paint functions let the shared pass fill the canvas and update the surface's
 * layout, then present it. The full paint drops the clip and the old pixels first, because the
 * pass would otherwise draw over them; the damage paint needs the previous frame and clears
 * nothing itself.
 */
#include "draw/gles.hpp"

#include <algorithm>
#include <cmath>

#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/saturate.hpp"

namespace ovk::draw::gles {

std::vector<egl_context::EglRect> to_egl_rects(std::span<const Rect> damage, std::uint32_t height) {
  using render::saturate_cast;
  std::vector<egl_context::EglRect> out;
  out.reserve(damage.size());
  // As a double the subtraction below can go negative instead of wrapping as unsigned arithmetic
  // would, and any 32-bit height stays exact.
  const double H = height;
  for (const Rect& r : damage) {
    const double x = std::floor(double(r.x)), y = std::floor(double(r.y));
    const double w = std::ceil(double(r.width)), h = std::ceil(double(r.height));
    // The lower edge y + h becomes the origin: in a buffer 100 high, y 10 with h 20 gives 70. An
    // edge below the buffer is held at 0.
    out.push_back({saturate_cast<std::int32_t>(x), std::max(saturate_cast<std::int32_t>(H - (y + h)), 0),
                   std::max(saturate_cast<std::int32_t>(w), 0), std::max(saturate_cast<std::int32_t>(h), 0)});
  }
  return out;
}

software::Painted paint_full(render::Canvas& canvas, const software::Chrome& chrome, const Element& view,
                             SurfaceLayout& last, std::uint32_t width, std::uint32_t height, std::int32_t scale,
                             const damage::Tracked& now, bool debug_layout) {
  canvas.reset_clip();
  canvas.clear_transparent();
  software::Painted out =
      software::paint_contents(canvas, chrome, view, last, width, height, scale, now, debug_layout);
  if (auto* gpu = canvas.gles()) gpu->present();
  return out;
}

software::Painted paint_damage(render::Canvas& canvas, const software::Chrome& chrome, const Element& view,
                               SurfaceLayout& last, Color background, std::span<const Rect> damage,
                               std::uint32_t width, std::uint32_t height, std::int32_t scale,
                               const damage::Tracked& now) {
  software::Painted out =
      software::paint_damage(canvas, chrome, view, last, background, damage, width, height, scale, now);
  if (auto* gpu = canvas.gles()) gpu->present();
  return out;
}

}  // namespace ovk::draw::gles
