/*
 * Checks the text field from its geometry up to its pixels: wrapping into byte ranges, turning
 * points into offsets, moving the caret across wrapped lines, scrolling, aligning, measuring and
 * painting. Carets, line bounds and hits are byte offsets into UTF-8 text and must fall between
 * characters. The expected numbers share one layout: 20 px of padding at each side, 12 px above
 * and below the rows, 22.4 px per row and 48 px for a single-line field. The paint checks read
 * single pixels and compare them with the theme's palette.
 */
#include <gtest/gtest.h>

#include <string>

#include "widget/text_edit/cursor.hpp"
#include "widget/text_edit/draw.hpp"
#include "widget/text_edit/hit_test.hpp"
#include "widget/text_edit/wrapping.hpp"
#include "widgets/widget_env.hpp"

namespace ovk::widgets_test {
namespace {

namespace te = widget::text_edit;
using te::FieldLine;

class TextFieldTest : public CanvasTest {
 protected:
  float w(std::string_view s, float px = 16) { return canvas.measure_text(s, nullptr, px); }
};

TEST_F(TextFieldTest, WrapTextSplitsAtLineFeedsSpacesAndBetweenCharacters) {
  const float ab = w("a") + w("b");
  struct Case {
    const char* name;
    std::string text;
    float max;
    std::vector<FieldLine> lines;
  };
  // A line is a start and an end byte, the end excluded, and a line feed belongs to no line:
  // "ab\n" gives 0 to 2, then an empty line at 3. "é" takes two bytes, so its lines advance by
  // two. The minimum of one character lets a width of 0 still get through the text.
  const Case cases[] = {
      {"empty", "", 100, {{0, 0}}},
      {"trailing line feed ends with an empty line", "ab\n", 100, {{0, 2}, {3, 3}}},
      {"empty segments between line feeds", "a\n\nb", 100, {{0, 1}, {2, 2}, {3, 4}}},
      // Room for "ab " but not "ab c": the line keeps the space, the next starts at "c".
      {"break after the last space", "ab cd", w("ab ") + 1, {{0, 3}, {3, 5}}},
      {"a word wider than the room breaks between characters", "abcd", ab + 0.5f, {{0, 2}, {2, 4}}},
      {"each line takes at least one character", "abc", 0, {{0, 1}, {1, 2}, {2, 3}}},
      {"multi-byte characters are never split", "éé", w("é") + 0.5f, {{0, 2}, {2, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(te::wrap_text(canvas, c.text, c.max, 16), c.lines) << c.name;
}

TEST_F(TextFieldTest, RowsAndFirstVisibleLineFollowTheCaret) {
  // Of a height, 24 px is padding and the rest is divided into rows, rounded down: 80 leaves 56,
  // which is 2.5 rows and so 2. Heights with no whole row, and not-a-number, still give one row.
  EXPECT_EQ(te::visible_rows(40), 1u);
  EXPECT_EQ(te::visible_rows(80), 2u);
  EXPECT_EQ(te::visible_rows(0), 1u);
  EXPECT_EQ(te::visible_rows(std::nanf("")), 1u);
  // The caret's row becomes the last one shown once it no longer fits from the top: for row 5 with
  // two rows visible, the first is 5 + 1 - 2 = 4. When every row fits, the first is 0.
  EXPECT_EQ(te::first_visible(5, 10, 2), 4u);
  EXPECT_EQ(te::first_visible(9, 10, 2), 8u);
  EXPECT_EQ(te::first_visible(1, 10, 2), 0u);
  EXPECT_EQ(te::first_visible(3, 3, 5), 0u);
  element::TextEdit e;
  e.multiline = true;
  e.rows = 3;
  // Three rows of 22.4 make 67.2, and the padding of 24 brings it to 91.2.
  EXPECT_FLOAT_EQ(te::measure(e, canvas, 300).height, 91.2f);
}

TEST_F(TextFieldTest, HitLineReturnsBoundariesByCharacterMiddles) {
  const std::string text = "abc";
  const float a = w("a"), b = w("b");
  EXPECT_EQ(te::hit_line(canvas, text, 0, 3, false, -5, 16), 0u);
  EXPECT_EQ(te::hit_line(canvas, text, 0, 3, false, 0, 16), 0u);
  // The switch from one boundary to the next happens at the middle of a character, so a point just
  // left of the middle of "a" stays at 0 and one just right of it gives 1.
  EXPECT_EQ(te::hit_line(canvas, text, 0, 3, false, a * 0.5f - 0.1f, 16), 0u);
  EXPECT_EQ(te::hit_line(canvas, text, 0, 3, false, a * 0.5f + 0.1f, 16), 1u);
  EXPECT_EQ(te::hit_line(canvas, text, 0, 3, false, a + b * 0.5f + 0.1f, 16), 2u);
  EXPECT_EQ(te::hit_line(canvas, text, 0, 3, false, 1000, 16), 3u);
  // An empty range has one boundary, and any x returns it.
  EXPECT_EQ(te::hit_line(canvas, text, 2, 2, false, 50, 16), 2u);
  const float bullet = w("\u2022");
  // A masked field measures bullets, not the wide letters behind them. Just past one and a half
  // bullets is beyond the middle of the second, hence 2.
  EXPECT_EQ(te::hit_line(canvas, "WWWW", 0, 4, true, bullet * 1.5f + 0.1f, 16), 2u);
}

TEST_F(TextFieldTest, HitTestNeverLandsInsideAUtf8Character) {
  const std::string text = "héllo €uro wörld ñ 日本語 text that wraps";
  const Rect field{10, 10, 180, 100};
  // The sweep runs past both sides of the field, which spans x 10 to 190, and one of the heights
  // lies in the padding above the text, so clamped points are checked along with direct hits.
  for (bool multiline : {false, true})
    for (float x = 0; x < 220; x += 1.5f)
      for (float y : {12.0f, 40.0f, 70.0f, 105.0f}) {
        const std::size_t off = te::hit_test(canvas, field, text, multiline, false, Point{x, y}, 0,
                                             TextAlign::Start, std::nullopt);
        ASSERT_LE(off, text.size());
        if (off < text.size()) {
          // UTF-8 continuation bytes have 10 as their top two bits. An offset that points at one
          // would split a character.
          ASSERT_NE(static_cast<unsigned char>(text[off]) & 0xC0, 0x80) << off;
        }
      }
  EXPECT_EQ(te::hit_test(canvas, field, "", true, false, Point{50, 50}, 0, TextAlign::Start, std::nullopt),
            0u);
}

TEST_F(TextFieldTest, HitTestPicksTheRowUnderThePointOnMultiLineFields) {
  const std::string text = "aaaa\nbbbb\ncccc";
  // The height holds exactly three rows plus padding, so no row is scrolled away and row k starts
  // at 12 + k × 22.4.
  const Rect field{0, 0, 300, 24 + 3 * 22.4f};
  const float x = 20 + w("aa");  // between the second and third character
  EXPECT_EQ(
      te::hit_test(canvas, field, text, true, false, Point{x, 12 + 5}, 0, TextAlign::Start, std::nullopt),
      2u);
  // The second line starts at byte 5, after "aaaa" and its line feed, and two characters in makes
  // 7.
  EXPECT_EQ(te::hit_test(canvas, field, text, true, false, Point{x, 12 + 22.4f + 5}, 0, TextAlign::Start,
                         std::nullopt),
            7u);
  // A point below the last row counts as being on it: that line starts at byte 10, plus two
  // characters is 12.
  EXPECT_EQ(te::hit_test(canvas, field, text, true, false, Point{x, 500}, 0, TextAlign::Start, std::nullopt),
            12u);
  // A masked multi-line field hit-tests as a single line.
  EXPECT_EQ(
      te::hit_test(canvas, field, text, true, true, Point{1000, 500}, 0, TextAlign::Start, std::nullopt),
      text.size());
}

TEST_F(TextFieldTest, ScrollOffsetKeepsTheCaretInTheRoom) {
  // A room of 200 (field width 240) over a text far wider than it.
  const std::string text(120, 'x');
  const Rect field{0, 0, 240, 48};
  const float px = 16, full = w(text, px), cw = w("x", px);
  // The text must be more than twice as wide as the room. Then the caret at its middle is past the
  // first half of the room and still short of the scroll limit, so the three regimes below stay
  // apart.
  ASSERT_GT(full, 400);
  auto pre = [&](std::size_t c) { return w(std::string(c, 'x'), px); };
  EXPECT_FLOAT_EQ(te::scroll_offset(canvas, field, text, 0, false, px), 0);
  // Rounding down keeps this caret at 90 px or less, under the 100 px where scrolling begins.
  const std::size_t early = std::size_t(90 / cw);
  EXPECT_FLOAT_EQ(te::scroll_offset(canvas, field, text, early, false, px), 0)
      << "caret within the first half";
  const std::size_t middle = 60;
  // Between the two ends the caret is held at the middle of the room, 100 px in.
  EXPECT_FLOAT_EQ(te::scroll_offset(canvas, field, text, middle, false, px), pre(middle) - 100);
  // Centring this caret would scroll past the limit, which is the text's width less the room plus
  // 4 px. The next check shows that an offset beyond the text is taken as its end.
  EXPECT_FLOAT_EQ(te::scroll_offset(canvas, field, text, 119, false, px), full - 200 + 4) << "near the end";
  EXPECT_FLOAT_EQ(te::scroll_offset(canvas, field, text, 9999, false, px), full - 200 + 4);
  EXPECT_FLOAT_EQ(te::scroll_offset(canvas, Rect{0, 0, 2000, 48}, text, 119, false, px), 0) << "all fits";
}

TEST_F(TextFieldTest, AlignOffsetPlacesShortTextInTheRoom) {
  const Rect field{0, 0, 240, 48};
  const float tw = w("abc");
  EXPECT_FLOAT_EQ(te::align_offset(canvas, field, "abc", false, TextAlign::Start, 16), 0);
  // The room is 240 less 40 of padding, so the spare width is 200 - tw: all of it goes before
  // end-aligned text and half of it before centred text.
  EXPECT_FLOAT_EQ(te::align_offset(canvas, field, "abc", false, TextAlign::End, 16), 200 - tw);
  EXPECT_FLOAT_EQ(te::align_offset(canvas, field, "abc", false, TextAlign::Center, 16), (200 - tw) / 2);
  // Text wider than the room gets no shift, not a negative one. A masked field aligns by the width
  // of its bullets.
  EXPECT_FLOAT_EQ(te::align_offset(canvas, field, std::string(200, 'x'), false, TextAlign::End, 16), 0);
  EXPECT_FLOAT_EQ(te::align_offset(canvas, field, "abc", true, TextAlign::End, 16), 200 - w("•••"));
}

TEST_F(TextFieldTest, CaretMovesOverWrappedLines) {
  // The wrap width holds "aaa " but not "aaa a".
  const std::string text = "aaa aaa aaa";
  const Rect field{0, 0, 40 + w("aaa ") + 1, 100};
  // The caret functions take the field and do their own wrapping, so the lines are pinned down
  // first: the offsets below make sense for these three ranges alone.
  const auto lines = te::wrap_text(canvas, text, te::wrap_width(field.width), 16);
  ASSERT_EQ(lines, (std::vector<FieldLine>{{0, 4}, {4, 8}, {8, 11}}));
  EXPECT_EQ(te::cursor_up(canvas, field, text, 1), std::nullopt);
  // Moving keeps the horizontal position. Offset 1 is one character into the first line, and one
  // character into the second is 4 + 1 = 5. No result means there is no line in that direction.
  EXPECT_EQ(te::cursor_down(canvas, field, text, 1), 5u);
  EXPECT_EQ(te::cursor_down(canvas, field, text, 6), 10u);
  EXPECT_EQ(te::cursor_down(canvas, field, text, 10), std::nullopt);
  EXPECT_EQ(te::cursor_up(canvas, field, text, 10), 6u);
  EXPECT_EQ(te::line_start(canvas, field, text, 6), 4u);
  // The end of a line broken at a space is after the space, the next line's start; the caret there
  // belongs to the first of the two lines.
  EXPECT_EQ(te::line_end(canvas, field, text, 1), 4u);
  EXPECT_EQ(te::line_start(canvas, field, text, 4), 0u);
  // Offset 4 sits at the far end of the first line, so moving down lands at the far end of the
  // second, which is 8.
  EXPECT_EQ(te::cursor_down(canvas, field, text, 4), 8u);
  EXPECT_EQ(te::line_end(canvas, field, text, 999), 11u);
}

TEST_F(TextFieldTest, MeasureFollowsTheLayout) {
  element::TextEdit e;
  e.multiline = true;
  e.password = true;
  e.rows = 4;
  EXPECT_EQ(te::measure(e, canvas, 300), (Element::Size{300, 48})) << "masked multi-line is single-line";
  // A revealed password is no longer masked, so the four rows count again: 4 × 22.4 + 24 = 113.6.
  e.password_toggle = PasswordToggle{true, {}};
  EXPECT_EQ(te::measure(e, canvas, 300), (Element::Size{300, 4 * 22.4f + 24}));
  element::TextEdit s;
  s.width = Length::px(500);
  s.height = Length::px(40);
  // A fixed width is capped by what is available, 300 here, while a fixed height replaces the
  // usual 48.
  EXPECT_EQ(te::measure(s, canvas, 300), (Element::Size{300, 40}));
  EXPECT_EQ(te::measure(s, canvas, 600), (Element::Size{500, 40}));
}

class TextFieldPaintTest : public TextFieldTest {
 protected:
  theme::CorePalette pal = theme::palette();
  // The ink a colour leaves in a column range of one row.
  bool row_has(float y, float x0, float x1, Color c, int tol = 40) {
    // One matching pixel is enough, because glyph edges blend with the background and few pixels
    // carry the full colour.
    for (float x = x0; x < x1; x += 1)
      if (near(at(x, y), bytes(c), tol)) return true;
    return false;
  }
};

TEST_F(TextFieldPaintTest, FrameBorderAndFillFollowFocus) {
  element::TextEdit e;
  const Rect r{20, 20, 300, 48};
  te::paint(e, canvas, r, false, 0, 0);
  // The first probe is the centre of the frame, the second the middle of its top edge.
  EXPECT_TRUE(near(at(170, 44), bytes(pal.surface_alt))) << "fill";
  EXPECT_TRUE(near(at(170, 20), bytes(pal.divider), 60)) << "unfocused border";
  // Without clearing, pixels of the earlier paint would remain, and the frameless check for zero
  // alpha would fail.
  canvas.clear_transparent();
  te::paint(e, canvas, r, true, 0, 0);
  EXPECT_TRUE(near(at(170, 20), bytes(pal.text_primary), 60)) << "focused border";
  canvas.clear_transparent();
  e.frameless = true;
  te::paint(e, canvas, r, false, 0, 0);
  EXPECT_EQ(at(170, 44).a, 0) << "frameless";
}

TEST_F(TextFieldPaintTest, EmptyFocusedFieldShowsPlaceholderAndCaretAtTheOrigin) {
  element::TextEdit e;
  e.placeholder = "Search";
  const Rect r{0, 0, 300, 48};
  te::paint(e, canvas, r, true, 0, 0);
  // Caret: 2 px at x = 20, px + 4 high, centred.
  EXPECT_TRUE(near(at(20.5f, 24), bytes(pal.text_primary), 20));
  // The scan starts at x = 22, just past the caret, whose primary colour would otherwise count as
  // ink in the second check.
  EXPECT_TRUE(row_has(24, 22, 22 + w("Search"), pal.text_secondary, 60)) << "placeholder ink";
  EXPECT_FALSE(row_has(24, 22, 22 + w("Search"), pal.text_primary, 10));
}

TEST_F(TextFieldPaintTest, MaskedTextDrawsBulletsAndTheEyeIcon) {
  element::TextEdit e;
  e.text = "iiiiiiii";
  e.password = true;
  e.password_toggle = PasswordToggle{false, {}};
  const Rect r{0, 0, 300, 48};
  te::paint(e, canvas, r, false, 0, 0);
  const float bullets = w(te::mask(e.text));
  // Bullets are wider than the thin letters: ink reaches past where the plain text would end.
  ASSERT_GT(bullets, w(e.text) + 4);
  EXPECT_TRUE(row_has(24, 20 + w(e.text) + 2, 20 + bullets - 1, pal.text_primary, 90));
  // The eye sits in the rightmost 38 px, tinted with the secondary text colour.
  EXPECT_TRUE(row_has(24, 300 - 38, 300, pal.text_secondary, 40)) << "eye icon";
  canvas.clear_transparent();
  e.password_toggle->revealed = true;
  te::paint(e, canvas, r, false, 0, 0);
  EXPECT_FALSE(row_has(24, 20 + w(e.text) + 2, 20 + bullets - 1, pal.text_primary, 90)) << "clear text";
}

TEST_F(TextFieldPaintTest, SelectionAndCaretOnASingleLine) {
  element::TextEdit e;
  e.text = "hello world";
  const Rect r{0, 0, 300, 48};
  // The caret is at 11 and the anchor at 6, so the selection runs backwards from the caret and
  // still covers "world".
  te::paint(e, canvas, r, true, 11, 6);
  const float sx = 20 + w("hello "), ex = 20 + w("hello world");
  const Color sel = pal.accent.with_alpha(0.35f);
  // Inside the selection near its top edge (above the glyphs): the selection colour over the frame fill.
  const auto p = at((sx + ex) / 2, 8);
  // The accent laid over the fill lowers red clearly and leaves blue about as it was, so the two
  // channels together tell a tint from plain darkening.
  EXPECT_GT(int(p.b), int(bytes(pal.surface_alt).b) - 5);
  EXPECT_LT(int(p.r), int(bytes(pal.surface_alt).r) - 40) << "accent tint";
  (void)sel;
  EXPECT_TRUE(near(at(ex + 1, 24), bytes(pal.text_primary), 30)) << "caret after the text";
  EXPECT_TRUE(near(at(sx - 6, 8), bytes(pal.surface_alt), 3)) << "no selection before it";
}

TEST_F(TextFieldPaintTest, MultiLineSelectionCoversEachPieceAndTheCaretFollowsItsLine) {
  element::TextEdit e;
  e.multiline = true;
  e.text = "aaa\nbbb\nccc";
  const Rect r{0, 0, 300, 24 + 3 * 22.4f};
  // The anchor at 1 is after the first "a" and the caret at 9 after the first "c", so the
  // selection covers part of the first row, the whole second and one letter of the third.
  te::paint(e, canvas, r, true, 9, 1);
  // Row k spans top + k × 22.4; probe near the top of each row (above the glyphs).
  const float top = 12;
  auto tinted = [&](float x, float y) { return int(at(x, y).r) < int(bytes(pal.surface_alt).r) - 40; };
  EXPECT_TRUE(tinted(20 + w("aa"), top + 1)) << "first row from the anchor";
  EXPECT_FALSE(tinted(20 + w("a") / 2, top + 1)) << "before the anchor";
  EXPECT_TRUE(tinted(20 + w("b") / 2, top + 22.4f + 1)) << "whole middle row";
  EXPECT_TRUE(tinted(20 + w("c") / 2, top + 2 * 22.4f + 1)) << "last row up to the caret";
  EXPECT_FALSE(tinted(20 + w("cc") + 3, top + 2 * 22.4f + 1)) << "after the caret";
  // Caret: x = 20 + width of "c", y from 14 + 2 rows.
  EXPECT_TRUE(near(at(20 + w("c") + 0.5f, 14 + 2 * 22.4f + 10), bytes(pal.text_primary), 30));
}

TEST_F(TextFieldPaintTest, NothingOfTheTextIsDrawnOutsideTheCurrentClip) {
  element::TextEdit e;
  e.text = "hello";
  const Rect r{0, 0, 300, 48};
  const Rect elsewhere{0, 200, 50, 50};
  canvas.set_clip(std::span(&elsewhere, 1));
  // Text, selection and caret are all requested, so each has a chance to leak out of the clip. The
  // clip set by the caller must also be back in place afterwards.
  te::paint(e, canvas, r, true, 5, 0);
  EXPECT_EQ(canvas.clip_rects(), std::vector<Rect>{elsewhere}) << "clip restored";
  canvas.reset_clip();
  // This pixel is inside the field, where the text would be. Zero alpha shows that not even the
  // frame's fill got past the clip.
  EXPECT_EQ(at(25, 24).a, 0);
}

}  // namespace
}  // namespace ovk::widgets_test
