// Fills and strokes of the software canvas.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "ovk/render/software_canvas.hpp"

namespace ovk::render {
namespace {

// The rasteriser's fixed-point coordinates overflow past about ±8 million pixels; shapes are cut to
// this band first, far outside any canvas, so what lands on the canvas is unchanged.
constexpr float kGuard = 4'194'304.0f;

// Channels in the order cairo is given them, so r here holds a Color's blue and b its red;
// to_raster makes that exchange.
struct RasterColor {
  double r, g, b, a;
};

bool in_unit(float v) {
  return v >= 0.0f && v <= 1.0f;
}  // false for NaN

// Straight colour to what the rasteriser is given: red and blue exchanged (see make_surface); any
// component outside 0..1 after the opacity gives opaque black.
RasterColor to_raster(Color c, float opacity) {
  // Opacity is applied before the range check, so only the product counts: alpha 2 at opacity 0.5
  // passes as 1, while alpha 0.5 at opacity 3 becomes 1.5 and gives black.
  c.a *= opacity;
  if (!in_unit(c.r) || !in_unit(c.g) || !in_unit(c.b) || !in_unit(c.a)) return {0, 0, 0, 1};
  return {c.b, c.g, c.r, c.a};
}

void set_source(cairo_t* cr, RasterColor c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Traces the outline clockwise from the top edge. Each radius is limited to half the shorter side
// so that neighbouring corners cannot overlap: a 100 by 20 rectangle with radius 50 gets 10. NaN
// becomes 0 before the clamp, which would otherwise let it through.
void rounded_path(cairo_t* cr, float l, float t, float r, float b, CornerRadii radii) {
  constexpr float k = 0.5523f;
  const float half = std::max(0.0f, std::min(r - l, b - t) * 0.5f);
  auto clampr = [half](float v) { return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, half); };
  const float tl = clampr(radii.top_left), tr = clampr(radii.top_right), br = clampr(radii.bottom_right),
              bl = clampr(radii.bottom_left);
  cairo_new_path(cr);
  cairo_move_to(cr, l + tl, t);
  cairo_line_to(cr, r - tr, t);
  // The control points lie k of the radius from each end of the arc towards the corner. With
  // radius 0 the lines already meet there and no curve is needed.
  if (tr > 0) cairo_curve_to(cr, r - tr + tr * k, t, r, t + tr - tr * k, r, t + tr);
  cairo_line_to(cr, r, b - br);
  if (br > 0) cairo_curve_to(cr, r, b - br + br * k, r - br + br * k, b, r - br, b);
  cairo_line_to(cr, l + bl, b);
  if (bl > 0) cairo_curve_to(cr, l + bl - bl * k, b, l, b - bl + bl * k, l, b - bl);
  cairo_line_to(cr, l, t + tl);
  if (tl > 0) cairo_curve_to(cr, l, t + tl - tl * k, l + tl - tl * k, t, l + tl, t);
  cairo_close_path(cr);
}

void stroke_settings(cairo_t* cr, float line_width) {
  cairo_set_line_width(cr, line_width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  // A right-angled join has a miter ratio of about 1.41, well under the limit of 4, so square
  // corners stay sharp.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 4.0);
  cairo_set_dash(cr, nullptr, 0, 0);
}

// Cuts the segment to the guard band (Liang–Barsky); false when nothing of it is inside.
bool clip_segment(float& x0, float& y0, float& x1, float& y1) {
  float t0 = 0, t1 = 1;
  const float dx = x1 - x0, dy = y1 - y0;
  // A point at parameter t is inside the edge when p * t <= q. Negative p means the segment is
  // entering and raises t0, positive p means it is leaving and lowers t1. From x = -8388608 to
  // 8388608, the two x edges give t0 = 0.25 and t1 = 0.75, which puts the ends on the band.
  auto edge = [&](float p, float q) {
    if (p == 0) return q >= 0;
    float t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!edge(-dx, x0 + kGuard) || !edge(dx, kGuard - x0) || !edge(-dy, y0 + kGuard) || !edge(dy, kGuard - y0))
    return false;
  // Both new ends are measured from the old start, so it is saved before x0 and y0 are
  // overwritten.
  const float ox = x0, oy = y0;
  x0 = ox + t0 * dx, y0 = oy + t0 * dy;
  x1 = ox + t1 * dx, y1 = oy + t1 * dy;
  return true;
}

}  // namespace

void SoftwareCanvas::fill(Color color) {
  ContextPtr cr = begin_draw();
  if (!cr) return;
  // The canvas opacity is left out here, unlike in the shape and line calls.
  set_source(cr.get(), to_raster(color, 1.0f));
  // Without a clip the colour replaces every pixel, translucent or not; through a clip it blends.
  cairo_set_operator(cr.get(), clip_mask_ ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr.get());
  end_draw(std::move(cr));
}

// Fills when line_width is empty and strokes otherwise.
void SoftwareCanvas::paint_shape(Rect rect, Color color, CornerRadii radii, std::optional<float> line_width) {
  float l = rect.x, t = rect.y, r = rect.x + rect.width, b = rect.y + rect.height;
  // The sums are tested too, so a finite position and size that overflow together draw nothing. A
  // negative size is dropped, a zero size goes on.
  if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b) || l > r || t > b)
    return;
  if (line_width && !(std::isfinite(*line_width) && *line_width > 0)) return;
  l = std::clamp(l, -kGuard, kGuard), r = std::clamp(r, -kGuard, kGuard);
  t = std::clamp(t, -kGuard, kGuard), b = std::clamp(b, -kGuard, kGuard);
  ContextPtr cr = begin_draw();
  if (!cr) return;
  set_source(cr.get(), to_raster(color, opacity_));
  if (line_width) {
    stroke_settings(cr.get(), *line_width);
    // The stroke is centred on this path, half its width falling on either side.
    rounded_path(cr.get(), l, t, r, b, radii);
    cairo_stroke(cr.get());
  } else {
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    // A NaN radius fails these tests and goes to rounded_path, which treats it as 0.
    if (radii.top_left <= 0 && radii.top_right <= 0 && radii.bottom_right <= 0 && radii.bottom_left <= 0) {
      cairo_rectangle(cr.get(), l, t, r - l, b - t);
    } else {
      rounded_path(cr.get(), l, t, r, b, radii);
    }
    cairo_fill(cr.get());
  }
  end_draw(std::move(cr));
}

void SoftwareCanvas::fill_rounded_rect(Rect rect, Color color, CornerRadii radii) {
  // Comparisons with NaN are false, so such a rectangle gets past this test and is dropped by
  // paint_shape.
  if (rect.x > float(width_) || rect.x + rect.width < 0 || rect.y > float(height_) ||
      rect.y + rect.height < 0)
    return;
  paint_shape(rect, color, radii, std::nullopt);
}

// Has no off-canvas test like the fill's, because a stroke reaches past its rectangle: one ending
// at x = -1 with width 4 still marks up to x = 1.
void SoftwareCanvas::stroke_rounded_rect(Rect rect, Color color, CornerRadii radii, float line_width) {
  paint_shape(rect, color, radii, line_width);
}

void SoftwareCanvas::stroke_line(Color color, float x0, float y0, float x1, float y1, float line_width) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (!(std::isfinite(line_width) && line_width > 0)) return;
  // Needs finite ends, hence the checks above. The cut moves the ends along the line and keeps its
  // slope.
  if (!clip_segment(x0, y0, x1, y1)) return;
  ContextPtr cr = begin_draw();
  if (!cr) return;
  set_source(cr.get(), to_raster(color, opacity_));
  stroke_settings(cr.get(), line_width);
  cairo_move_to(cr.get(), x0, y0);
  cairo_line_to(cr.get(), x1, y1);
  cairo_stroke(cr.get());
  end_draw(std::move(cr));
}

}  // namespace ovk::render
