// The glyph atlas's shelf packer and cache: placement, shelves, the one reset per text at 8192 entries or
// when the atlas is full, and glyphs that never fit.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "ovk/render/gles_canvas.hpp"

namespace ovk::render {
namespace {

// Exercises the glyph atlas's bookkeeping on the CPU, without a GL context. The packing tests call
// place directly and compare the returned rectangle with the cursor and shelf getters. The Prepare
// fixture runs whole texts through prepare, with callbacks that count glyphs in place of a real
// font and texture, then looks entries up by font, glyph id and size key. Each test starts from a
// new atlas, so positions can be worked out from the origin.
struct PlaceCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> before;  // placed first
  std::uint32_t w, h;
  // Empty when the atlas must refuse the glyph. AtlasRect lists width and height before x and y.
  std::optional<AtlasRect> want;
  // The height counts the one-texel gap, so a glyph 12 high gives 13; a refused glyph must leave
  // both values as they were.
  std::uint32_t shelf_top_after, shelf_height_after;
};

class ShelfPacking : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ShelfPacking, PlacesOnTheShelfOrStartsANewOne) {
  const PlaceCase& c = GetParam();
  GlyphAtlas atlas;
  for (auto [w, h] : c.before) ASSERT_TRUE(atlas.place(w, h).has_value());
  EXPECT_EQ(atlas.place(c.w, c.h), c.want);
  EXPECT_EQ(atlas.shelf_top(), c.shelf_top_after);
  EXPECT_EQ(atlas.shelf_height(), c.shelf_height_after);
}

// In row_full_starts_shelf the first shelf is 20 + 1 = 21 high, so the next starts at y = 21 and
// is 7 + 1 = 8 high. A side of 2047 plus its gap fills the 2048 texels exactly, so 2048 is refused
// even in an empty atlas.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShelfPacking,
    ::testing::Values(
        PlaceCase{"first_at_origin", {}, 10, 12, AtlasRect{10, 12, 0, 0}, 0, 13},
        PlaceCase{"second_right_of_first", {{10, 12}}, 5, 5, AtlasRect{5, 5, 11, 0}, 0, 13},
        // 49 glyphs of 40 leave the cursor at 2009 + 1 = 2010 (each takes 41 texels with its gap).
        PlaceCase{"row_full_starts_shelf", std::vector<std::pair<std::uint32_t, std::uint32_t>>(49, {40, 20}),
                  40, 7, AtlasRect{40, 7, 0, 21}, 21, 8},
        PlaceCase{"too_wide", {}, 2048, 1, std::nullopt, 0, 0},
        PlaceCase{"too_tall", {}, 1, 2048, std::nullopt, 0, 0},
        PlaceCase{"widest_that_fits", {}, 2047, 2047, AtlasRect{2047, 2047, 0, 0}, 0, 2048}),
    [](const auto& i) { return i.param.name; });

TEST(ShelfPacking, CursorAt2010MovesA40WideGlyphToANewShelf) {
  GlyphAtlas atlas;
  for (int i = 0; i < 48; ++i) ASSERT_TRUE(atlas.place(40, 30));
  // One texel wider than the rest to bring the cursor to 2010, where a glyph of 40 would end at
  // 2050, past 2048. Being only 12 high, it leaves the shelf height at 30 + 1 = 31.
  ASSERT_TRUE(atlas.place(41, 12));
  ASSERT_EQ(atlas.cursor_x(), 2010u);  // 48 × 41 + 42
  const auto r = atlas.place(40, 10);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x, 0u);
  EXPECT_EQ(r->y, 31u) << "old shelf top + shelf height";
}

TEST(ShelfPacking, AtlasFullWhenShelvesReachTheBottom) {
  GlyphAtlas atlas;
  ASSERT_TRUE(atlas.place(2000, 2000));
  EXPECT_FALSE(atlas.place(100, 100).has_value()) << "new shelf at 2001 + 100 ≥ 2048";
}

// Sizes outside the key's range are clamped: converting an out-of-range float to an integer is
// undefined in C++.
TEST(SizeKey, QuantisesToATenthOfAPixel) {
  EXPECT_EQ(GlyphAtlas::size_key(14.0f), GlyphAtlas::size_key(14.05f));
  EXPECT_NE(GlyphAtlas::size_key(14.0f), GlyphAtlas::size_key(14.1f));
  EXPECT_EQ(GlyphAtlas::size_key(-3.0f), 0u);
  EXPECT_EQ(GlyphAtlas::size_key(1e12f), 4294967295u);
}

// A rasteriser that counts its calls and gives every glyph id its own bitmap size.
class Prepare : public ::testing::Test {
 protected:
  // A made-up address that serves only as the font's identity: it must not be dereferenced, and
  // the deleter does nothing because nothing was allocated.
  FontRef font_ =
      std::shared_ptr<const FontHandle>(reinterpret_cast<const FontHandle*>(0x1000), [](auto*) {});
  std::map<std::uint16_t, std::pair<std::uint32_t, std::uint32_t>> sizes_;
  // Both counters run on across prepare calls, so a test sets them to 0 to count just the next
  // call.
  int rasterised_ = 0;
  int uploads_ = 0;

  std::vector<AtlasGlyph> glyphs(std::initializer_list<std::uint16_t> ids) {
    std::vector<AtlasGlyph> out;
    for (auto id : ids) out.push_back({font_, id});
    return out;
  }
  void prepare(GlyphAtlas& atlas, const std::vector<AtlasGlyph>& g, std::uint32_t sk = 140) {
    atlas.prepare(
        g, sk,
        [&](const AtlasGlyph& ag) {
          ++rasterised_;
          auto it = sizes_.find(ag.glyph_id);
          const auto [w, h] =
              it == sizes_.end() ? std::pair<std::uint32_t, std::uint32_t>{8, 10} : it->second;
          return AtlasBitmap{0, 0, w, h, std::vector<std::uint8_t>(std::size_t(w) * h, 255)};
        },
        [&](const AtlasBitmap&, const AtlasRect&) { ++uploads_; });
  }
};

TEST_F(Prepare, SpacesAreCachedWithEmptyRectanglesAndNotUploaded) {
  sizes_[3] = {0, 0};
  GlyphAtlas atlas;
  prepare(atlas, glyphs({3, 3, 3}));
  EXPECT_EQ(rasterised_, 1);
  EXPECT_EQ(uploads_, 0);
  const AtlasEntry* e = atlas.find(GlyphAtlas::key_for({font_, 3}, 140));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->rect.empty());
}

TEST_F(Prepare, KnownGlyphsAreNotRasterisedAgain) {
  GlyphAtlas atlas;
  prepare(atlas, glyphs({1, 2}));
  prepare(atlas, glyphs({2, 1, 2}));
  EXPECT_EQ(rasterised_, 2);
  EXPECT_EQ(uploads_, 2);
  prepare(atlas, glyphs({1}), 141);  // another size is another glyph
  EXPECT_EQ(rasterised_, 3);
}

TEST_F(Prepare, At8192EntriesANewGlyphResetsAndTheTextStartsOver) {
  GlyphAtlas atlas;
  // 8192 empty entries fill the cache without using texels.
  std::vector<AtlasGlyph> many;
  for (std::uint32_t i = 0; i < 8192; ++i) {
    sizes_[std::uint16_t(i)] = {0, 0};
    many.push_back({font_, std::uint16_t(i)});
  }
  prepare(atlas, many);
  ASSERT_EQ(atlas.entries(), 8192u);
  rasterised_ = 0;
  // Glyph 5 is cached (empty); 60000 is new and has texels.
  prepare(atlas, glyphs({5, 60000}));
  EXPECT_EQ(atlas.entries(), 2u) << "the cache holds just this text's glyphs";
  // Glyph 5 is needed again because the reset drops its entry as well; being empty, it adds no
  // upload.
  EXPECT_EQ(rasterised_, 3) << "60000 before the reset, then 5 and 60000 again";
  EXPECT_EQ(uploads_, 1);
  const AtlasEntry* e = atlas.find(GlyphAtlas::key_for({font_, 60000}, 140));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->rect, (AtlasRect{8, 10, 0, 0}));
}

// A height of 2048 is one more than the tallest that fits, so a reset cannot help glyph 9; without
// the limit of one reset per text it would start over for ever.
TEST_F(Prepare, AGlyphThatNeverFitsResetsOnceAndIsLeftUndrawn) {
  sizes_[9] = {100, 2048};
  GlyphAtlas atlas;
  prepare(atlas, glyphs({1, 2}));
  ASSERT_EQ(atlas.cursor_x(), 18u);
  rasterised_ = 0;
  uploads_ = 0;
  prepare(atlas, glyphs({1, 9, 2}));
  // 9 does not fit: reset, start over (1, 9 again, 2); 9 stays empty and nothing resets a second time.
  EXPECT_EQ(rasterised_, 4);
  EXPECT_EQ(uploads_, 2);
  const AtlasEntry* huge = atlas.find(GlyphAtlas::key_for({font_, 9}, 140));
  ASSERT_NE(huge, nullptr);
  EXPECT_TRUE(huge->rect.empty());
  const AtlasEntry* two = atlas.find(GlyphAtlas::key_for({font_, 2}, 140));
  ASSERT_NE(two, nullptr);
  // At x = 9, right behind glyph 1, so the glyph that did not fit took no texels.
  EXPECT_EQ(two->rect, (AtlasRect{8, 10, 9, 0}));
}

}  // namespace
}  // namespace ovk::render
