#pragma once
// What a surface's repaints draw, on either canvas: the title bar, the view laid out below it and what
// goes over the widgets, for the whole surface or only inside damage. Painters know nothing of the
// runtime's surfaces: they are handed the canvas, what to draw and the last pass's records. Also the
// copy that brings a shared-memory buffer up to the newest frame before a damage-limited repaint.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "draw/damage.hpp"
#include "draw/layout.hpp"
#include "ovk/color.hpp"
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::draw::software {

// What a surface shows besides its view.
struct Chrome {
  std::string_view title;
  float title_bar_height = 0;  // logical pixels; 0 for surfaces without a title bar
  // Drawn over the widgets and under the fallback notice (the open text context menu); may be empty.
  std::function<void(render::Canvas&)> over_widgets;
};

// A pass drawn but not yet committed, so the caller can still compare its records with the last ones,
// and the title bar's close button.
struct Painted {
  layout::LayoutCtx ctx;
  Rect close_button;
};

// Everything drawn after the background: the title bar, the view laid out below it, debug outlines
// when asked, what goes over the widgets, and the fallback notice. `last` gives its per-node maps to
// the pass (they come back at commit).
[[nodiscard]] Painted paint_contents(render::Canvas& canvas, const Chrome& chrome, const Element& view,
                                     SurfaceLayout& last, std::uint32_t width, std::uint32_t height,
                                     std::int32_t scale, const damage::Tracked& now, bool debug_layout);

// A repaint inside `damage` only, on a canvas that holds the previous frame: clipped to the damage,
// cleared there (or filled with an opaque background), painted without debug outlines, unclipped. The
// GPU canvas clips to the damage's bounding box, so there the whole box is cleared.
[[nodiscard]] Painted paint_damage(render::Canvas& canvas, const Chrome& chrome, const Element& view,
                                   SurfaceLayout& last, Color background, std::span<const Rect> damage,
                                   std::uint32_t width, std::uint32_t height, std::int32_t scale,
                                   const damage::Tracked& now);

// Copies the pixels of `rects` (snapped outward to whole pixels and cut to the buffer) from `from` to
// `to`, two buffers of width × height pixels of 4 bytes with rows `width` × 4 bytes apart.
void copy_rects(std::span<const std::uint8_t> from, std::span<std::uint8_t> to, std::uint32_t width,
                std::uint32_t height, std::span<const Rect> rects);

}  // namespace ovk::draw::software
