#pragma once
// What a surface's repaints draw on the GPU canvas, up to presenting it on the window framebuffer that
// is current; the runtime makes the window surface current before and swaps after. Also the damage
// rectangles in the form the swap takes.
#include <cstdint>
#include <span>
#include <vector>

#include "draw/damage.hpp"
#include "draw/software.hpp"
#include "egl_context.hpp"
#include "ovk/color.hpp"
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::draw::gles {

// Damage rectangles (y downward, whole pixels) in EGL's bottom-left convention for a buffer `height`
// pixels high, saturating, NaN as 0.
[[nodiscard]] std::vector<egl_context::EglRect> to_egl_rects(std::span<const Rect> damage,
                                                             std::uint32_t height);

// The whole surface: unclipped, cleared to transparent, painted and presented.
[[nodiscard]] software::Painted paint_full(render::Canvas& canvas, const software::Chrome& chrome,
                                           const Element& view, SurfaceLayout& last, std::uint32_t width,
                                           std::uint32_t height, std::int32_t scale,
                                           const damage::Tracked& now, bool debug_layout);

// Only inside `damage`, on the canvas that holds the previous frame (software::paint_damage), then
// presented.
[[nodiscard]] software::Painted paint_damage(render::Canvas& canvas, const software::Chrome& chrome,
                                             const Element& view, SurfaceLayout& last, Color background,
                                             std::span<const Rect> damage, std::uint32_t width,
                                             std::uint32_t height, std::int32_t scale,
                                             const damage::Tracked& now);

}  // namespace ovk::draw::gles
