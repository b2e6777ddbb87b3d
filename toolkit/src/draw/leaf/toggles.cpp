// Checkboxes, radio buttons and switches. They have no disabled look and ignore hover and press.
#include <algorithm>

#include "draw/leaf/painters.hpp"

namespace ovk::draw::layout {

namespace {

// The text is drawn at full length from x, with no shortening to the width of r. Callers leave
// room for their own mark by choosing x.
void label_at(render::Canvas& canvas, const std::optional<std::string>& label, float x, Rect r, Color color) {
  if (!label) return;
  const float f = render::responsive_font_px(canvas, 16);
  canvas.draw_text(*label, color, nullptr, x, centred_baseline(r, f), f);
}

}  // namespace

void paint_checkbox(const element::Checkbox& c, render::Canvas& canvas, Rect r, bool focused) {
  const theme::CorePalette pal = theme::palette();
  const float b = render::responsive_px(canvas, 24);
  // The box sits at the left edge and is centred vertically, so extra width in r goes to the
  // label.
  const Rect box{r.x, r.y + (r.height - b) / 2, b, b};
  if (c.checked) {
    canvas.fill_rounded_rect(box, pal.accent, CornerRadii::all(4));
    // The tick is two strokes meeting at (mx, my). For a box of 24, d is 7.2, and relative to the
    // centre it runs from (-7.2, 0) through (-2.16, 5.04) to (7.2, -3.6).
    const float d = 0.3f * b, cx = box.x + b / 2, cy = box.y + b / 2;
    const float mx = cx - 0.3f * d, my = cy + 0.7f * d;
    canvas.stroke_line(pal.bg_page, cx - d, cy, mx, my, 2.5f);
    canvas.stroke_line(pal.bg_page, mx, my, cx + d, cy - 0.5f * d, 2.5f);
  } else {
    canvas.stroke_rounded_rect(box, pal.divider, CornerRadii::all(4), 2);
  }
  // Inflating by 5 and raising the corner radius from 4 to 9 keeps the ring parallel to the box.
  if (focused) canvas.stroke_rounded_rect(box.inflated(5), pal.accent, CornerRadii::all(9), 3);
  label_at(canvas, c.label, r.x + b + render::responsive_px(canvas, 12), r, pal.text_primary);
}

void paint_radio(const element::Radio& c, render::Canvas& canvas, Rect r, bool focused) {
  const theme::CorePalette pal = theme::palette();
  const float d = render::responsive_px(canvas, 24);
  const Rect dot{r.x, r.y + (r.height - d) / 2, d, d};
  if (c.selected) {
    canvas.fill_rounded_rect(dot, pal.accent, CornerRadii::all(d / 2));
    // The inner dot is half the outer diameter, 12 against 24, and must follow the accent disc to
    // be seen.
    fill_circle(canvas, dot.x + d / 2, dot.y + d / 2, render::responsive_px(canvas, 12) / 2, pal.bg_page);
  } else {
    canvas.stroke_rounded_rect(dot, pal.divider, CornerRadii::all(d / 2), 2);
  }
  if (focused) canvas.stroke_rounded_rect(dot.inflated(5), pal.accent, CornerRadii::all(d / 2 + 5), 3);
  label_at(canvas, c.label, r.x + d + render::responsive_px(canvas, 12), r, pal.text_primary);
}

void paint_switch(const element::Switch& s, render::Canvas& canvas, Rect r, bool focused) {
  const theme::CorePalette pal = theme::palette();
  // Shrinks the whole switch in a low rectangle but never enlarges it. At a responsive scale of 1,
  // a height of 24 gives 0.5, so the track is 26 by 15 and the knob 12.
  const float scale = std::min(r.height / render::responsive_px(canvas, 48), 1.0f);
  const float tw = render::responsive_px(canvas, 52) * scale;
  const float th = render::responsive_px(canvas, 30) * scale;
  const float k = render::responsive_px(canvas, 24) * scale;
  // Centred when there is no label; with one, the label takes the left edge and the track moves to
  // the right edge.
  float tx = r.x + (r.width - tw) / 2;
  if (s.label) {
    label_at(canvas, s.label, r.x, r, pal.text_primary);
    tx = r.x + r.width - tw;
  }
  const float ty = r.y + (r.height - th) / 2;
  const Rect track{tx, ty, tw, th};
  canvas.fill_rounded_rect(track, s.on ? pal.accent : pal.divider, CornerRadii::all(th / 2));
  // The gap above the knob is reused at the track's ends. Unscaled it is 3, so the knob's centre
  // lies 15 from the left when off and 37 when on.
  const float inset = (th - k) / 2;
  const float kx = s.on ? tx + tw - inset - k / 2 : tx + inset + k / 2;
  const float ky = ty + th / 2;
  fill_circle(canvas, kx, ky, k / 2, pal.bg_page);
  canvas.stroke_rounded_rect(Rect{kx - k / 2, ky - k / 2, k, k}, pal.text_primary, CornerRadii::all(k / 2),
                             1);
  // The ring goes round the track, so it does not move when the switch is flipped.
  if (focused) canvas.stroke_rounded_rect(track.inflated(5), pal.accent, CornerRadii::all(th / 2 + 5), 3);
}

}  // namespace ovk::draw::layout
