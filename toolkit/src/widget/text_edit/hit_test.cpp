/*
 * Maps a point to a byte offset and computes where single-line text sits. Hit testing undoes what
 * the painters do: it picks the wrapped row under the point, or removes alignment and scroll from
 * x, and then walks the characters of that line. It needs the caret and the rectangle the text was
 * laid out in when painted, because the scroll depends on both.
 */
#include "widget/text_edit/hit_test.hpp"

#include <algorithm>
#include <cmath>

#include "ovk/render/saturate.hpp"
#include "text_shaping.hpp"
#include "widget/text_edit/wrapping.hpp"

namespace ovk::widget::text_edit {

std::size_t hit_line(render::Canvas& canvas, std::string_view text, std::size_t start, std::size_t end,
                     bool masked, float x, float font_px) {
  end = std::min(end, text.size());
  start = std::min(start, end);
  // Written as a negation so that a NaN x also yields the line's start.
  if (!(x > 0) || start == end) return start;
  const std::string_view piece = text.substr(start, end - start);
  const auto decoded = text_shaping::decode_utf8(piece);
  const float bullet = masked ? canvas.measure_text("\u2022", nullptr, font_px) : 0.0f;
  float sum = 0;
  for (std::size_t i = 0; i < decoded.chars.size(); ++i) {
    const std::size_t b = decoded.offsets[i], e = decoded.offsets[i + 1];
    const float w = masked ? bullet : canvas.measure_text(piece.substr(b, e - b), nullptr, font_px);
    // The middle of a character decides. With characters 8 wide, x = 11 gives the offset before
    // the second one (8 + 4 > 11) and x = 13 the offset after it.
    if (sum + w * 0.5f > x) return start + b;
    sum += w;
  }
  return end;
}

float scroll_offset(render::Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret,
                    bool masked, float font_px) {
  const std::size_t c = clamp_offset(text, caret);
  const float full = text_width(canvas, text, masked, font_px);
  const float pre = text_width(canvas, text.substr(0, c), masked, font_px);
  const float room = std::fmax(rect.width - kWrapInset, font_px);
  if (room >= full) return 0;
  const float half = room * 0.5f;
  if (half >= pre) return 0;
  // Near the end the text stops scrolling, with 4 to spare for the caret: room 100, full 300 and
  // pre 280 give 204. In between, the caret is centred: pre 150 gives 100.
  if (half >= std::fmax(full - pre, 0.0f)) return std::fmax(full - room + 4.0f, 0.0f);
  return pre - half;
}

float align_offset(render::Canvas& canvas, Rect rect, std::string_view text, bool masked, TextAlign align,
                   float font_px) {
  if (align == TextAlign::Start) return 0;
  const float w = text_width(canvas, text, masked, font_px);
  const float room = std::fmax(rect.width - kWrapInset, font_px);
  if (w >= room) return 0;
  return align == TextAlign::End ? room - w : (room - w) * 0.5f;
}

Rect text_room(Rect field, bool reveal_toggle) {
  if (reveal_toggle) field.width = std::fmax(field.width - kEyeRoom, 40.0f);
  return field;
}

float single_line_font_px(render::Canvas& canvas, const std::optional<Length>& size) {
  return size ? size->resolve_font(canvas) : render::responsive_font_px(canvas, 16);
}

std::size_t hit_test(render::Canvas& canvas, Rect rect, std::string_view text, bool multiline, bool masked,
                     Point point, std::uint64_t caret, TextAlign align, const std::optional<Length>& size) {
  if (text.empty()) return 0;
  if (multiline && !masked) {
    const auto lines = wrap_text(canvas, text, wrap_width(rect.width), kMultilineFontPx);
    const std::size_t first =
        first_visible(caret_line(lines, text.size(), caret), lines.size(), visible_rows(rect.height));
    // A point above the first row counts as on it.
    const float row_f = std::fmax((point.y - rect.y - kTopInset) / kRowPitch, 0.0f);
    const std::size_t row = render::saturate_cast<std::size_t>(row_f);
    // The row is limited before the addition so that a saturated value cannot overflow it; points
    // below the text go to the last line.
    const std::size_t index = std::min(first + std::min(row, lines.size()), lines.size() - 1);
    return hit_line(canvas, text, lines[index].start, lines[index].end, false, point.x - rect.x - kTextInset,
                    kMultilineFontPx);
  }
  const float px = single_line_font_px(canvas, size);
  // The inverse of the painter's origin, rect.x + inset + alignment - scroll.
  const float x = point.x - rect.x - kTextInset - align_offset(canvas, rect, text, masked, align, px) +
                  scroll_offset(canvas, rect, text, caret, masked, px);
  return hit_line(canvas, text, 0, text.size(), masked, x, px);
}

}  // namespace ovk::widget::text_edit
