// Horizontal and vertical sliders. Their tracks and fills come from theme surface slots when those
// resolve, else from the palette. Focus, hover and press do not change their look.
#include <algorithm>
#include <cmath>

#include "draw/leaf/painters.hpp"
#include "render/fill_paint.hpp"

namespace ovk::draw::layout {

namespace {

// A null or empty name means no slot was asked for, and callers then use their palette colour, as
// they do when the name does not resolve.
std::optional<theme::SurfaceStyle> slot(const char* name) {
  if (!name || !*name) return std::nullopt;
  return theme::resolve_surface(name);
}

// The colour a fill slot's thumb dot takes: its fill's solid colour or first stop.
void fill_with(render::Canvas& canvas, Rect r, const std::optional<theme::SurfaceStyle>& style,
               Color fallback, CornerRadii radii) {
  // The inset shadows follow the fill because they have to lie on top of it.
  if (style) {
    render::fill_paint(canvas, r, style->fill, radii);
    render::paint_inset_shadows(canvas, r, radii, *style, true);
  } else {
    canvas.fill_rounded_rect(r, fallback, radii);
  }
}

}  // namespace

void paint_slider(const element::Slider& s, render::Canvas& canvas, Rect r) {
  const theme::CorePalette pal = theme::palette();
  const float t = render::responsive_px(canvas, 24);
  const float th = render::responsive_px(canvas, 10);
  // Shortened by half a thumb at each end so the thumb stays inside r at both limits. With r 224
  // wide at x 0 and a thumb of 24, the track runs from 12 to 212, and a value of 0.25 puts the
  // thumb's centre at 62.
  const Rect track{r.x + t / 2, r.y + (r.height - th) / 2, r.width - t, th};
  const CornerRadii radii = CornerRadii::all(th / 2);
  // The value is used as given, so the thumb stays on the track as long as it lies in 0 to 1.
  const float fw = s.value * track.width;
  const auto fill_style = slot(s.fill_slot);
  // A track paint covers the whole track and takes the place of the filled part too, so the thumb
  // alone shows the value.
  if (s.track_paint) {
    render::fill_paint(canvas, track, *s.track_paint, radii);
  } else {
    if (const auto track_style = slot(s.track_slot)) {
      render::paint_surface(canvas, track, radii, *track_style);
    } else {
      canvas.fill_rounded_rect(track, pal.divider, radii);
    }
    if (fw > 0.5f) {
      const Rect part{track.x, track.y, fw, th};
      render::with_narrowed_clip(canvas, part,
                                 [&] { fill_with(canvas, part, fill_style, pal.accent, radii); });
    }
  }
  const float cx = track.x + fw, cy = r.y + r.height / 2;
  // The ring thumb has fixed sizes, whereas the plain thumb follows the responsive size t. Its dot
  // takes the fill slot's paint even when a track paint hid the fill.
  if (s.ring_thumb) {
    fill_circle(canvas, cx, cy, 10, pal.bg_page);
    const Rect dot{cx - 6, cy - 6, 12, 12};
    if (fill_style) {
      render::fill_paint(canvas, dot, fill_style->fill, 6);
    } else {
      canvas.fill_rounded_rect(dot, pal.accent, CornerRadii::all(6));
    }
  } else {
    fill_circle(canvas, cx, cy, t / 2, pal.bg_page);
    canvas.stroke_rounded_rect(Rect{cx - t / 2, cy - t / 2, t, t}, pal.text_primary, CornerRadii::all(t / 2),
                               2);
  }
}

void paint_vertical_slider(const element::VerticalSlider& s, render::Canvas& canvas, Rect r) {
  const theme::CorePalette pal = theme::palette();
  const CornerRadii radii = CornerRadii::all(std::min(r.width, r.height) / 2);
  const auto track_style = slot(s.track_slot);
  const auto fill_style = slot(s.fill_slot);
  if (track_style) {
    // Shadows go down first. The track's own fill waits until the end, where it is painted just
    // above the filled part.
    render::paint_drop_shadows(canvas, r, radii, *track_style);
  } else {
    canvas.fill_rounded_rect(r, pal.surface_alt, radii);
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  const float fh = std::clamp(s.value * r.height, 0.0f, std::max(r.height, 0.0f));
  if (fh > 0.5f) {
    // Paints the full bar and lets the clip reveal its lower fh units, so the rounded corners
    // belong to the bar's outline and not to the moving edge.
    render::with_narrowed_clip(canvas, Rect{r.x, r.y + r.height - fh, r.width, fh},
                               [&] { fill_with(canvas, r, fill_style, pal.accent, radii); });
  }
  // Rounded down so the track part never reaches over the fill: a height of 100 with fh at 40.4
  // leaves 59.6, which becomes 59.
  const float top = std::floor(r.height - fh);
  if (top > 0.5f && track_style) {
    render::with_narrowed_clip(canvas, Rect{r.x, r.y, r.width, top}, [&] {
      render::fill_paint(canvas, r, track_style->fill, radii);
      render::paint_inset_shadows(canvas, r, radii, *track_style, false);
    });
  }
}

}  // namespace ovk::draw::layout
