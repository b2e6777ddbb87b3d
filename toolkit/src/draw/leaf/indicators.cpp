// Progress bars, dividers, spinners and application-drawn custom paint.
#include <algorithm>
#include <cmath>

#include "draw/leaf/painters.hpp"
#include "egl_context.hpp"
#include "ovk/gl_context.hpp"

namespace ovk::draw::layout {

void paint_progress_bar(const element::ProgressBar& p, render::Canvas& canvas, Rect r) {
  const theme::CorePalette pal = theme::palette();
  const float th = render::responsive_px(canvas, 6);
  const float y = r.y + (r.height - th) / 2;
  canvas.fill_rounded_rect(Rect{r.x, y, r.width, th}, pal.divider, CornerRadii::all(th / 2));
  // The fraction is not clamped: above 1 the bar runs past its track.
  if (r.width * p.fraction > 0)
    canvas.fill_rounded_rect(Rect{r.x, y, r.width * p.fraction, th}, p.color, CornerRadii::all(th / 2));
}

void paint_divider(const element::Divider& d, render::Canvas& canvas, Rect r) {
  const float width = d.thickness ? d.thickness->resolve(canvas) : render::responsive_px(canvas, 1);
  const float y = r.y + r.height / 2;
  canvas.stroke_line(d.color, r.x, y, r.x + r.width, y, width);
}

void paint_spinner(const element::Spinner& s, render::Canvas& canvas, Rect r) {
  const float radius = (std::min(r.width, r.height) - s.stroke) / 2;
  if (!(radius > 0)) return;
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  constexpr float kStep = 10.0f * float(M_PI) / 180.0f;
  auto segment = [&](float a0, float a1, Color color) {
    canvas.stroke_line(color, cx + radius * std::cos(a0), cy + radius * std::sin(a0),
                       cx + radius * std::cos(a1), cy + radius * std::sin(a1), s.stroke);
  };
  const Color ring = theme::palette().accent.with_alpha(0.2f);
  for (int i = 0; i < 36; ++i) segment(float(i) * kStep, float(i + 1) * kStep, ring);
  const float start = (s.phase - std::floor(s.phase)) * 2.0f * float(M_PI);
  const float end = start + 1.8849558f;
  for (int i = 0; i < 11; ++i)
    segment(start + float(i) * kStep, std::min(start + float(i + 1) * kStep, end), s.color);
}

void paint_custom(const element::CustomPaint& p, render::Canvas& canvas, Rect r) {
  if (const auto* fn = std::get_if<CanvasPaintFn>(&p.paint)) {
    if (*fn) (*fn)(canvas, r);
    return;
  }
  // The GL form has nothing to draw with on the software canvas, so it is not called there; nor on a
  // GPU canvas that was given no context to hand over.
  const auto& fn = std::get<GlPaintFn>(p.paint);
  render::GlesCanvas* gles = canvas.gles();
  if (!fn || !gles || !gles->egl_context()) return;
  const std::uint32_t texture = fn(gles->egl_context()->gl_context(), r);
  if (texture != 0) gles->draw_texture(texture, r, p.opacity);
}

}  // namespace ovk::draw::layout
