/*
 * Draws a title bar with a close button, and a red notice strip shown when the active theme is a
 * fallback. Each call paints straight onto the canvas and keeps no state; the title bar returns
 * its button's rectangle.
 */
#include "title_bar.hpp"

#include <algorithm>

#include "ovk/theme/active.hpp"

namespace ovk {

Rect draw_title_bar(render::Canvas& canvas, std::string_view title, std::uint32_t width, float height,
                    float s) {
  // Written as a negation so that NaN is turned away along with zero and negative heights.
  if (!(height > 0)) return Rect{};
  const auto W = static_cast<float>(width);
  const Color white{1, 1, 1, 1};
  canvas.fill_rounded_rect(Rect{0, 0, W, height}, Color{0.15f, 0.15f, 0.18f, 1}, CornerRadii{});

  // Sizes are logical: the canvas multiplies them by its device scale.
  const float tw = canvas.measure_text(title, {}, 15);
  canvas.draw_text(title, white, {}, (W - tw) * 0.5f, (15 * s + height) * 0.5f - 2, 15);

  // With height 40 and `s` 1 the button is 32 square, 4 from the top and bottom and 8 from the
  // right edge.
  const float side = height - 8 * s;
  const float x0 = W - side - 8 * s;
  const float y0 = 4 * s;
  canvas.fill_rounded_rect(Rect{x0, y0, side, side}, Color{1, 1, 1, 0.1f}, CornerRadii::all(4 * s));
  const float cx = x0 + side * 0.5f, cy = y0 + side * 0.5f, d = side * 0.25f;
  canvas.stroke_line(white, cx - d, cy - d, cx + d, cy + d, 2 * s);
  canvas.stroke_line(white, cx + d, cy - d, cx - d, cy + d, 2 * s);

  // Centred half a unit above the bottom, a line of width 1 fills exactly the last unit.
  canvas.stroke_line(Color{1, 1, 1, 0.15f}, 0, height - 0.5f, W, height - 0.5f, 1);
  return Rect{x0, y0, side, side};
}

void draw_fallback_notice(render::Canvas& canvas, std::uint32_t width, float s, bool is_fallback) {
  if (!is_fallback) return;
  const auto W = static_cast<float>(width);
  canvas.fill_rounded_rect(Rect{0, 0, W, 24 * s}, Color{0.75f, 0.1f, 0.1f, 1}, CornerRadii{});
  const float tw = canvas.measure_text(kFallbackNotice, {}, 12);
  // Text wider than the strip would get a negative x; the minimum keeps its start visible.
  const float x = std::max(6 * s, (W - tw) * 0.5f);
  canvas.draw_text(kFallbackNotice, Color{1, 1, 1, 1}, {}, x, (24 * s + 12 * s) * 0.5f - 2, 12);
}

void draw_fallback_notice(render::Canvas& canvas, std::uint32_t width, float s) {
  draw_fallback_notice(canvas, width, s, theme::active::active_theme().is_fallback);
}

}  // namespace ovk
