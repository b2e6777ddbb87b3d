#pragma once
// Rich text: a word-wrapped string with hard line breaks in which byte ranges are links, drawn in a link
// colour with an underline; each segment of a link on a line is a pressable area.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"
#include "widget/text.hpp"

namespace ovk::widget::rich_text {

// One laid-out line: its words joined by single spaces, and for each character of `text` the byte offset
// in the element's text it stands for (a joining space stands for the start of the word after it), plus
// one final entry (the end of the line's last word).
struct RichTextLine {
  std::string text;
  std::vector<std::size_t> offsets;
  bool operator==(const RichTextLine&) const = default;
};

struct LinkRegion {
  Rect rect;
  Message message;
};

[[nodiscard]] std::vector<RichTextLine> layout(std::string_view text, render::Canvas& canvas,
                                               const FontRef& font, float px, float max_width);
// The segment of `line` whose characters stand for offsets in [start, end): its byte position in the line's
// text and the segment; nothing when no character does.
[[nodiscard]] std::optional<std::pair<std::size_t, std::string>> slice_range(const RichTextLine& line,
                                                                             std::size_t start,
                                                                             std::size_t end);

[[nodiscard]] Element::Size measure(const element::RichText& t, render::Canvas& canvas,
                                    float available_width);
// The lines paint draws in `rect` (the link pieces go over them in the same places).
[[nodiscard]] text::PlacedText place(const element::RichText& t, render::Canvas& canvas, Rect rect);
void paint(const element::RichText& t, render::Canvas& canvas, Rect rect);
[[nodiscard]] std::vector<LinkRegion> link_regions(const element::RichText& t, render::Canvas& canvas,
                                                   Rect rect);

}  // namespace ovk::widget::rich_text
