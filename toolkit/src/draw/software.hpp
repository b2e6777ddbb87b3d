#pragma once
// Painting a surface's contents, and the repaint limited to damage on shared-memory buffers.
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "draw/damage.hpp"
#include "draw/layout.hpp"
#include "event_loop/surface.hpp"
#include "ovk/color.hpp"
#include "ovk/element.hpp"

namespace ovk::draw::software {

// Called with the surface's wl_surface just before its commit (the runtime requests frame callbacks).
using FrameHook = std::function<void(wl_surface*)>;

// Everything drawn on a surface after the background: the title bar (its close button is kept in the
// surface), the view laid out below it, debug outlines when asked, and the fallback notice. The pass is
// left uncommitted so the caller can still compare its records with the last ones.
[[nodiscard]] layout::LayoutCtx paint_contents(event_loop::SurfaceState& s, render::Canvas& canvas,
                                               const Element& view, std::uint32_t width, std::uint32_t height,
                                               std::int32_t scale, const damage::Tracked& now,
                                               bool debug_layout);

// Repaints only `damage` (snapped rectangles from damage::tracked_damage) of a surface whose canvas holds
// the previous frame, and reports just those rectangles to the compositor. False when the pool had no
// buffer to give (nothing was drawn or committed).
bool repaint_damage(event_loop::SurfaceState& s, wl_compositor* compositor, const Element& view,
                    Color background, const std::optional<std::vector<Rect>>& input_region,
                    std::uint32_t format, bool swap_red_blue, std::vector<Rect> damage, std::uint32_t width,
                    std::uint32_t height, std::int32_t scale, const damage::Tracked& now,
                    const FrameHook& frame_hook);

}  // namespace ovk::draw::software
