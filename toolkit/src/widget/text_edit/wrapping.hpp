#pragma once
// The geometry a text field's drawing, hit testing and caret movement share: the wrapped lines of the
// multi-line layout, the caret's line and the first visible row, and the widths of masked text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ovk/render/canvas.hpp"

namespace ovk::widget::text_edit {

inline constexpr float kTextInset = 20;
inline constexpr float kWrapInset = 40;
inline constexpr float kMinWrapWidth = 16;
inline constexpr float kRowPitch = 22.4f;
inline constexpr float kFrameAllowance = 24;
inline constexpr float kTopInset = 12;
inline constexpr float kBaselineOffset = 16;
inline constexpr float kMultilineFontPx = 16;
inline constexpr float kEyeRoom = 28;

// One wrapped line of a multi-line field: byte offsets, end exclusive, never holding its line feed.
struct FieldLine {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const FieldLine&) const = default;
};

// At least one line. Each character is measured alone; a line broken at a space or tab keeps it.
[[nodiscard]] std::vector<FieldLine> wrap_text(render::Canvas& canvas, std::string_view text, float max_width,
                                               float font_px);
// The multi-line wrap width of a field `field_width` wide.
[[nodiscard]] float wrap_width(float field_width);

// The line holding min(caret, length): the first with start ≤ c ≤ end, else the last.
[[nodiscard]] std::size_t caret_line(const std::vector<FieldLine>& lines, std::size_t text_len,
                                     std::uint64_t caret);
// Rows of a multi-line field `height` high (at least 1).
[[nodiscard]] std::size_t visible_rows(float height);
// The first visible line keeping `caret_line` in view.
[[nodiscard]] std::size_t first_visible(std::size_t caret_line, std::size_t line_count, std::size_t rows);

// The bullet string standing for `text` when masked: one U+2022 per character.
[[nodiscard]] std::string mask(std::string_view text);
// Width of `text` (or of its bullet string when `masked`) at `px`, without a font.
[[nodiscard]] float text_width(render::Canvas& canvas, std::string_view text, bool masked, float px);

// Clamps an offset given by the runtime to the text and to a character boundary at or before it.
[[nodiscard]] std::size_t clamp_offset(std::string_view text, std::uint64_t offset);

}  // namespace ovk::widget::text_edit
