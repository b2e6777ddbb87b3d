#pragma once
#include "draw/damage.hpp"
// Painting a surface that has an EGL window surface: the full repaint and the damage-limited one, both
// presenting the GPU canvas and swapping with damage.
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "egl_context.hpp"
#include "event_loop/surface.hpp"
#include "ovk/color.hpp"
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"

namespace ovk::draw::gles {

// Called with the wl_surface after painting and before the swap (which commits): the input region and
// the frame callback.
using FrameHook = std::function<void(wl_surface*)>;

// Damage rectangles (y downward, whole pixels) in EGL's bottom-left convention for a buffer `height`
// pixels high, saturating, NaN as 0.
[[nodiscard]] std::vector<egl_context::EglRect> to_egl_rects(std::span<const Rect> damage,
                                                             std::uint32_t height);

// Repaints the whole surface; false when the context cannot be made current (nothing is drawn or swapped).
bool repaint_full(event_loop::SurfaceState& s, const egl_context::EglContext& egl, const Element& view,
                  bool debug_layout, std::uint32_t width, std::uint32_t height, std::int32_t scale,
                  const damage::Tracked& now, const FrameHook& hook);

// Repaints only inside `damage` on the canvas that still holds the previous frame.
void repaint_damage(event_loop::SurfaceState& s, const egl_context::EglContext& egl, const Element& view,
                    Color background, std::vector<Rect> damage, std::uint32_t width, std::uint32_t height,
                    std::int32_t scale, const damage::Tracked& now, const FrameHook& hook);

// The drawing of a partial repaint on the surface's GPU canvas, which holds the previous frame: clip to
// the damage, clear or fill it with the background, run the layout pass, unclip and present. The
// canvas must exist.
void paint_damage(event_loop::SurfaceState& s, const Element& view, Color background,
                  std::span<const Rect> damage, std::uint32_t width, std::uint32_t height,
                  std::int32_t scale, const damage::Tracked& now);

}  // namespace ovk::draw::gles
