#pragma once
// Caret movement over the wrapped lines of a multi-line field (Up, Down, Home, End).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::widget::text_edit {

// The offset on the line above / below at the caret's horizontal position; nothing on the first / last line.
[[nodiscard]] std::optional<std::size_t> cursor_up(render::Canvas& canvas, Rect rect, std::string_view text,
                                                   std::uint64_t caret);
[[nodiscard]] std::optional<std::size_t> cursor_down(render::Canvas& canvas, Rect rect, std::string_view text,
                                                     std::uint64_t caret);
[[nodiscard]] std::size_t line_start(render::Canvas& canvas, Rect rect, std::string_view text,
                                     std::uint64_t caret);
[[nodiscard]] std::size_t line_end(render::Canvas& canvas, Rect rect, std::string_view text,
                                   std::uint64_t caret);

}  // namespace ovk::widget::text_edit
