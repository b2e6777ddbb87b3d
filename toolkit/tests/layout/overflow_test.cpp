// The pass's check for text leaves whose glyphs reach past their boxes: what it reports, what it lets be
// (texts the layout means to shorten or wrap), and the one line per fault it writes for the runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/fixtures.hpp"
#include "ovk/text_overflow.hpp"

namespace ovk::layout_test {
namespace {

Element text(std::string s, bool wrap = false, bool ellipsis = false, std::uint32_t max_lines = 0) {
  element::Text t;
  t.text = std::move(s);
  t.size = Length::px(16);
  t.color = Color{0, 0, 0, 1};
  t.wrap = wrap;
  t.ellipsis = ellipsis;
  t.max_lines = max_lines;
  return t;
}

Element rich(std::string s) {
  element::RichText r;
  r.text = std::move(s);
  r.size = Length::px(16);
  return r;
}

// The first text has spaces to wrap at; the second has none, so wrapping alone cannot bring it
// inside the 120 px box.
const std::string kLong = "Symphony No. 9 in D minor, Op. 125: IV. Presto";
const std::string kWord = "org.gimp.GIMP.desktop-and-more";

// Lays the leaf out in a column 120 px wide and returns what the context collected. The switch has
// to be set before the paint, because the check happens during the pass, and nothing is committed
// to the layout.
std::vector<draw::layout::TextOverflow> overflows_of(Element leaf, bool on = true) {
  element::Column col;
  col.push(std::move(leaf));
  auto c = canvas();
  draw::SurfaceLayout layout;
  auto ctx = draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
  ctx.check_text_overflow = on;
  draw::layout::paint_element(Element(std::move(col)), c, Rect{10, 20, 120, 300}, ctx, 0);
  return ctx.text_overflows;
}

TEST(TextOverflowCheck, ReportsTextThatLeavesItsBoxAndNothingTheLayoutMeansToFit) {
  struct Case {
    const char* name;
    Element leaf;
    bool reported;
  };
  // Dots or a line limit excuse a long text, and wrapping excuses it only if each single word
  // fits. Rich text is judged like wrapped text, though no flag is set on it.
  const Case cases[] = {
      {"a short text", text("Close"), false},
      {"a long line", text(kLong), true},
      {"a long line ending in dots", text(kLong, false, true), false},
      {"a long text wrapped", text(kLong, true), false},
      {"a word wider than the box, wrapped", text(kWord, true), true},
      {"the same word wrapped with dots", text(kWord, true, true), false},
      {"a long text on two lines at most", text(kLong + " " + kLong, true, false, 2), false},
      {"rich text of short words", rich(kLong), false},
      {"rich text with a word wider than the box", rich(kWord), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = overflows_of(c.leaf);
    ASSERT_EQ(found.size(), c.reported ? 1u : 0u);
    if (!c.reported) continue;
    const auto& o = found.front();
    EXPECT_EQ(o.text, c.leaf.as<element::Text>() ? c.leaf.as<element::Text>()->text : c.leaf.as<element::RichText>()->text);
    // The box is the one the layout assigned, so it keeps the 10 and 120 of the rect painted into,
    // however far the glyphs reach.
    EXPECT_FLOAT_EQ(o.box.x, 10);
    EXPECT_FLOAT_EQ(o.box.width, 120);
    EXPECT_GT(o.ink.x + o.ink.width, o.box.x + o.box.width + 1) << "the ink ends past the box's right edge";
  }
}

TEST(TextOverflowCheck, IsOffUnlessAskedFor) {
  // The same long line is reported when the check is on, so the empty result comes from the switch
  // alone.
  EXPECT_TRUE(overflows_of(text(kLong), false).empty());
}

TEST(TextOverflowCheck, WritesOneLinePerFaultWithItsTextAndPlace) {
  const draw::layout::TextOverflow o{"two\nlines \"quoted\"", Rect{1, 2, 30, 18}, Rect{5, 4, 80, 12}};
  ::testing::internal::CaptureStderr();
  // The same fault is passed three times, twice in one call and once in a second, yet a single
  // line is expected: repeats are dropped across calls too.
  draw::layout::report_text_overflows({o, o});
  draw::layout::report_text_overflows({o});
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The newline is written as \x0a and the quotes are escaped, which keeps the text on one line
  // with a clear end for whoever reads it back.
  EXPECT_EQ(err, std::string(kTextOverflowPrefix) + "\"two\\x0alines \\\"quoted\\\"\" box 1,2 30x18 ink 5,4 80x12\n");
}

}  // namespace
}  // namespace ovk::layout_test
