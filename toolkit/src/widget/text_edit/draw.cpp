/*
 * Draws and measures a text field in one of two layouts. The entry point clamps caret and anchor
 * once and hands them to the multi-line or the single-line painter, which draws the selection, the
 * text and the caret in that order, clipped to the text area, so that the highlight lies beneath
 * the glyphs. No scroll position is stored: it is derived from the caret at each paint, and hit
 * testing derives it again with the same helpers, so a change of insets or row pitch has to reach
 * both.
 */
#include "widget/text_edit/draw.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ovk/theme/assets.hpp"
#include "ovk/theme/palette.hpp"
#include "render/fill_paint.hpp"
#include "widget/text_edit/hit_test.hpp"
#include "widget/text_edit/wrapping.hpp"

namespace ovk::widget::text_edit {

namespace {

constexpr float kSelectionRadius = 2;
// Least width of a selected piece in the multi-line layout, so that very narrow characters still
// show a highlight.
constexpr float kMinSelectionPiece = 4;
constexpr float kIconPx = 20;
// Strip at the right edge that the eye icon is centred in. The single-line text area ends where it
// begins: 10 + (width - 20 - 28) = width - 38.
constexpr float kEyeZone = 38;

void frame(render::Canvas& canvas, Rect rect, float radius, bool focused, const theme::CorePalette& pal) {
  canvas.fill_rounded_rect(rect, pal.surface_alt, CornerRadii::all(radius));
  canvas.stroke_rounded_rect(rect, focused ? pal.text_primary : pal.divider, CornerRadii::all(radius),
                             focused ? 2.0f : 1.5f);
}

// Runs `draw` clipped to the text area; nothing when the current clip misses the area entirely.
template <class F>
void in_text_area(render::Canvas& canvas, Rect area, F&& draw) {
  // Taken as a copy before the clip is replaced, so that the caller's clip can be put back
  // afterwards.
  const std::vector<Rect> saved = canvas.clip_rects();
  const std::vector<Rect> clip = render::clip_to(saved, area);
  if (clip.empty()) return;
  canvas.set_clip(clip);
  draw();
  // An empty saved list means there was no clip, which is restored by a reset and not by setting
  // an empty list.
  if (saved.empty()) {
    canvas.reset_clip();
  } else {
    canvas.set_clip(saved);
  }
}

// Caret and anchor must already be clamped to the text, because substr throws for a start past the
// end.
void paint_multiline(const element::TextEdit& e, render::Canvas& canvas, Rect r, bool focused,
                     std::size_t caret, std::size_t anchor, const theme::CorePalette& pal) {
  frame(canvas, r, 12, focused, pal);
  const std::string_view text = e.text;
  const std::size_t rows = visible_rows(r.height);
  const auto lines = wrap_text(canvas, text, wrap_width(r.width), kMultilineFontPx);
  const std::size_t line = caret_line(lines, text.size(), caret);
  // The first row follows from the caret's row, focused or not; hit_test repeats this to find the
  // row under a point.
  const std::size_t first = first_visible(line, lines.size(), rows);
  // The clip reaches 10 beyond the wrapped text on the left and right, which leaves room for the
  // caret after a full row.
  const Rect area{r.x + 10, r.y + 6, std::fmax(r.width - 20, 0.0f), std::fmax(r.height - 12, 0.0f)};
  const float px = kMultilineFontPx;
  auto width_of = [&](std::size_t from, std::size_t to) {
    return canvas.measure_text(text.substr(from, to > from ? to - from : 0), nullptr, px);
  };
  in_text_area(canvas, area, [&] {
    const float top = r.y + kTopInset, bottom = r.y + r.height - 12;
    if (focused && anchor != caret) {
      const std::size_t s = std::min(caret, anchor), en = std::max(caret, anchor);
      for (std::size_t k = 0; first + k < lines.size() && top + float(k) * kRowPitch <= bottom; ++k) {
        const FieldLine& l = lines[first + k];
        const std::size_t ps = std::max(l.start, s), pe = std::min(l.end, en);
        // Rows outside the selection get no piece, and neither do empty rows.
        if (ps >= pe) continue;
        canvas.fill_rounded_rect(Rect{r.x + kTextInset + width_of(l.start, ps), top + float(k) * kRowPitch,
                                      std::fmax(width_of(ps, pe), kMinSelectionPiece), kRowPitch},
                                 pal.accent.with_alpha(0.35f), CornerRadii::all(kSelectionRadius));
      }
    }
    if (text.empty()) {
      canvas.draw_text(e.placeholder, pal.text_secondary, nullptr, r.x + kTextInset, r.y + 28, px);
    } else {
      // A last row that is partly visible is drawn too and cut by the clip. At height 91.2 the
      // limit is 101.6, so baselines 28, 50.4, 72.8 and 95.2 are drawn and 117.6 is not.
      for (std::size_t k = 0;
           first + k < lines.size() && r.y + 28 + float(k) * kRowPitch <= r.y + r.height + 10.4f; ++k) {
        const FieldLine& l = lines[first + k];
        canvas.draw_text(text.substr(l.start, l.end - l.start), pal.text_primary, nullptr, r.x + kTextInset,
                         r.y + 28 + float(k) * kRowPitch, px);
      }
    }
    if (focused) {
      const FieldLine& l = lines[line];
      const float cx = r.x + kTextInset + width_of(l.start, std::max(caret, l.start));
      // A row's top is at 12 + k * 22.4; the caret, 20 high, starts 2 below it.
      const float cy = r.y + 14 + float(line >= first ? line - first : 0) * kRowPitch;
      canvas.fill_rounded_rect(Rect{cx, cy, 2, 20}, pal.text_primary, CornerRadii::all(0));
    }
  });
}

// Requires e.password_toggle to be set. Without a usable icon nothing is drawn, though the text
// still leaves room for it.
void paint_eye(const element::TextEdit& e, render::Canvas& canvas, Rect r, const theme::CorePalette& pal) {
  // The icon is the opposite of the current state: revealed text gets the "invisible" one.
  const char* name = e.password_toggle->revealed ? "actions/invisible" : "actions/visible";
  const ImageRef icon = theme::assets::catalogue_icon(name, std::uint32_t(kIconPx));
  if (!icon || icon->width == 0 || icon->height == 0) return;
  const auto tinted = theme::assets::tint_mask(icon->rgba, pal.text_secondary);
  const float zone = std::fmin(r.width, kEyeZone);
  // Rounded so that the bitmap starts on a whole coordinate. In a field 300 wide at x = 0, an icon
  // 20 wide lands at 262 + 9 = 271.
  const float ix = std::round(r.x + r.width - zone + (zone - float(icon->width)) * 0.5f);
  const float iy = std::round(r.y + (r.height - float(icon->height)) * 0.5f);
  canvas.draw_image(tinted, icon->width, icon->height, Rect{ix, iy, float(icon->width), float(icon->height)},
                    1);
}

void paint_single(const element::TextEdit& e, render::Canvas& canvas, Rect r, bool focused, std::size_t caret,
                  std::size_t anchor, const theme::CorePalette& pal) {
  if (!e.frameless) frame(canvas, r, 100, focused, pal);
  const std::string_view text = e.text;
  const bool hide = masked(e);
  const float px = single_line_font_px(canvas, e.size);
  const float eye = e.password_toggle ? kEyeRoom : 0.0f;
  // Differs from r in width alone, so the origin below can still be taken from r.x.
  const Rect room = text_room(r, e.password_toggle.has_value());
  const float scroll = scroll_offset(canvas, room, text, caret, hide, px);
  const float a = align_offset(canvas, room, text, hide, e.align, px);
  // At most one of alignment and scroll is non-zero: text narrower than the room does not scroll,
  // and text that fills it is not aligned.
  const float origin = r.x + kTextInset + a - scroll;
  const Rect area{r.x + 10, r.y, std::fmax(r.width - 20 - eye, 0.0f), r.height};
  in_text_area(canvas, area, [&] {
    if (focused && anchor != caret) {
      const std::size_t s = std::min(caret, anchor), en = std::max(caret, anchor);
      // Measured on the masked form when hidden, so the highlight matches the bullets drawn and
      // not the real glyphs.
      const float sx = origin + text_width(canvas, text.substr(0, s), hide, px);
      const float sw = text_width(canvas, text.substr(s, en - s), hide, px);
      canvas.fill_rounded_rect(Rect{sx, r.y + 6, sw, r.height - 12}, pal.accent.with_alpha(0.35f),
                               CornerRadii::all(kSelectionRadius));
    }
    // For a field 48 high with a 16 px font this gives (48 + 16) / 2 - 2 = 30 below the top.
    const float baseline = r.y + (r.height + px) * 0.5f - 2;
    if (text.empty()) {
      // The placeholder is measured and drawn in clear even in a masked field, and it never
      // scrolls.
      const float pa = align_offset(canvas, r, e.placeholder, false, e.align, px);
      canvas.draw_text(e.placeholder, pal.text_secondary, nullptr, r.x + kTextInset + pa, baseline, px);
    } else {
      canvas.draw_text(hide ? mask(text) : std::string(text), pal.text_primary, nullptr, origin, baseline,
                       px);
    }
    if (focused) {
      const float cx = origin + text_width(canvas, text.substr(0, caret), hide, px);
      canvas.fill_rounded_rect(Rect{cx, r.y + (r.height - (px + 4)) * 0.5f, 2, px + 4}, pal.text_primary,
                               CornerRadii::all(0));
    }
  });
  // Painted after the clip is restored, since the icon lies to the right of the text area.
  if (e.password_toggle) paint_eye(e, canvas, r, pal);
}

}  // namespace

bool masked(const element::TextEdit& e) {
  return e.password_toggle ? !e.password_toggle->revealed : e.password;
}

bool multiline_view(const element::TextEdit& e) {
  return e.multiline && !masked(e);
}

// The multi-line layout takes the whole available width and ignores e.width and e.height; 3 rows
// give 3 * 22.4 + 24 = 91.2. In the single-line layout a given width is capped by the available
// one, while the height is not capped.
Element::Size measure(const element::TextEdit& e, render::Canvas& canvas, float available_width) {
  if (multiline_view(e)) return {available_width, float(e.rows) * kRowPitch + kFrameAllowance};
  const float w = e.width ? std::fmin(available_width, e.width->resolve(canvas)) : available_width;
  const float h = e.height ? e.height->resolve(canvas) : render::responsive_px(canvas, 48);
  return {w, h};
}

void paint(const element::TextEdit& e, render::Canvas& canvas, Rect rect, bool focused, std::uint64_t caret,
           std::uint64_t anchor) {
  const theme::CorePalette pal = theme::palette();
  // Done before either painter runs: their substr calls need offsets inside the text, and one
  // inside a character would measure a broken sequence.
  const std::size_t c = clamp_offset(e.text, caret), a = clamp_offset(e.text, anchor);
  if (multiline_view(e)) {
    paint_multiline(e, canvas, rect, focused, c, a, pal);
  } else {
    paint_single(e, canvas, rect, focused, c, a, pal);
  }
}

}  // namespace ovk::widget::text_edit
