/*
 * Breaks a string into lines of whole words and draws it with some byte ranges as underlined
 * links. Layout collapses white space, so each line carries a table from its characters back to
 * offsets in the source text; slice_range uses that table to find the piece of a link on a line.
 * Measuring, placing, painting and finding the pressable areas each lay the text out afresh
 * through one helper, and they agree as long as they get the same width.
 */
#include "widget/rich_text.hpp"

#include <algorithm>

#include "text_shaping.hpp"
#include "widget/text.hpp"

namespace ovk::widget::rich_text {

namespace {

struct Word {
  std::size_t start, end;
};

// Joins the words with single spaces and records where each character came from. For "a  bc" the
// words are 0..1 and 3..5, the line becomes "a bc" and the offsets are 0, 3, 3, 4, 5: the space
// takes the start of "bc", and the last entry is the end of that word.
RichTextLine finish(std::string_view text, const std::vector<Word>& words) {
  RichTextLine line;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k > 0) {
      line.text += ' ';
      line.offsets.push_back(words[k].start);
    }
    const std::string_view w = text.substr(words[k].start, words[k].end - words[k].start);
    const auto decoded = text_shaping::decode_utf8(w);
    for (std::size_t i = 0; i < decoded.chars.size(); ++i)
      line.offsets.push_back(words[k].start + decoded.offsets[i]);
    line.text += w;
  }
  line.offsets.push_back(words.empty() ? 0 : words.back().end);
  return line;
}

struct Laid {
  float px;
  FontRef font;
  text::LineMetrics metrics;
  std::vector<RichTextLine> lines;
};

// Nothing is cached: a caller that has measured at one width must paint at the same width, or the
// number of lines may differ from the height it reserved.
Laid lay(const element::RichText& t, render::Canvas& canvas, float width) {
  Laid l;
  l.px = t.size.resolve_font(canvas);
  l.font = text::resolve_font(canvas, t.font);
  l.metrics = text::line_metrics(canvas, l.px);
  l.lines = layout(t.text, canvas, l.font, l.px, width);
  return l;
}

}  // namespace

std::vector<RichTextLine> layout(std::string_view text, render::Canvas& canvas, const FontRef& font, float px,
                                 float max_width) {
  const auto decoded = text_shaping::decode_utf8(text);
  std::vector<Word> words;
  std::vector<std::size_t> breaks_after;  // word counts after which a line feed was seen
  std::optional<std::size_t> open;
  for (std::size_t i = 0; i < decoded.chars.size(); ++i) {
    const char32_t c = decoded.chars[i];
    if (c == U'\n' || text::is_white_space(c)) {
      // The open word is stored before the line feed is recorded, so that the count includes the
      // word the line feed ends. In "a b\nc" the recorded count is 2.
      if (open) words.push_back({*open, decoded.offsets[i]});
      open.reset();
      if (c == U'\n') breaks_after.push_back(words.size());
    } else if (!open) {
      open = decoded.offsets[i];
    }
  }
  if (open) words.push_back({*open, text.size()});

  const float space = canvas.measure_text(" ", font, px);
  std::vector<RichTextLine> lines;
  std::vector<Word> current;
  float width = 0;
  for (std::size_t j = 0; j < words.size(); ++j) {
    const Word& w = words[j];
    const float ww = canvas.measure_text(text.substr(w.start, w.end - w.start), font, px);
    if (current.empty()) {
      current.push_back(w);
      width = ww;
    } else if (max_width > 0 && max_width < space + width + ww) {
      // The test before this counts the joining space: with 40 used, a space of 4 and a word of
      // 30, a limit of 70 is exceeded by 4 and the word starts a new line. A limit of 0 or less
      // turns wrapping off.
      lines.push_back(finish(text, current));
      current = {w};
      width = ww;
    } else {
      current.push_back(w);
      width += ww + space;
    }
    // Index j + 1 is the number of words placed so far. Two line feeds in a row record the same
    // count and one before the first word records 0, so neither adds an empty line.
    if (std::find(breaks_after.begin(), breaks_after.end(), j + 1) != breaks_after.end()) {
      lines.push_back(finish(text, current));
      current.clear();
      width = 0;
    }
  }
  if (!current.empty()) lines.push_back(finish(text, current));
  // Text without words still yields one empty line, which keeps one line of height in measure().
  if (lines.empty()) lines.push_back(RichTextLine{"", {0}});
  return lines;
}

std::optional<std::pair<std::size_t, std::string>> slice_range(const RichTextLine& line, std::size_t start,
                                                               std::size_t end) {
  const auto decoded = text_shaping::decode_utf8(line.text);
  std::optional<std::size_t> first, last;
  for (std::size_t i = 0; i < decoded.chars.size() && i < line.offsets.size(); ++i) {
    const std::size_t off = line.offsets[i];
    if (off >= start && off < end) {
      if (!first) first = i;
      last = i;
    }
  }
  if (!first) return std::nullopt;
  // The source offsets never decrease along a line, so the matches form one run from first to
  // last. In the line "a bc" from "a  bc", the range 0..4 matches three characters and gives
  // position 0 and "a b". Reading one past the last match relies on the decoder's closing end
  // offset.
  const std::size_t b = decoded.offsets[*first], e = decoded.offsets[*last + 1];
  return std::pair{b, line.text.substr(b, e - b)};
}

Element::Size measure(const element::RichText& t, render::Canvas& canvas, float available_width) {
  const Laid l = lay(t, canvas, available_width);
  return {available_width, l.metrics.line_height * float(std::max<std::size_t>(l.lines.size(), 1))};
}

text::PlacedText place(const element::RichText& t, render::Canvas& canvas, Rect rect) {
  // Baselines are counted from the top: with rect.y 10, ascent 12 and line height 18, the third
  // line sits at 10 + 12 + 36 = 58.
  Laid l = lay(t, canvas, rect.width);
  text::PlacedText out{l.px, l.font, {}};
  for (std::size_t i = 0; i < l.lines.size(); ++i)
    out.lines.push_back({std::move(l.lines[i].text), rect.x, rect.y + l.metrics.ascent + float(i) * l.metrics.line_height});
  return out;
}

void paint(const element::RichText& t, render::Canvas& canvas, Rect rect) {
  const Laid l = lay(t, canvas, rect.width);
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const RichTextLine& line = l.lines[i];
    const float b = rect.y + l.metrics.ascent + float(i) * l.metrics.line_height;
    canvas.draw_text(line.text, t.color, l.font, rect.x, b, l.px);
    // The whole line is already drawn in the text colour; each link piece is drawn over it,
    // shifted by the width of the text before it.
    for (const RichTextLink& link : t.links) {
      const auto segment = slice_range(line, link.start, link.end);
      if (!segment) continue;
      const float lx =
          rect.x + canvas.measure_text(std::string_view(line.text).substr(0, segment->first), l.font, l.px);
      canvas.draw_text(segment->second, t.link_color, l.font, lx, b, l.px);
      const float lw = canvas.measure_text(segment->second, l.font, l.px);
      canvas.stroke_line(t.link_color, lx, b + 2, lx + lw, b + 2, 1);
    }
  }
}

// A link that wraps over two lines gives two regions with the same message. The positions repeat
// the arithmetic of paint(), so the two must change together.
std::vector<LinkRegion> link_regions(const element::RichText& t, render::Canvas& canvas, Rect rect) {
  std::vector<LinkRegion> out;
  if (t.links.empty()) return out;
  const Laid l = lay(t, canvas, rect.width);
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const RichTextLine& line = l.lines[i];
    for (const RichTextLink& link : t.links) {
      const auto segment = slice_range(line, link.start, link.end);
      if (!segment) continue;
      const float before =
          canvas.measure_text(std::string_view(line.text).substr(0, segment->first), l.font, l.px);
      const float w = canvas.measure_text(segment->second, l.font, l.px);
      // The region starts at the top of the line, not at the baseline, and is never lower than the
      // ascent.
      out.push_back({Rect{rect.x + before, rect.y + float(i) * l.metrics.line_height, w,
                          std::max(l.metrics.line_height, l.metrics.ascent)},
                     link.message});
    }
  }
  return out;
}

}  // namespace ovk::widget::rich_text
