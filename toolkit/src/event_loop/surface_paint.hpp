#pragma once
// Painting one surface of the runtime: the canvas it keeps, the buffer or window surface it presents
// through, and what goes to the compositor (damage, input region, frame callback, commit). What is
// drawn comes from the painters of draw/, which are handed only a canvas.
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "draw/damage.hpp"
#include "draw/layout.hpp"
#include "draw/software.hpp"
#include "egl_context.hpp"
#include "event_loop/surface.hpp"
#include "ovk/color.hpp"
#include "ovk/element.hpp"

namespace ovk::event_loop {

// Called with the surface's wl_surface just before its commit (or the swap that commits it): the
// frame callback, and on the GPU path the input region.
using FrameHook = std::function<void(wl_surface*)>;

// The surface's title bar and its open text context menu, for the painters. Refers into `s`.
[[nodiscard]] draw::software::Chrome chrome_of(const SurfaceState& s);

// Everything drawn after the background (draw::software::paint_contents); keeps the close button in
// the surface. The pass is left uncommitted.
[[nodiscard]] draw::layout::LayoutCtx paint_contents(SurfaceState& s, render::Canvas& canvas, const Element& view,
                                                     std::uint32_t width, std::uint32_t height,
                                                     std::int32_t scale, const draw::damage::Tracked& now,
                                                     bool debug_layout);

// Shared memory. Takes a buffer the compositor does not hold and paints into it: the whole surface when
// `damage` is empty, else only the damage, first bringing over from the newest buffer what this one
// lacks (or repainting everything when nothing holds it). The canvas draws straight into the buffer
// unless red and blue must be swapped, in which case it keeps pixels of its own and copies them. False
// when every buffer is held by the compositor (nothing was drawn or committed).
bool repaint_shm(SurfaceState& s, wl_compositor* compositor, const Element& view, Color background,
                 const std::optional<std::vector<Rect>>& input_region, std::uint32_t format, bool swap_red_blue,
                 std::vector<Rect> damage, std::uint32_t width, std::uint32_t height, std::int32_t scale,
                 const draw::damage::Tracked& now, bool debug_layout, const FrameHook& frame_hook);

// OpenGL ES: the whole surface; false when the window surface cannot be made current.
bool repaint_gles_full(SurfaceState& s, const egl_context::EglContext& egl, const Element& view,
                       bool debug_layout, std::uint32_t width, std::uint32_t height, std::int32_t scale,
                       const draw::damage::Tracked& now, const FrameHook& hook);
// Only inside `damage`, then a swap with those rectangles.
void repaint_gles_damage(SurfaceState& s, const egl_context::EglContext& egl, const Element& view,
                         Color background, std::vector<Rect> damage, std::uint32_t width, std::uint32_t height,
                         std::int32_t scale, const draw::damage::Tracked& now, const FrameHook& hook);
// The drawing of that repaint on the surface's GPU canvas, which must exist, committed into the surface.
void paint_gles_damage(SurfaceState& s, const Element& view, Color background, std::span<const Rect> damage,
                       std::uint32_t width, std::uint32_t height, std::int32_t scale,
                       const draw::damage::Tracked& now);

}  // namespace ovk::event_loop
