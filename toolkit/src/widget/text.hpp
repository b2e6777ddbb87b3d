#pragma once
// Text elements: one string in one style, on one line or word-wrapped, optionally shortened with "...",
// aligned in its rectangle. Also the shortening rule that labels, titles and subtitles use.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::widget::text {

// Line spacing comes from the canvas primary font at font size `px` (logical), in canvas pixels.
struct LineMetrics {
  float line_height = 0;
  float ascent = 0;
};
[[nodiscard]] LineMetrics line_metrics(render::Canvas& canvas, float px);

// The element's font, resolved through the canvas; empty without a font description.
[[nodiscard]] FontRef resolve_font(render::Canvas& canvas, const std::optional<FontSpec>& decl);

// True for the characters the wrapping treats as white space (Unicode White_Space).
[[nodiscard]] bool is_white_space(char32_t c);

// The strings a text leaf draws and where: each line's pen position and baseline in canvas pixels.
struct PlacedLine {
  std::string text;
  float x = 0;
  float baseline = 0;
};
struct PlacedText {
  float px = 0;  // font size, logical
  FontRef font;
  std::vector<PlacedLine> lines;
};
// Where the placed lines put ink, in canvas pixels; none when they draw nothing.
[[nodiscard]] std::optional<Rect> ink_of(render::Canvas& canvas, const PlacedText& placed);

[[nodiscard]] Element::Size measure(const element::Text& t, render::Canvas& canvas, float available_width);
// What paint draws in `rect`: wrapped, limited and shortened lines at their aligned positions.
[[nodiscard]] PlacedText place(const element::Text& t, render::Canvas& canvas, Rect rect);
void paint(const element::Text& t, render::Canvas& canvas, Rect rect);

// Word-wrapped lines (at least one); words are never broken.
[[nodiscard]] std::vector<std::string> wrap_lines(render::Canvas& canvas, std::string_view text,
                                                  const FontRef& font, float px, float max_width);
// The text shortened to `max_width` with a trailing "...", measured without a font.
[[nodiscard]] std::string ellipsize(render::Canvas& canvas, std::string_view text, float px, float max_width);

// The text's prefix that fits `room` by glyph advances of `font` (else the primary font) at the canvas's
// pixel size, followed by "..."; used by the single-line Text ellipsis.
[[nodiscard]] std::string fit_with_ellipsis(render::Canvas& canvas, std::string_view text,
                                            const FontRef& font, float px, float width);

}  // namespace ovk::widget::text
