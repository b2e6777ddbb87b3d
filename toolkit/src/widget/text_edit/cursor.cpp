/*
 * Moves the caret of a multi-line field by a row or to a row's edge. The text is wrapped afresh on
 * every call, at the width and font size the painter uses, so the offsets agree with the rows on
 * screen. Nothing is kept between calls, not even the column a run of vertical moves began in.
 */
#include "widget/text_edit/cursor.hpp"

#include "widget/text_edit/hit_test.hpp"
#include "widget/text_edit/wrapping.hpp"

namespace ovk::widget::text_edit {

namespace {

struct CaretPlace {
  std::vector<FieldLine> lines;
  std::size_t line = 0;
  std::size_t c = 0;
};

CaretPlace place(render::Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret) {
  CaretPlace p;
  p.lines = wrap_text(canvas, text, wrap_width(rect.width), kMultilineFontPx);
  p.c = clamp_offset(text, caret);
  // An offset at a soft wrap ends one row and starts the next; it counts to the upper one here.
  p.line = caret_line(p.lines, text.size(), p.c);
  return p;
}

std::size_t move_to(render::Canvas& canvas, std::string_view text, const CaretPlace& p, std::size_t target) {
  const FieldLine& from = p.lines[p.line];
  // Keeps the unsigned subtraction below from wrapping if the caret lay before the line.
  const std::size_t c = std::max(p.c, from.start);
  const float x = canvas.measure_text(text.substr(from.start, c - from.start), nullptr, kMultilineFontPx);
  const FieldLine& to = p.lines[target];
  return hit_line(canvas, text, to.start, to.end, false, x, kMultilineFontPx);
}

}  // namespace

std::optional<std::size_t> cursor_up(render::Canvas& canvas, Rect rect, std::string_view text,
                                     std::uint64_t caret) {
  const CaretPlace p = place(canvas, rect, text, caret);
  if (p.line == 0) return std::nullopt;
  return move_to(canvas, text, p, p.line - 1);
}

std::optional<std::size_t> cursor_down(render::Canvas& canvas, Rect rect, std::string_view text,
                                       std::uint64_t caret) {
  const CaretPlace p = place(canvas, rect, text, caret);
  // Written as an addition because the size is unsigned.
  if (p.line + 1 >= p.lines.size()) return std::nullopt;
  return move_to(canvas, text, p, p.line + 1);
}

std::size_t line_start(render::Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret) {
  const CaretPlace p = place(canvas, rect, text, caret);
  return p.lines[p.line].start;
}

std::size_t line_end(render::Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret) {
  const CaretPlace p = place(canvas, rect, text, caret);
  return p.lines[p.line].end;
}

}  // namespace ovk::widget::text_edit
