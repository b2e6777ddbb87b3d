/*
 * Checks how a family, weight and style resolve to a font face, first through lookup_font on plain
 * tables and then through a SoftwareCanvas. The table tests pass faces and fallback lists straight
 * in and compare the returned handles. The canvas test installs a small FontLookup and checks that
 * a family it doesn't know ends at the primary font.
 */
#include "ovk/render/font_registry.hpp"

#include <gtest/gtest.h>

#include "fonts/font_tree.hpp"
#include "ovk/render/software_canvas.hpp"
#include "text_shaping.hpp"

namespace ovk::render {
namespace {

class FontLookupTest : public ::testing::Test {
 protected:
  // Distinct handles stand for the theme's faces; which file backs each does not matter here.
  FontRef a = testing::parse_file(testing::kDejaVu);
  FontRef b = testing::parse_file(testing::kDejaVu);
  FontRef c = testing::parse_file(testing::kDejaVu);
};

TEST_F(FontLookupTest, ExactThenNearestWeightThenAnyStyle) {
  FontFaces faces = {{{"Body", 300, FontStyle::Normal}, a},
                     {{"Body", 700, FontStyle::Normal}, b},
                     {{"Body", 400, FontStyle::Italic}, c},
                     {{"Accent", 500, FontStyle::Italic}, c}};
  EXPECT_EQ(lookup_font(faces, {}, "Body", 700, FontStyle::Normal), b);
  auto mid = lookup_font(faces, {}, "Body", 500, FontStyle::Normal);
  ASSERT_TRUE(mid);
  // 500 lies 200 from both 300 and 700, so either face is accepted and the tie is left open.
  EXPECT_TRUE(*mid == a || *mid == b);
  EXPECT_EQ(lookup_font(faces, {}, "Body", 650, FontStyle::Normal), b);
  // Same style wins over a nearer weight of the other style.
  EXPECT_EQ(lookup_font(faces, {}, "Body", 400, FontStyle::Normal), a);
  // Only an italic face: it is returned for a regular request.
  EXPECT_EQ(lookup_font(faces, {}, "Accent", 500, FontStyle::Normal), c);
  EXPECT_FALSE(lookup_font(faces, {}, "Missing", 400, FontStyle::Normal));
}

TEST_F(FontLookupTest, FallbackFamiliesInOrderAndCyclesEnd) {
  FontFaces faces = {{{"Second", 400, FontStyle::Normal}, b}, {{"Third", 400, FontStyle::Normal}, c}};
  FontFallbacks fallbacks = {{"Brand", {"Nowhere", "Second", "Third"}},
                             {"Loop", {"Loop2"}},
                             {"Loop2", {"Loop", "Third"}},
                             {"Selfish", {"Selfish"}}};
  EXPECT_EQ(lookup_font(faces, fallbacks, "Brand", 400, FontStyle::Normal), b);
  // Loop leads to Loop2, whose list names Loop again before Third; the search must get past the
  // repeat to reach c.
  EXPECT_EQ(lookup_font(faces, fallbacks, "Loop", 400, FontStyle::Normal), c);
  EXPECT_FALSE(lookup_font(faces, fallbacks, "Selfish", 400, FontStyle::Normal));
}

// Ignores weight and style; nullopt for other families is what sends the canvas to its primary
// font.
class OneFaceRegistry : public FontLookup {
 public:
  explicit OneFaceRegistry(FontRef f) : f_(std::move(f)) {}
  std::optional<FontRef> lookup(std::string_view family, std::uint16_t, FontStyle) const override {
    if (family == "Brand") return f_;
    return std::nullopt;
  }

 private:
  FontRef f_;
};

TEST_F(FontLookupTest, CanvasAsksTheRegistryAndFallsBackToPrimary) {
  SoftwareCanvas canvas(4, 4);
  EXPECT_EQ(canvas.font_for("Brand", 400, FontStyle::Normal), canvas.primary_font());
  (void)canvas.measure_text("cached", nullptr, 12);
  // Without an entry here, the zero expected after set_font_registry would prove nothing.
  ASSERT_GT(text_shaping::shaping_cache_size(), 0u);
  canvas.set_font_registry(std::make_shared<OneFaceRegistry>(a));
  EXPECT_EQ(text_shaping::shaping_cache_size(), 0u);
  EXPECT_EQ(canvas.font_for("Brand", 400, FontStyle::Normal), a);
  EXPECT_EQ(canvas.font_for("Other", 400, FontStyle::Normal), canvas.primary_font());
  // Layers share the registry.
  SoftwareCanvas layer = canvas.new_layer(2, 2);
  EXPECT_EQ(layer.font_for("Brand", 400, FontStyle::Normal), a);
}

}  // namespace
}  // namespace ovk::render
