#pragma once
// Fills and surfaces drawn from theme paints, and narrowing the clip to a part of a widget. Gradients
// and shadows are drawn by the GPU canvas; the software canvas fills a gradient with its first stop
// and draws no shadows.
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk::render {

void fill_paint(Canvas& canvas, Rect rect, const theme::Paint& paint, float radius);
void fill_paint(Canvas& canvas, Rect rect, const theme::Paint& paint, CornerRadii radii);

// Drop shadows, fill, inset shadows, in that order.
void paint_surface(Canvas& canvas, Rect rect, CornerRadii radii, const theme::SurfaceStyle& style);
// The drop shadows of a surface alone, and its inset shadows alone (`downward_only`: those whose y offset
// is 0 or more).
void paint_drop_shadows(Canvas& canvas, Rect rect, CornerRadii radii, const theme::SurfaceStyle& style);
void paint_inset_shadows(Canvas& canvas, Rect rect, CornerRadii radii, const theme::SurfaceStyle& style,
                         bool downward_only);

// The non-empty intersections of each clip rectangle with `rect`, in order; `rect` alone without clips.
[[nodiscard]] std::vector<Rect> clip_to(std::span<const Rect> clips, Rect rect);

// Runs `draw` with the clip narrowed to `part`, then puts the previous clip back. Nothing is drawn when
// the part lies outside the current clip. Returns whether `draw` ran.
bool with_narrowed_clip(Canvas& canvas, Rect part, const std::function<void()>& draw);

// How far the drop shadows of surface slot `slot` reach outside its shape; 0 without a surface or shadows.
[[nodiscard]] float surface_shadow_extent(std::string_view slot);
[[nodiscard]] float surface_shadow_extent(const std::optional<theme::SurfaceStyle>& style);

}  // namespace ovk::render
