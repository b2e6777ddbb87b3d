/*
 * Draws theme paints and shadows through whichever canvas it is given, taking a null gles() as the
 * sign to use plain colour and leave shadows out. The clip helpers share one convention: an empty
 * list of rectangles means no clip at all, not a clip that hides everything. with_narrowed_clip
 * therefore has to tell an empty intersection from an absent clip.
 */
#include "render/fill_paint.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace ovk::render {

namespace {

// A gradient without stops comes out transparent, as front() on an empty vector is undefined.
Color first_stop(const std::vector<theme::ColorStop>& stops) {
  return stops.empty() ? kTransparent : stops.front().color;
}

}  // namespace

void fill_paint(Canvas& canvas, Rect rect, const theme::Paint& paint, float radius) {
  fill_paint(canvas, rect, paint, CornerRadii::all(radius));
}

void fill_paint(Canvas& canvas, Rect rect, const theme::Paint& paint, CornerRadii radii) {
  GlesCanvas* gpu = canvas.gles();
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        // Solid is split off at compile time, so the branches after it are compiled for the
        // gradient kinds alone and may read `stops`.
        if constexpr (std::is_same_v<K, theme::Paint::Solid>) {
          canvas.fill_rounded_rect(rect, k.color, radii);
        } else if (!gpu) {
          canvas.fill_rounded_rect(rect, first_stop(k.stops), radii);
        } else if constexpr (std::is_same_v<K, theme::Paint::Linear>) {
          gpu->fill_linear(rect, k, radii);
        } else {
          gpu->fill_radial(rect, k, radii);
        }
      },
      paint.kind);
}

void paint_drop_shadows(Canvas& canvas, Rect rect, CornerRadii radii, const theme::SurfaceStyle& style) {
  GlesCanvas* gpu = canvas.gles();
  if (!gpu) return;
  for (const theme::Shadow& s : style.shadows) gpu->drop_shadow(rect, s, radii);
}

void paint_inset_shadows(Canvas& canvas, Rect rect, CornerRadii radii, const theme::SurfaceStyle& style,
                         bool downward_only) {
  GlesCanvas* gpu = canvas.gles();
  if (!gpu) return;
  for (const theme::Shadow& s : style.inset_shadows)
    if (!downward_only || s.offset.y >= 0) gpu->inset_shadow(rect, s, radii);
}

void paint_surface(Canvas& canvas, Rect rect, CornerRadii radii, const theme::SurfaceStyle& style) {
  // The order is the layering: drop shadows lie under the fill, and inset shadows would be covered
  // by it if they came first.
  paint_drop_shadows(canvas, rect, radii, style);
  fill_paint(canvas, rect, style.fill, radii);
  paint_inset_shadows(canvas, rect, radii, style, false);
}

std::vector<Rect> clip_to(std::span<const Rect> clips, Rect rect) {
  if (clips.empty()) return {rect};
  std::vector<Rect> out;
  for (const Rect& c : clips) {
    const float l = std::max(c.x, rect.x), t = std::max(c.y, rect.y);
    const float r = std::min(c.right(), rect.right()), b = std::min(c.bottom(), rect.bottom());
    // Rectangles that merely touch are dropped: a clip ending at x 10 and a rect starting there
    // give r - l = 0.
    if (r - l > 0 && b - t > 0) out.push_back(Rect{l, t, r - l, b - t});
  }
  return out;
}

bool with_narrowed_clip(Canvas& canvas, Rect part, const std::function<void()>& draw) {
  const std::vector<Rect> saved = canvas.clip_rects();
  const std::vector<Rect> narrowed = clip_to(saved, part);
  // This must return before set_clip: the software canvas answers an empty list by removing its
  // clip, and `draw` would then paint everywhere.
  if (narrowed.empty()) return false;
  canvas.set_clip(narrowed);
  draw();
  if (saved.empty()) {
    canvas.reset_clip();
  } else {
    canvas.set_clip(saved);
  }
  return true;
}

float surface_shadow_extent(const std::optional<theme::SurfaceStyle>& style) {
  if (!style || style->shadows.empty()) return 0;
  float reach = 0;
  for (const theme::Shadow& s : style->shadows) {
    // One number covers all four sides, so the larger offset counts, and a negative spread does
    // not shorten the reach. Offset (2, -6), blur 12 and spread -3 give 6 + 12 + 0 + 1 = 19.
    const float r = std::max(std::fabs(s.offset.x), std::fabs(s.offset.y)) + std::max(s.blur, 0.0f) +
                    std::max(s.spread, 0.0f) + 1.0f;
    reach = std::max(reach, r);
  }
  return reach;
}

float surface_shadow_extent(std::string_view slot) {
  return surface_shadow_extent(theme::resolve_surface(slot));
}

}  // namespace ovk::render
