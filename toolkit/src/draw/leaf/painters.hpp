#pragma once
// The painters the leaf dispatch hands each kind to. They read the active theme's colours on every call.
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/palette.hpp"

namespace ovk::draw::layout {

// Pointer and press looks a painter is given.
struct LeafState {
  bool focused = false;
  bool hovered = false;
  bool pressed = false;
};

void paint_button(const element::Button& b, render::Canvas& canvas, Rect r, LeafState st);
void paint_icon_button(const element::IconButton& b, render::Canvas& canvas, Rect r, LeafState st);
// The glyph of a window control centred in `r`: the theme's catalogue icon, else a vector glyph.
void paint_control_glyph(render::Canvas& canvas, WindowControl control, Rect r, Color color);

void paint_checkbox(const element::Checkbox& c, render::Canvas& canvas, Rect r, bool focused);
void paint_radio(const element::Radio& c, render::Canvas& canvas, Rect r, bool focused);
void paint_switch(const element::Switch& s, render::Canvas& canvas, Rect r, bool focused);
void paint_list_item(const element::ListItem& li, render::Canvas& canvas, Rect r, LeafState st);

void paint_slider(const element::Slider& s, render::Canvas& canvas, Rect r);
void paint_vertical_slider(const element::VerticalSlider& s, render::Canvas& canvas, Rect r);
void paint_divider(const element::Divider& d, render::Canvas& canvas, Rect r);
void paint_progress_bar(const element::ProgressBar& p, render::Canvas& canvas, Rect r);
void paint_spinner(const element::Spinner& s, render::Canvas& canvas, Rect r);
void paint_custom(const element::CustomPaint& p, render::Canvas& canvas, Rect r);

// The baseline that centres text of size `s` in a rectangle.
[[nodiscard]] inline float centred_baseline(Rect r, float s) {
  return r.y + (r.height + s) / 2 - 2;
}
// A circle as a rounded rectangle.
inline void fill_circle(render::Canvas& canvas, float cx, float cy, float radius, Color color) {
  canvas.fill_rounded_rect(Rect{cx - radius, cy - radius, 2 * radius, 2 * radius}, color,
                           CornerRadii::all(radius));
}

}  // namespace ovk::draw::layout
