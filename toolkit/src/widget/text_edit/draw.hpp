#pragma once
// Painting and measuring of the text field: the pill-shaped single-line layout and the multi-line layout.
#include <cstdint>

#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::widget::text_edit {

// With a reveal toggle the text is hidden while not revealed; without one, while the field is a password.
[[nodiscard]] bool masked(const element::TextEdit& e);
// A masked multi-line field is drawn and measured as single-line.
[[nodiscard]] bool multiline_view(const element::TextEdit& e);

[[nodiscard]] Element::Size measure(const element::TextEdit& e, render::Canvas& canvas,
                                    float available_width);
void paint(const element::TextEdit& e, render::Canvas& canvas, Rect rect, bool focused, std::uint64_t caret,
           std::uint64_t anchor);

}  // namespace ovk::widget::text_edit
