#pragma once
// From points to byte offsets in a text field, and the horizontal placement of single-line text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ovk/element/types.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"

namespace ovk::widget::text_edit {

// The offset in [start, end] nearest to `x` (relative to the line's text origin), on a character boundary.
[[nodiscard]] std::size_t hit_line(render::Canvas& canvas, std::string_view text, std::size_t start,
                                   std::size_t end, bool masked, float x, float font_px);
// How far single-line text scrolls left so that the caret stays in the room (≥ 0).
[[nodiscard]] float scroll_offset(render::Canvas& canvas, Rect rect, std::string_view text,
                                  std::uint64_t caret, bool masked, float font_px);
// How far single-line text moves right for its alignment (≥ 0).
[[nodiscard]] float align_offset(render::Canvas& canvas, Rect rect, std::string_view text, bool masked,
                                 TextAlign align, float font_px);
// The part of a single-line field `field` that its text scrolls and aligns in: all of it, or without the
// eye's room when it has a reveal toggle.
[[nodiscard]] Rect text_room(Rect field, bool reveal_toggle);
// The default single-line font size.
[[nodiscard]] float single_line_font_px(render::Canvas& canvas, const std::optional<Length>& size);

[[nodiscard]] std::size_t hit_test(render::Canvas& canvas, Rect rect, std::string_view text, bool multiline,
                                   bool masked, Point point, std::uint64_t caret, TextAlign align,
                                   const std::optional<Length>& size);

}  // namespace ovk::widget::text_edit
