/*
 * Follows text from shaping, through measuring and the glyph cache, to the pixels on a canvas. The
 * tests check which font supplies each glyph, the visual order of mixed left-to-right and
 * right-to-left text, when the two caches fill and empty, and how glyphs are cut and blended.
 * Expected glyphs come from shaping the pieces separately rather than from fixed numbers, but the
 * Arabic tests need an installed Arabic fallback font. The shaping cache is shared by all
 * canvases, so it is cleared before tests start counting, while each canvas has its own glyph
 * cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "fonts/font_tree.hpp"
#include "ovk/render/software_canvas.hpp"
#include "render/pixels.hpp"
#include "system_fonts.hpp"
#include "text_shaping.hpp"

namespace ovk::render {
namespace {

using testing::pixel;
using testing::Px;
using text_shaping::shape_text;

const std::string kArabic = "\u0633\u0644\u0627\u0645";  // salam

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { text_shaping::clear_shaping_cache(); }
  system_fonts::FontLibrary& fonts = system_fonts::system_library();
  // Text drawn or measured with a null font on a default canvas uses this one, so glyphs can be
  // looked up under it.
  FontRef primary = system_fonts::primary_font();
};

TEST_F(TextTest, OnlyTheFirstParagraphIsShapedAndMeasured) {
  SoftwareCanvas c(10, 10);
  // The line break belongs to the first paragraph and may have a width of its own, so the
  // reference strings keep their break instead of being a bare "ab".
  const float first = c.measure_text("ab\n", nullptr, 20);
  EXPECT_EQ(c.measure_text("ab\ncd", nullptr, 20), first);
  EXPECT_EQ(c.measure_text("ab\r\ncd", nullptr, 20), c.measure_text("ab\r\n", nullptr, 20));
  EXPECT_GT(first, c.measure_text("a", nullptr, 20));
  EXPECT_EQ(shape_text("ab\ncdef", primary, 20, fonts)->size(),
            shape_text("ab\n", primary, 20, fonts)->size());
}

std::vector<std::uint16_t> ids(const text_shaping::ShapedText& t, std::size_t from, std::size_t to) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = from; i < to; ++i) out.push_back(t[i].glyph_id);
  return out;
}

TEST_F(TextTest, ArabicInsideLatinIsItsOwnRightToLeftRunInTheArabicFallback) {
  // Index 4 in the fallback list has to be the Arabic font; the Arabic tests rely on that
  // position.
  auto arabic_font = fonts.load_fallback_font(4);
  ASSERT_TRUE(arabic_font) << "NotoSansArabic is installed by scripts/install-deps";
  auto shaped = shape_text("abc " + kArabic + " def", primary, 20, fonts);
  std::vector<std::size_t> arabic;
  for (std::size_t i = 0; i < shaped->size(); ++i)
    if ((*shaped)[i].font == *arabic_font)
      arabic.push_back(i);
    else
      EXPECT_EQ((*shaped)[i].font, primary) << i;
  ASSERT_FALSE(arabic.empty());
  // Visual order: "abc " then the Arabic word then " def", the word's glyphs right to left.
  EXPECT_EQ(arabic.front(), 4u);
  // Equal counts mean that the Arabic glyphs form one block with no glyph of another font between
  // them.
  EXPECT_EQ(arabic.back() - arabic.front() + 1, arabic.size());
  EXPECT_EQ(shaped->size() - arabic.back() - 1, 4u);
  std::vector<std::uint16_t> rtl;
  // Shaping the word alone, as a right-to-left run, gives the glyphs that the mixed text must
  // contain.
  for (const auto& g : text_shaping::shape_run(kArabic, (*arabic_font)->bytes(), 0, 20, true))
    rtl.push_back(std::uint16_t(g.glyph_id));
  EXPECT_EQ(ids(*shaped, arabic.front(), arabic.back() + 1), rtl);
  std::vector<std::uint16_t> ltr;
  for (const auto& g : text_shaping::shape_run(kArabic, (*arabic_font)->bytes(), 0, 20, false))
    ltr.push_back(std::uint16_t(g.glyph_id));
  // If both directions gave the same glyphs, the match above would prove nothing about direction.
  EXPECT_NE(rtl, ltr);
}

TEST_F(TextTest, RightToLeftParagraphPutsTheLatinRunFirst) {
  auto arabic_font = fonts.load_fallback_font(4);
  ASSERT_TRUE(arabic_font);
  auto shaped = shape_text(kArabic + " abc", primary, 20, fonts);
  ASSERT_GE(shaped->size(), 4u);
  // The paragraph takes its direction from its first strong character, which is Arabic here. It
  // therefore reads from the right, and the Latin word that comes last in the string stands at the
  // left.
  EXPECT_EQ(shaped->front().font, primary);
  EXPECT_EQ(shaped->back().font, *arabic_font);
}

std::vector<std::uint16_t> rtl_ids(const std::string& word, const FontRef& font) {
  std::vector<std::uint16_t> out;
  for (const auto& g : text_shaping::shape_run(word, font->bytes(), 0, 20, true))
    out.push_back(std::uint16_t(g.glyph_id));
  return out;
}

// Words of a right-to-left run whose spaces come from another font still read from the right.
TEST_F(TextTest, RightToLeftRunKeepsItsSegmentsInVisualOrder) {
  auto arabic_font = fonts.load_fallback_font(4);
  ASSERT_TRUE(arabic_font);
  // The space must come from the primary font; otherwise the run would not be split into three
  // segments.
  ASSERT_TRUE(primary->has_char(U' '));
  const std::string second = "\u0639\u0644\u064a\u0643\u0645";  // alaykum
  auto shaped = shape_text(kArabic + " " + second, primary, 20, fonts);
  // The expected glyphs are listed from left to right on screen: the second word, the space, then
  // the first word.
  std::vector<std::uint16_t> expected = rtl_ids(second, *arabic_font);
  const std::size_t space_at = expected.size();
  const auto first = rtl_ids(kArabic, *arabic_font);
  auto space = shape_text(" ", primary, 20, fonts);
  ASSERT_EQ(space->size(), 1u);
  expected.push_back((*space)[0].glyph_id);
  expected.insert(expected.end(), first.begin(), first.end());
  EXPECT_EQ(ids(*shaped, 0, shaped->size()), expected);
  ASSERT_EQ(shaped->size(), expected.size());
  EXPECT_EQ((*shaped)[space_at].font, primary);
}

TEST_F(TextTest, CharacterNoFontCoversShowsThePrimaryMissingGlyph) {
  auto shaped = shape_text("\U00013000", primary, 20, fonts);
  ASSERT_EQ(shaped->size(), 1u);
  EXPECT_EQ((*shaped)[0].font, primary);
  // Glyph 0 is a font's glyph for missing characters. It still has a width, so the measured text
  // does not collapse to nothing.
  EXPECT_EQ((*shaped)[0].glyph_id, 0);
  SoftwareCanvas c(10, 10);
  EXPECT_GT(c.measure_text("\U00013000", nullptr, 20), 0);
}

TEST_F(TextTest, GivenFontShapesItsOwnCharactersWithoutFallbacksInstalled) {
  testing::FontTree tree;  // no font files at all: the primary is the stored face, no fallbacks
  system_fonts::FontLibrary bare(tree.files());
  FontRef theme_font = testing::parse_file(testing::kDejaVu);
  SoftwareCanvas c(80, 30, bare);
  auto shaped = shape_text("Hi", theme_font, 20, bare);
  ASSERT_EQ(shaped->size(), 2u);
  EXPECT_EQ((*shaped)[0].font, theme_font);
  float sum = 0;
  for (const auto& g : *shaped) sum += g.x_advance;
  // At scale 1 the measured width is exactly the sum of the advances.
  EXPECT_EQ(c.measure_text("Hi", theme_font, 20), sum);
  // The widths differ, which shows that the given font was used and not the library's primary one.
  EXPECT_NE(c.measure_text("Hi", theme_font, 20), c.measure_text("Hi", nullptr, 20));
  c.draw_text("Hi", kBlack, theme_font, 2, 22, 20);
  EXPECT_TRUE(std::any_of(c.pixels().begin(), c.pixels().end(), [](auto b) { return b != 0; }));
  // A character the given font lacks, with no fallback: its missing glyph.
  auto missing = shape_text("\u0915", theme_font, 20, bare);
  ASSERT_EQ(missing->size(), 1u);
  // The missing glyph comes from the font the caller gave, not from the primary.
  EXPECT_EQ((*missing)[0].font, theme_font);
  EXPECT_EQ((*missing)[0].glyph_id, 0);
}

TEST_F(TextTest, ShapingCacheKeysBySizeAndEmptiesAtItsLimit) {
  SoftwareCanvas c(10, 10);
  (void)c.measure_text("same", nullptr, 14);
  (void)c.measure_text("same", nullptr, 14.5f);
  (void)c.measure_text("same", nullptr, 14);
  // The third call finds the entry for size 14, and the fraction in 14.5 is part of the key, so
  // two entries remain.
  EXPECT_EQ(text_shaping::shaping_cache_size(), 2u);
  c.set_device_scale(2);
  (void)c.measure_text("same", nullptr, 7);  // 7 × 2 = 14 px: already there
  EXPECT_EQ(text_shaping::shaping_cache_size(), 2u);

  text_shaping::clear_shaping_cache();
  // Each number is a different string, so this makes exactly 8192 entries and fills the cache to
  // its limit.
  for (int i = 0; i < 8192; ++i) shape_text(std::to_string(i), primary, 10, fonts);
  EXPECT_EQ(text_shaping::shaping_cache_size(), 8192u);
  shape_text("one more", primary, 10, fonts);
  // A new entry in a full cache empties it first, so only the newest text is left.
  EXPECT_EQ(text_shaping::shaping_cache_size(), 1u);
}

TEST_F(TextTest, EmptyOrUnusableSizesMeasureZeroAndDrawNothing) {
  SoftwareCanvas c(20, 20);
  EXPECT_EQ(c.measure_text("", nullptr, 12), 0);
  for (float size :
       {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(c.measure_text("abc", nullptr, size), 0) << size;
    // Drawing must reject the same sizes as measuring, before a NaN or infinite size gets into any
    // glyph position.
    c.draw_text("abc", kBlack, nullptr, 2, 15, size);
  }
  for (auto b : c.pixels()) ASSERT_EQ(b, 0);
}

struct Rejected {
  const char* name;
  float x, y;
  // Empty means that no clip is set.
  std::vector<Rect> clip;
};

class TextOutsideTheCanvas : public ::testing::TestWithParam<Rejected> {};

// Text that cannot reach the canvas, or any clip rect, is not even shaped.
TEST_P(TextOutsideTheCanvas, IsRejectedBeforeShaping) {
  const auto& p = GetParam();
  // This suite does not use the TextTest fixture, so it has to empty the shared cache itself for
  // the zero below to mean anything.
  text_shaping::clear_shaping_cache();
  SoftwareCanvas c(40, 40);
  if (!p.clip.empty()) c.set_clip(p.clip);
  c.draw_text("never", kBlack, nullptr, p.x, p.y, 10);
  EXPECT_EQ(text_shaping::shaping_cache_size(), 0u);
  for (auto b : c.pixels()) ASSERT_EQ(b, 0);
}

// y is the baseline and the text size is 10. Above and below put the baseline 15.5 pixels outside
// the canvas; in the band cases the text is on the canvas, but the clip starts 8 pixels below the
// baseline or ends 15 above it.
INSTANTIATE_TEST_SUITE_P(Cases, TextOutsideTheCanvas,
                         ::testing::Values(Rejected{"above", 0, -15.5f, {}}, Rejected{"right", 40.5f, 20, {}},
                                           Rejected{"below", 0, 55.5f, {}},
                                           Rejected{"clip_band_below", 0, 20, {{0, 28, 40, 10}}},
                                           Rejected{"clip_band_above", 0, 20, {{0, 0, 40, 5}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, GlyphsCutAtTheLeftEdgeMatchTheSameGlyphsFurtherRight) {
  SoftwareCanvas cut(30, 30), whole(40, 30);
  // The two drawings are exactly 10 pixels apart, so column x here matches column x + 10 there,
  // and the wider canvas has all of those columns.
  cut.draw_text("W", kBlack, nullptr, -6, 24, 24);
  whole.draw_text("W", kBlack, nullptr, 4, 24, 24);
  bool any = false;
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 0; x < 30; ++x) {
      EXPECT_EQ(pixel(cut, x, y), pixel(whole, x + 10, y)) << x << "," << y;
      any = any || pixel(cut, x, y)[3] != 0;
    }
  // Two blank canvases would match as well, so some ink is required.
  EXPECT_TRUE(any);
}

// Finds where the glyphs of a one-glyph text were drawn, from the canvas's glyph cache.
struct Placement {
  // Points into the canvas's glyph cache and owns nothing; null when the text did not give exactly
  // one glyph or the glyph is not cached.
  const RasterGlyph* glyph = nullptr;
  std::int64_t left = 0, top = 0;
};
Placement place_single(const SoftwareCanvas& c, const FontRef& font, std::string_view text, float x, float y,
                       float px) {
  auto shaped = shape_text(text, font, px, system_fonts::system_library());
  Placement p;
  if (shaped->size() != 1) return p;
  const auto& g = (*shaped)[0];
  // The key holds the font's address and the bits of the size, so the caller must pass the same
  // font object and exactly the size that was drawn.
  auto it = c.glyph_cache().find(GlyphKey{g.font.get(), std::bit_cast<std::uint32_t>(px), g.glyph_id});
  if (it == c.glyph_cache().end()) return p;
  p.glyph = &it->second.glyph;
  p.left = std::llround(x + g.x_offset) + p.glyph->xmin;
  // Glyph boxes count upwards from the baseline while rows count downwards. With the baseline at
  // 45, a height of 30 and ymin 0, top is 45 - 30 + 1 = 16, so the last row, 45, is the baseline
  // row itself.
  p.top = std::llround(y - g.y_offset) - (std::int64_t(p.glyph->height) + p.glyph->ymin) + 1;
  return p;
}

TEST_F(TextTest, FullCoverageGivesTheColourBytesAndZeroCoverageLeavesPixels) {
  SoftwareCanvas c(60, 60);
  c.fill(Color{0.4f, 0.8f, 1.0f, 0.3f});  // translucent pixels underneath
  const Px before = pixel(c, 0, 0);
  const Color colour{0.2f, 0.4f, 0.6f, 1};
  c.draw_text("O", colour, nullptr, 10, 45, 40);
  Placement p = place_single(c, primary, "O", 10, 45, 40);
  ASSERT_TRUE(p.glyph);
  ASSERT_GT(p.glyph->width, 0u);
  int full = 0, empty = 0;
  for (std::uint32_t r = 0; r < p.glyph->height; ++r)
    for (std::uint32_t col = 0; col < p.glyph->width; ++col) {
      const auto cov = p.glyph->coverage[r * p.glyph->width + col];
      const auto got = pixel(c, std::uint32_t(p.left + col), std::uint32_t(p.top + r));
      if (cov == 255) {
        // Full coverage by an opaque colour leaves nothing of the translucent background: 0.2, 0.4
        // and 0.6 times 255 are 51, 102 and 153.
        EXPECT_EQ(got, (Px{51, 102, 153, 255}));
        ++full;
      } else if (cov == 0) {
        EXPECT_EQ(got, before);
        ++empty;
      }
    }
  EXPECT_GT(full, 0);
  // Both kinds of pixel must occur, or the loop could pass without checking one of them.
  EXPECT_GT(empty, 0);  // the counter of the O
  EXPECT_EQ(pixel(c, 0, 0), before);
}

TEST_F(TextTest, TextGoesThroughTheClipMask) {
  SoftwareCanvas c(60, 40);
  std::vector<Rect> clip = {{0, 0, 20, 40}};
  c.set_clip(clip);
  c.draw_text("MMMM", kBlack, nullptr, 2, 30, 24);
  bool left = false;
  for (std::uint32_t y = 0; y < 40; ++y)
    for (std::uint32_t x = 0; x < 60; ++x) {
      if (x >= 20)
        ASSERT_EQ(pixel(c, x, y)[3], 0) << x << "," << y;
      else
        left = left || pixel(c, x, y)[3] != 0;
    }
  // Shows that the clip cut the text rather than suppressing it.
  EXPECT_TRUE(left);
}

TEST_F(TextTest, GlyphCacheDropsHalfButKeepsTheGlyphsOfTheTextBeingDrawn) {
  SoftwareCanvas c(8, 8);
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Each step changes the size slightly, and the size is part of the key, so every pass adds new
  // glyphs. The baseline stays inside the canvas, since text that cannot reach it is rejected
  // before any glyph is cached.
  for (int i = 0; c.glyph_cache().size() < kGlyphCacheLimit; ++i)
    c.draw_text(alphabet, kBlack, nullptr, 0, 4, 1.0f + float(i) * 0.01f);
  // One pass can add many glyphs and overshoot the limit, so the real size is read here.
  const std::size_t full = c.glyph_cache().size();
  c.draw_text("xyz", kBlack, nullptr, 0, 4, 30.0f);
  // Half, rounded down, is dropped and x, y and z are added: 101 entries would become 101 - 50 + 3
  // = 54.
  EXPECT_EQ(c.glyph_cache().size(), full - full / 2 + 3);
  auto shaped = shape_text("xyz", primary, 30.0f, fonts);
  for (const auto& g : *shaped)
    EXPECT_TRUE(
        c.glyph_cache().contains(GlyphKey{g.font.get(), std::bit_cast<std::uint32_t>(30.0f), g.glyph_id}));
}

}  // namespace
}  // namespace ovk::render
