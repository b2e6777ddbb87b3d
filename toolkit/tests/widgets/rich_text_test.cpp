/*
 * Lays out rich text on a test canvas and checks the resulting lines, the map from characters back
 * to source bytes, the link regions, the measured size and the painted pixels. The expected widths
 * come from the same canvas, with a null font argument and size 16, so the checks hold whichever
 * font does the measuring. Later checks build on the layout rules set first: collapsed spaces,
 * hard breaks, and a joining space that counts as part of the word after it.
 */
#include "widget/rich_text.hpp"

#include <gtest/gtest.h>

#include "widget/text.hpp"
#include "widgets/widget_env.hpp"

namespace ovk::widgets_test {
namespace {

using widget::rich_text::layout;
using widget::rich_text::RichTextLine;
using widget::rich_text::slice_range;

class WidgetRichTextTest : public CanvasTest {
 protected:
  std::vector<std::string> texts(std::string_view text, float max) {
    std::vector<std::string> out;
    for (const auto& l : layout(text, canvas, nullptr, 16, max)) out.push_back(l.text);
    return out;
  }
  float w(std::string_view s) { return canvas.measure_text(s, nullptr, 16); }
};

TEST_F(WidgetRichTextTest, LayoutHonoursHardBreaksAndCollapsesWhiteSpace) {
  struct Case {
    const char* name;
    std::string text;
    float max;
    std::vector<std::string> lines;
  };
  // With no room at all, wrapping is off and a paragraph stays on one line. The last two widths
  // sit on either side of the limit: one pixel under the full width breaks the line, while the
  // exact sum of the pieces does not.
  const Case cases[] = {
      {"two line feeds make one break", "alpha\n\nbeta", 1000, {"alpha", "beta"}},
      {"a lone line feed is one empty line", "\n", 1000, {""}},
      {"empty text", "", 1000, {""}},
      {"leading line feeds make no lines", "\n\nalpha", 1000, {"alpha"}},
      {"spaces collapse", "  a    b  ", 1000, {"a b"}},
      {"no room: one line per paragraph", "a b c\nd e", 0, {"a b c", "d e"}},
      {"wraps when the next word does not fit", "alpha beta", w("alpha beta") - 1, {"alpha", "beta"}},
      {"exact fit stays on the line", "alpha beta", w("alpha") + w(" ") + w("beta"), {"alpha beta"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(c.text, c.max), c.lines) << c.name;
}

TEST_F(WidgetRichTextTest, OffsetsMapCharactersBackToTheSource) {
  const auto lines = layout("  ab  cd\nef", canvas, nullptr, 16, 1000);
  ASSERT_EQ(lines.size(), 2u);
  // "ab cd": a b, the joining space stands for the start of "cd", then c d, then the end of "cd".
  EXPECT_EQ(lines[0], (RichTextLine{"ab cd", {2, 3, 6, 6, 7, 8}}));
  // A line has one offset more than it has bytes, the last being the end of its source. The line
  // feed is byte 8, so "ef" starts at 9 and ends at 11. An empty line still has its end offset.
  EXPECT_EQ(lines[1], (RichTextLine{"ef", {9, 10, 11}}));
  EXPECT_EQ(layout("", canvas, nullptr, 16, 100)[0], (RichTextLine{"", {0}}));
}

TEST_F(WidgetRichTextTest, SliceRangeTakesTheJoiningSpaceBeforeALinkedWord) {
  const auto lines = layout("see terms here", canvas, nullptr, 16, 1000);
  ASSERT_EQ(lines.size(), 1u);
  // Bytes 4 to 9 are "terms". The space at index 3 of the line carries offset 4, so the slice
  // begins there and includes it. For bytes 0 to 3 that same space is left out, because 4 lies
  // past the range.
  EXPECT_EQ(slice_range(lines[0], 4, 9), (std::pair<std::size_t, std::string>{3, " terms"}));
  EXPECT_EQ(slice_range(lines[0], 0, 3), (std::pair<std::size_t, std::string>{0, "see"}));
  EXPECT_EQ(slice_range(lines[0], 20, 30), std::nullopt);
  EXPECT_EQ(slice_range(lines[0], 5, 5), std::nullopt);
}

TEST_F(WidgetRichTextTest, LinkSpanningTwoLinesGivesARegionOnEach) {
  element::RichText t;
  t.text = "read these terms";
  t.links = {RichTextLink{Message::of(7), 5, 16}};
  // Room for "read these" only.
  const float room = w("read these") + 1;
  const auto regions = widget::rich_text::link_regions(t, canvas, Rect{10, 20, room, 200});
  ASSERT_EQ(regions.size(), 2u);
  const auto m = widget::text::line_metrics(canvas, 16);
  // The region starts right after "read", so the joining space belongs to the link and its width
  // is that of " these" with the space.
  EXPECT_FLOAT_EQ(regions[0].rect.x, 10 + w("read"));
  EXPECT_FLOAT_EQ(regions[0].rect.y, 20);
  EXPECT_FLOAT_EQ(regions[0].rect.width, w(" these"));
  EXPECT_FLOAT_EQ(regions[0].rect.height, std::max(m.line_height, m.ascent));
  EXPECT_FLOAT_EQ(regions[1].rect.x, 10);
  EXPECT_FLOAT_EQ(regions[1].rect.y, 20 + m.line_height);
  EXPECT_FLOAT_EQ(regions[1].rect.width, w("terms"));
  // A null pointer here would mean the message holds no int, so this must stop the test before the
  // next line dereferences it.
  ASSERT_NE(regions[1].message.get<int>(), nullptr);
  EXPECT_EQ(*regions[1].message.get<int>(), 7);
}

TEST_F(WidgetRichTextTest, MeasureIsTheAvailableWidthAndOneLineHeightPerLine) {
  element::RichText t;
  const float lh = widget::text::line_metrics(canvas, 16).line_height;
  t.text = "\n";
  // The width is the whole 300 on offer, however short the text. A lone line feed lays out as one
  // empty line and so has one line height.
  EXPECT_EQ(widget::rich_text::measure(t, canvas, 300), (Element::Size{300, lh}));
  t.text = "a\nb\nc";
  EXPECT_EQ(widget::rich_text::measure(t, canvas, 300), (Element::Size{300, 3 * lh}));
}

TEST_F(WidgetRichTextTest, PaintUnderlinesLinkPiecesInTheLinkColour) {
  element::RichText t;
  t.text = "no there";
  t.links = {RichTextLink{Message::of(1), 3, 8}};
  t.color = kBlack;
  t.link_color = Color{1, 0, 0, 1};
  widget::rich_text::paint(t, canvas, Rect{0, 0, 400, 40});
  const float b = widget::text::line_metrics(canvas, 16).ascent;
  // The underline runs 2 px below the baseline from the joining space to the end of "there".
  const float x = w("no") + w(" there") / 2;
  // None of these letters goes below the baseline, so ink 2 px under it can come from nothing but
  // the underline.
  const auto p = at(x, b + 2);
  EXPECT_GT(p.r, 100);
  EXPECT_LT(p.g, 60);
  EXPECT_EQ(at(w("no") / 2, b + 2).a, 0) << "no underline under unlinked text";
}

}  // namespace
}  // namespace ovk::widgets_test
