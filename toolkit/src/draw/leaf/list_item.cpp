// List rows: background, focus ring, leading icon, title and subtitle, trailing icon and trailing text.
#include <algorithm>

#include "draw/leaf/painters.hpp"
#include "widget/text.hpp"

namespace ovk::draw::layout {

void paint_list_item(const element::ListItem& li, render::Canvas& canvas, Rect r, LeafState st) {
  const theme::CorePalette pal = theme::palette();
  const CornerRadii radius = CornerRadii::all(12);
  // Selection outranks press and hover, and inverts the row: the text colour becomes the
  // background, and both text colours below switch to the page colour.
  if (li.selected) {
    canvas.fill_rounded_rect(r, pal.text_primary, radius);
  } else if (st.pressed) {
    canvas.fill_rounded_rect(r, pal.text_primary.with_alpha(0.12f), radius);
  } else if (st.hovered) {
    canvas.fill_rounded_rect(r, pal.text_primary.with_alpha(0.06f), radius);
  }
  const Color title_color = li.selected ? pal.bg_page : pal.text_primary;
  const Color secondary = li.selected ? pal.bg_page : pal.text_secondary;
  if (st.focused) canvas.stroke_rounded_rect(r, pal.accent, radius, 2);

  const float f = li.font_size ? li.font_size->resolve_font(canvas) : render::responsive_font_px(canvas, 16);
  const float p = li.padding ? li.padding->resolve(canvas) : render::responsive_px(canvas, 16);
  const float g = render::responsive_px(canvas, 12);
  const float f13 = render::responsive_font_px(canvas, 13);
  // With a subtitle, the two lines hang at fixed fractions of the height: for a row 68 high with
  // fonts of 16 and 13, the baselines fall at 28.6 and about 46.1.
  const float title_baseline = li.subtitle ? r.y + 0.35f * r.height + 0.3f * f : centred_baseline(r, f);
  const float subtitle_baseline = r.y + 0.62f * r.height + 0.3f * f13;

  float text_x = r.x + p;
  // Both the optional and the image inside it must be set, otherwise the text starts at the
  // padding.
  if (li.leading_icon && *li.leading_icon) {
    const float s = render::responsive_px(canvas, 24);
    canvas.draw_image(*li.leading_icon, Rect{r.x + p, r.y + (r.height - s) / 2, s, s}, 1);
    text_x = r.x + p + s + g;
  }
  // The right edge left for text. It moves inwards past the trailing icon and then the trailing
  // text, so their order here decides their order on screen.
  float right = r.x + r.width - p;
  std::optional<Rect> trailing_icon_box;
  // The space is reserved as soon as the optional is set, even if the image in it is null; the
  // drawing step checks the image.
  if (li.trailing_icon) {
    const float t = render::responsive_px(canvas, 21);
    trailing_icon_box = Rect{right - t, r.y + (r.height - t) / 2, t, t};
    right -= t + g;
  }
  const float f14 = render::responsive_font_px(canvas, 14);
  float trailing_x = 0;
  if (li.trailing) {
    trailing_x = right - canvas.measure_text(*li.trailing, nullptr, f14);
    right = trailing_x - g;
  }
  // Trailing text keeps its full width, and the title and subtitle give way. A row 300 wide at
  // scale 1, with padding 16, a trailing icon and trailing text 40 wide, leaves 199 - 16 = 183.
  // The floor of 0 covers rows too narrow for their trailing parts.
  const float room = std::max(right - text_x, 0.0f);
  canvas.draw_text(widget::text::ellipsize(canvas, li.title, f, room), title_color, nullptr, text_x,
                   title_baseline, f);
  if (li.subtitle)
    canvas.draw_text(widget::text::ellipsize(canvas, *li.subtitle, f13, room), secondary, nullptr, text_x,
                     subtitle_baseline, f13);
  if (trailing_icon_box && *li.trailing_icon) {
    canvas.draw_image(*li.trailing_icon, *trailing_icon_box, 1);
  }
  if (li.trailing)
    canvas.draw_text(*li.trailing, secondary, nullptr, trailing_x, centred_baseline(r, f14), f14);
}

}  // namespace ovk::draw::layout
