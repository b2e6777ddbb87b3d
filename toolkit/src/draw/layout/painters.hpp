#pragma once
// The painters the layout pass hands work to and that live with the widgets: theme paints and rich text.
// Declared here as the pass calls them; their definitions belong to the widget and render modules.
#include <utility>
#include <vector>

#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/message.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk::render {
// Fills a rounded rectangle with a theme paint (solid or gradient).
void fill_paint(Canvas& canvas, Rect rect, const theme::Paint& paint, CornerRadii radii);
}  // namespace ovk::render

namespace ovk::widget::rich_text {
void paint(const element::RichText& text, render::Canvas& canvas, Rect rect);
// The pressable areas of the link pieces, in order, each with a copy of its link's message.
[[nodiscard]] std::vector<std::pair<Rect, Message>> link_regions(const element::RichText& text,
                                                                 render::Canvas& canvas, Rect rect);
}  // namespace ovk::widget::rich_text
