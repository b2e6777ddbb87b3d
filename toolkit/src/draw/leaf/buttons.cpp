// Label and icon buttons, and the window-control buttons with their glyphs.
#include <algorithm>
#include <cmath>

#include "draw/leaf/painters.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/assets.hpp"
#include "widget/text.hpp"

namespace ovk::draw::layout {

namespace {

// Scales the three colour channels and keeps alpha, so a red of 0.8 becomes 0.44 at the same
// opacity.
Color dark_accent(Color accent) {
  return Color{accent.r * 0.55f, accent.g * 0.55f, accent.b * 0.55f, accent.a};
}

// The window-control colours, from the mode's window controls when it declares them.
struct ControlColors {
  // control_colors fills these by position, so a change of order here must be repeated in both of
  // its brace lists.
  Color icon, hover, press, focus_ring, close_hover, close_icon;
};

ControlColors control_colors(const theme::CorePalette& pal) {
  const theme::ActiveTheme active = theme::active::active_theme();
  const auto& wc = active.mode_theme().window_controls;
  // The choice is all or nothing: one declared set supplies all six colours, and they are never
  // mixed with the palette's.
  if (wc) return {wc->icon, wc->hover_bg, wc->pressed_bg, wc->focus_ring, wc->close_hover_bg, wc->close_icon};
  // Without a declared set, the close button still gets its own red hover fill and a white glyph.
  return {pal.icon, pal.surface_alt, pal.divider, pal.accent, Color{0.92f, 0.18f, 0.18f, 0.9f}, kWhite};
}

// The state disc is centred on the icon but reaches 8 units past half its shorter side, so it
// spills outside the rectangle: a 48 by 48 icon gets a disc of radius 32. Pressed is tested first
// and hides the hover tint.
void paint_icon_content(const ButtonIcon& icon, render::Canvas& canvas, Rect r, LeafState st,
                        const theme::CorePalette& pal) {
  const float radius = std::min(r.width, r.height) / 2 + 8;
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  if (st.pressed) {
    fill_circle(canvas, cx, cy, radius, pal.text_primary.with_alpha(0.18f));
  } else if (st.hovered) {
    fill_circle(canvas, cx, cy, radius, pal.text_primary.with_alpha(0.10f));
  }
  // The box is as wide as twice its corner radius, which makes the ring a circle 4 units outside
  // the disc: radius 32 gives a 72-unit square with corners of 36.
  if (st.focused)
    canvas.stroke_rounded_rect(Rect{cx - radius - 4, cy - radius - 4, 2 * radius + 8, 2 * radius + 8},
                               pal.accent, CornerRadii::all(radius + 4), 3);
  // Drawn last so that the disc lies behind the image.
  if (icon.image) canvas.draw_image(icon.image, r, 1);
}

}  // namespace

void paint_button(const element::Button& b, render::Canvas& canvas, Rect r, LeafState st) {
  const theme::CorePalette pal = theme::palette();
  // Icon content leaves before the style and the press message are looked at, so neither changes
  // how it is painted.
  if (const auto* icon = std::get_if<ButtonIcon>(&b.content)) {
    paint_icon_content(*icon, canvas, r, st, pal);
    return;
  }
  const auto& label = std::get<ButtonLabel>(b.content);
  // A button counts as enabled when it carries a press message; there is no separate flag.
  const bool enabled = b.press.has_value();
  const float s = b.font_size ? b.font_size->resolve_font(canvas) : render::responsive_font_px(canvas, 16);
  // Leaves 24 scaled units free on each side, so at a scale of 1 a button 200 wide has 152 for its
  // label. The shortened string is the one measured below, which keeps it centred.
  const std::string shown =
      widget::text::ellipsize(canvas, label.text, s, r.width - 2 * render::responsive_px(canvas, 24));
  const CornerRadii pill = CornerRadii::all(100);
  // The ring for styles without a background. The two filled styles replace it with one 5 units
  // out and raise its radius by the same 5, keeping it parallel to their edge.
  Rect ring{r.x - 2, r.y - 2, r.width + 4, r.height + 4};
  float ring_radius = 100;
  switch (b.style) {
    case ButtonStyle::Primary:
      canvas.fill_rounded_rect(r, enabled ? pal.accent : pal.divider, pill);
      if (enabled) canvas.stroke_rounded_rect(r, dark_accent(pal.accent), pill, 1);
      ring = r.inflated(5);
      ring_radius = 105;
      break;
    case ButtonStyle::Secondary:
      canvas.fill_rounded_rect(r, pal.surface_alt, pill);
      canvas.stroke_rounded_rect(r, enabled ? pal.text_primary : pal.divider, pill, 2);
      ring = r.inflated(5);
      ring_radius = 105;
      break;
    default:
      break;
  }
  // Comes after the switch, since the style has to settle the ring's shape first.
  if (st.focused) canvas.stroke_rounded_rect(ring, pal.accent, CornerRadii::all(ring_radius), 3);
  const float tw = canvas.measure_text(shown, nullptr, s);
  canvas.draw_text(shown, enabled ? pal.text_primary : pal.text_secondary, nullptr, r.x + (r.width - tw) / 2,
                   centred_baseline(r, s), s);
}

void paint_icon_button(const element::IconButton& b, render::Canvas& canvas, Rect r, LeafState st) {
  const theme::CorePalette pal = theme::palette();
  const ControlColors cc = control_colors(pal);
  const bool enabled = b.press.has_value();
  const bool close = b.control == WindowControl::Close;
  std::optional<Color> bg;
  // Pressed outranks hovered, so a held close button shows the common press colour instead of its
  // red.
  if (enabled && st.pressed) {
    bg = cc.press;
  } else if (enabled && st.hovered) {
    bg = close ? cc.close_hover : cc.hover;
  }
  // A theme may give a fully transparent colour, and then no fill is issued.
  if (bg && bg->a > 0) canvas.fill_rounded_rect(r, *bg, CornerRadii::all(10));
  if (st.focused) canvas.stroke_rounded_rect(r.inflated(3), cc.focus_ring, CornerRadii::all(13), 2);
  Color glyph = cc.icon;
  if (!enabled) {
    // Multiplies the alpha the colour already has, so 0.8 becomes 0.28 instead of a flat 0.35.
    glyph = cc.icon.with_alpha(cc.icon.a * 0.35f);
  } else if (st.hovered && close) {
    glyph = cc.close_icon;
  }
  paint_control_glyph(canvas, b.control, r, glyph);
}

void paint_control_glyph(render::Canvas& canvas, WindowControl control, Rect r, Color color) {
  const float side = std::min(r.width, r.height);
  // Asks for 44% of the shorter side, with 8 as the floor: a side of 36 gives 15.84, rounded to
  // 16, while 12 gives 5 and is raised to 8. The inner max stops a negative side from reaching the
  // unsigned conversion, which would be undefined.
  const auto size = std::max<std::uint32_t>(8, std::uint32_t(std::max(0.0f, std::round(side * 0.44f))));
  const char* name = "window/close";
  switch (control) {
    case WindowControl::Minimize:
      name = "window/minimize";
      break;
    case WindowControl::Maximize:
      name = "window/maximize";
      break;
    case WindowControl::Restore:
      name = "window/restore";
      break;
    case WindowControl::Close:
      break;
  }
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  // A null icon or one with a zero dimension falls through to the stroked glyphs below.
  if (const ImageRef icon = theme::assets::catalogue_icon(name, size); icon && icon->width && icon->height) {
    const auto tinted = theme::assets::tint_mask(icon->rgba, color);
    const float iw = float(icon->width), ih = float(icon->height);
    // The mask keeps its own size instead of being stretched to r, and its corner is rounded to
    // whole coordinates.
    canvas.draw_image(tinted, icon->width, icon->height,
                      Rect{std::round(cx - iw / 2), std::round(cy - ih / 2), iw, ih}, 1);
    return;
  }
  // Half the glyph's extent, so the strokes span the same 44% of the side that was asked of the
  // catalogue.
  const float s = side * 0.22f;
  switch (control) {
    case WindowControl::Minimize:
      canvas.stroke_line(color, cx - s, cy + 0.65f * s, cx + s, cy + 0.65f * s, 2);
      break;
    case WindowControl::Maximize:
      canvas.stroke_rounded_rect(Rect{cx - s, cy - s, 2 * s, 2 * s}, color, CornerRadii::all(2), 2);
      break;
    case WindowControl::Restore:
      // Two squares of side 1.55s, the first shifted right and the second down by 0.55s, so
      // together they cover -s to 1.1s on both axes.
      canvas.stroke_rounded_rect(Rect{cx - 0.45f * s, cy - s, 1.55f * s, 1.55f * s}, color,
                                 CornerRadii::all(2), 2);
      canvas.stroke_rounded_rect(Rect{cx - s, cy - 0.45f * s, 1.55f * s, 1.55f * s}, color,
                                 CornerRadii::all(2), 2);
      break;
    case WindowControl::Close:
      canvas.stroke_line(color, cx - s, cy - s, cx + s, cy + s, 2);
      canvas.stroke_line(color, cx + s, cy - s, cx - s, cy + s, 2);
      break;
  }
}

}  // namespace ovk::draw::layout
