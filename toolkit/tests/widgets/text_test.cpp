/*
 * Checks the plain text widget: breaking into lines, shortening with dots, measuring, placing and
 * painting. Expected widths are measured on the canvas under test, so the cases can sit right at
 * the limit between fitting and not fitting. Painted results are judged by which pixels have ink,
 * since a position or a missing tail shows there without comparing glyph shapes.
 */
#include "widget/text.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "widgets/widget_env.hpp"

namespace ovk::widgets_test {
namespace {

using widget::text::ellipsize;
using widget::text::wrap_lines;

class WidgetTextTest : public CanvasTest {
 protected:
  float w(std::string_view s, float px = 16) { return canvas.measure_text(s, nullptr, px); }
};

TEST_F(WidgetTextTest, WrapLinesJoinsWordsAndBreaksOnlyBetweenThem) {
  const float both = w("alpha beta");
  struct Case {
    const char* name;
    std::string text;
    float max;
    std::vector<std::string> lines;
  };
  // A width of 0 returns the text untouched, double space included, while a positive width
  // collapses white space. Words are not broken, so a long one may be wider than its room. Even
  // empty or blank text gives one empty line.
  const Case cases[] = {
      {"empty text", "", 100, {""}},
      {"no room keeps the text", "alpha  beta", 0, {"alpha  beta"}},
      {"spaces collapse", "  alpha   beta  ", both + 1, {"alpha beta"}},
      {"exact room fits", "alpha beta", both, {"alpha beta"}},
      {"too narrow breaks", "alpha beta", both - 1, {"alpha", "beta"}},
      {"line feeds are spaces", "alpha\nbeta", 1000, {"alpha beta"}},
      {"a wide word stays whole", "incomprehensibilities", 10, {"incomprehensibilities"}},
      {"only white space", " \t \n", 100, {""}},
      {"infinite room", "a b c", std::numeric_limits<float>::infinity(), {"a b c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_lines(canvas, c.text, nullptr, 16, c.max), c.lines) << c.name;
}

TEST_F(WidgetTextTest, EllipsizeShortensOnlyWhatDoesNotFit) {
  const std::string text = "Bluetooth settings";
  const float full = w(text);
  EXPECT_EQ(ellipsize(canvas, text, 16, 0), "");
  EXPECT_EQ(ellipsize(canvas, text, 16, -5), "");
  EXPECT_EQ(ellipsize(canvas, text, 16, full - 0.4f), text) << "within half a pixel counts as fitting";
  // When not even the dots fit, they are returned anyway. An empty string is kept for widths of
  // zero or less.
  EXPECT_EQ(ellipsize(canvas, text, 16, w("...") - 0.5f), "...");
  const std::string cut = ellipsize(canvas, text, 16, full / 2);
  // The lines below subtract 3 from the size, which must be larger than that for a prefix to be
  // left to check.
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the kept part.
  EXPECT_EQ(text.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
  // The kept part has to fit in what the dots leave of the room, not in the room as a whole.
  EXPECT_LE(w(cut.substr(0, cut.size() - 3)), full / 2 - w("...") + 0.01f);
}

TEST_F(WidgetTextTest, EllipsizeNeverCutsInsideACharacter) {
  const std::string text = "ééééééééééééé€€€€€€";
  // The small step moves the cut through both the two-byte and the three-byte characters.
  for (float m = 10; m < w(text); m += 3) {
    const std::string cut = ellipsize(canvas, text, 16, m);
    // Within half a pixel of the full width the text comes back whole, without dots. The three
    // bytes removed here are then the last "€", so the prefix still ends between characters.
    const std::string prefix = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0);
    if (prefix.size() < text.size()) {
      EXPECT_NE(static_cast<unsigned char>(text[prefix.size()]) & 0xC0, 0x80);
    }
  }
}

TEST_F(WidgetTextTest, MeasureOfUnwrappedTextAddsEightAndStopsAtTheAvailableWidth) {
  element::Text t;
  t.text = "Hello";
  const float tw = w("Hello");
  const float step = widget::text::line_metrics(canvas, 16).line_height;
  struct Case {
    float available;
    float width;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The width is the smaller of the text's width plus 8 and the available width: with a text of
  // 40, an offer of 140 gives 48 and an offer of 40 gives 40. Infinity and not-a-number both count
  // as no limit.
  const Case cases[] = {{tw + 100, tw + 8}, {tw, tw}, {0, 0}, {inf, tw + 8}, {std::nanf(""), tw + 8}};
  for (const Case& c : cases) {
    const Element::Size s = widget::text::measure(t, canvas, c.available);
    EXPECT_FLOAT_EQ(s.width, c.width) << c.available;
    EXPECT_FLOAT_EQ(s.height, step);
  }
}

TEST_F(WidgetTextTest, MeasureOfWrappedTextCountsLinesWithTheLineHeightMultiplier) {
  element::Text t;
  t.text = "one two three";
  t.wrap = true;
  t.line_height = 1.5f;
  const float step = widget::text::line_metrics(canvas, 16).line_height * 1.5f;
  // Wrapped text takes the whole available width, unlike unwrapped text. A width of 1 puts each of
  // the three words on its own line, and empty text still has the height of one.
  EXPECT_EQ(widget::text::measure(t, canvas, 1000), (Element::Size{1000, step}));
  EXPECT_EQ(widget::text::measure(t, canvas, 1), (Element::Size{1, 3 * step}));
  t.text = "";
  EXPECT_EQ(widget::text::measure(t, canvas, 50), (Element::Size{50, step}));
}

TEST_F(WidgetTextTest, LineMetricsComeFromThePrimaryFontAndTheDeviceScale) {
  const auto m1 = widget::text::line_metrics(canvas, 16);
  EXPECT_GT(m1.line_height, 16.0f * 0.9f);
  EXPECT_GT(m1.ascent, 0.0f);
  EXPECT_LT(m1.ascent, m1.line_height);
  canvas.set_device_scale(2);
  const auto m2 = widget::text::line_metrics(canvas, 16);
  // The size asked for is the same 16, so the doubling comes from the device scale alone.
  EXPECT_FLOAT_EQ(m2.line_height, 2 * m1.line_height);
}

TEST_F(WidgetTextTest, SingleLineEllipsisFitsByGlyphAdvances) {
  const std::string text = "Wireless networks";
  EXPECT_EQ(widget::text::fit_with_ellipsis(canvas, text, nullptr, 16, w("...") - 1), "...");
  const std::string cut = widget::text::fit_with_ellipsis(canvas, text, nullptr, 16, w(text) - 1);
  // The text with dots simply added would be exactly 3 bytes longer, so a smaller size proves that
  // something was dropped.
  EXPECT_LT(cut.size(), text.size() + 3);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
}

// The columns of ink a painted text covers, to see where it lands and whether "..." was drawn.
struct Ink {
  // A value of -1 means that no ink was found.
  int left = -1, right = -1;
};
// Scans columns from left to right over rows y0 up to but not including y1. The first inked column
// sets the left edge and each later one moves the right edge. Alpha of 40 or less is ignored so
// that faint glyph edges do not widen the result. The canvas must have a software surface, which
// is dereferenced unchecked.
Ink ink(const render::Canvas& c, int y0, int y1) {
  Ink k;
  const auto& sw = *c.software();
  for (int x = 0; x < int(sw.width()); ++x)
    for (int y = y0; y < y1; ++y)
      if (testing::pixel(sw, x, y).a > 40) {
        if (k.left < 0) k.left = x;
        k.right = x;
        break;
      }
  return k;
}

TEST_F(WidgetTextTest, PaintAlignsLinesWithAFourPixelInset) {
  element::Text t;
  t.text = "Hi";
  t.color = kBlack;
  const float tw = w("Hi");
  struct Case {
    TextAlign align;
    float expected_left;
  };
  // The rectangle spans x 100 to 300. Start and end alignment keep 4 px from their edge, while
  // centring halves the spare width without an inset.
  const Case cases[] = {
      {TextAlign::Start, 104}, {TextAlign::Center, 100 + (200 - tw) / 2}, {TextAlign::End, 300 - tw - 4}};
  for (const Case& c : cases) {
    // Ink from the previous alignment would otherwise stay and give the wrong left edge.
    canvas.clear_transparent();
    t.align = c.align;
    widget::text::paint(t, canvas, Rect{100, 10, 200, 30});
    const Ink k = ink(canvas, 10, 40);
    EXPECT_NEAR(k.left, c.expected_left, 3) << int(c.align);
  }
}

TEST_F(WidgetTextTest, WrappedEndAlignedLinesKeepTheInsetOnlyWhenThereIsRoom) {
  element::Text t;
  t.text = "wide it";
  t.color = kBlack;
  t.wrap = true;
  t.align = TextAlign::End;
  const float rect_w = w("wide");  // the first line fills the rectangle exactly; "it" goes to the next
  widget::text::paint(t, canvas, Rect{100, 0, rect_w, 200});
  const auto m = widget::text::line_metrics(canvas, 16);
  const Ink first = ink(canvas, 0, int(m.line_height));
  // The extra row skips the one both lines share when the line height is not whole: at 18.4, row
  // 18 holds the bottom of the first line and the top of the second.
  const Ink second = ink(canvas, int(m.line_height) + 1, int(2 * m.line_height));
  EXPECT_NEAR(first.left, 100, 2) << "a full line starts at the rectangle's x";
  EXPECT_NEAR(second.right, 100 + rect_w - 4, 3) << "a shorter line ends 4 px before the edge";
}

TEST_F(WidgetTextTest, PaintDrawsWholeTextWhenItFitsExactlyOrTheRectangleIsEmpty) {
  element::Text t;
  t.text = "Exactly";
  t.color = kBlack;
  t.ellipsis = true;
  const float tw = w(t.text);
  // The rectangle is exactly as wide as the text, with nothing spare for the 4 px inset, and the
  // text must still be drawn without dots.
  widget::text::paint(t, canvas, Rect{0, 0, tw, 30});
  const Ink whole = ink(canvas, 0, 30);
  canvas.clear_transparent();
  widget::text::paint(t, canvas, Rect{0, 0, 0, 30});
  const Ink zero = ink(canvas, 0, 30);
  EXPECT_EQ(zero.right, whole.right) << "width 0 draws the whole text";
  canvas.clear_transparent();
  widget::text::paint(t, canvas, Rect{0, 0, tw - 10, 30});
  const Ink cut = ink(canvas, 0, 30);
  EXPECT_LT(cut.right, whole.right);
}

// A wrapped text with a line limit shows what its limit and its rectangle's height hold; the last line it
// shows takes the rest of the text and ends in dots. With `ellipsis` a word wider than the rectangle ends in
// dots as well.
TEST_F(WidgetTextTest, WrappedLinesStopAtTheLimitAndTheHeightAndEndInDots) {
  const float step = widget::text::line_metrics(canvas, 16).line_height;
  // The room fits either pair of words with a pixel to spare, which gives the two-line split the
  // cases expect.
  const float room = std::max(w("alpha beta"), w("gamma delta")) + 1;
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t max_lines;
    bool ellipsis;
    float height;
    std::vector<std::string> lines;  // "…" marks a line that must end in dots; its start is given before it
    float measured_lines;
  };
  // A height of 1.5 steps holds one whole line, so the second is dropped although the limit allows
  // two. Half a step still shows one line. The measured count stays at 2 in both cases because
  // measuring is given a width and no height.
  const Case cases[] = {
      {"no limit", "alpha beta gamma delta", 0, false, 10 * step, {"alpha beta", "gamma delta"}, 2},
      {"room for all", "alpha beta gamma delta", 3, false, 10 * step, {"alpha beta", "gamma delta"}, 2},
      {"the limit cuts", "alpha beta gamma delta epsilon zeta", 2, false, 10 * step, {"alpha beta", "gamma…"}, 2},
      {"the height cuts", "alpha beta gamma delta", 2, false, 1.5f * step, {"alpha…"}, 2},
      {"one line at least", "alpha beta gamma delta", 2, false, 0.5f * step, {"alpha…"}, 2},
      {"a long word without dots", "incomprehensibilities", 0, false, 10 * step, {"incomprehensibilities"}, 1},
      {"a long word with dots", "incomprehensibilities", 0, true, 10 * step, {"incom…"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    element::Text t;
    t.text = c.text;
    t.wrap = true;
    t.max_lines = c.max_lines;
    t.ellipsis = c.ellipsis;
    const auto placed = widget::text::place(t, canvas, Rect{0, 0, room, c.height});
    ASSERT_EQ(placed.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const std::string& want = c.lines[i];
      const std::string& got = placed.lines[i].text;
      // The mark in the table is a single character, whereas the text produced must end in three
      // full stops, so the start and the ending are compared separately.
      if (const auto dots = want.find("…"); dots != std::string::npos) {
        EXPECT_EQ(got.rfind(want.substr(0, dots), 0), 0u) << got;
        EXPECT_EQ(got.substr(got.size() - 3), "...") << got;
        // The width is checked for dotted lines alone, since a long word without dots is allowed
        // to run past the room.
        EXPECT_LE(w(got), room) << got;
      } else {
        EXPECT_EQ(got, want);
      }
    }
    EXPECT_FLOAT_EQ(widget::text::measure(t, canvas, room).height, c.measured_lines * step);
  }
}

// The ink a text is said to put down is where its pixels land, at both sizes the device scale gives.
TEST_F(WidgetTextTest, InkIsWhereTheGlyphsAreDrawn) {
  for (const float scale : {1.0f, 2.0f}) {
    for (const std::string text : {"Hello", "Élan vital, jog", "(Ω)"}) {
      SCOPED_TRACE(text + " at " + std::to_string(scale));
      canvas.clear_transparent();
      canvas.set_device_scale(scale);
      const float x = 20.5f, baseline = 60;
      canvas.draw_text(text, kBlack, nullptr, x, baseline, 16);
      const auto said = canvas.text_ink(text, nullptr, 16);
      ASSERT_TRUE(said);
      // The minimums start beyond any pixel of the canvas and the maximums at -1, so the first
      // inked pixel replaces all four, and a maximum still at -1 means nothing was drawn.
      int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
      const auto& sw = *canvas.software();
      for (int yy = 0; yy < int(sw.height()); ++yy)
        for (int xx = 0; xx < int(sw.width()); ++xx)
          if (testing::pixel(sw, xx, yy).a > 0) {
            x0 = std::min(x0, xx), y0 = std::min(y0, yy), x1 = std::max(x1, xx), y1 = std::max(y1, yy);
          }
      ASSERT_GE(x1, 0) << "nothing drawn";
      // Drawn glyphs start on a whole pixel: within a pixel and a half of the outlines' boxes.
      EXPECT_NEAR(x0, x + said->x, 1.5);
      // The last inked pixel is part of the ink while the box's edge lies after it, hence the 1:
      // ink in pixels 20 to 29 ends at 30. Vertically, the box is relative to the baseline.
      EXPECT_NEAR(x1 + 1, x + said->x + said->width, 1.5);
      EXPECT_NEAR(y0, baseline + said->y, 1.5);
      EXPECT_NEAR(y1 + 1, baseline + said->y + said->height, 1.5);
    }
  }
  // The loop leaves the scale at 2, so it is set back before the remaining checks.
  canvas.set_device_scale(1);
  EXPECT_FALSE(canvas.text_ink("   ", nullptr, 16)) << "spaces put no ink down";
  EXPECT_FALSE(canvas.text_ink("", nullptr, 16));
}

}  // namespace
}  // namespace ovk::widgets_test
