#pragma once
// The painters of leaf elements, dispatched by kind; containers are painted by the layout pass.
#include <cstdint>

#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::draw::layout {

// Draws one leaf into `rect`. The caret and anchor are byte offsets into a text field's text.
void paint_leaf(const Element& element, render::Canvas& canvas, Rect rect, bool focused, bool hovered,
                bool pressed, std::uint64_t caret, std::uint64_t anchor);

}  // namespace ovk::draw::layout
