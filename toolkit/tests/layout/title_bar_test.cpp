/*
 * Draws the title bar and the fallback notice on software canvases and checks them by the returned
 * close rectangle and by single pixels. An untouched pixel reads as (0, 0, 0, 0), which is how the
 * tests tell that nothing was drawn there. Each drawing starts on a new canvas, so no earlier one
 * can show through.
 */
#include "title_bar.hpp"

#include <gtest/gtest.h>

#include "render/pixels.hpp"

namespace ovk {
namespace {

using testing::pixel;
using testing::Px;

render::Canvas make(std::uint32_t w, std::uint32_t h) {
  return render::Canvas(render::SoftwareCanvas(w, h));
}

TEST(TitleBar, CloseButtonSitsAtTheRightEnd) {
  struct Case {
    float height, scale;
    Rect close;
  };
  // With height h and scale s the side is h - 8s, placed 4s down and 8s from the right end: 72 and
  // 2 give a side of 56, x = 400 - 56 - 16 = 328 and y = 8. A zero or negative height gives an
  // empty rectangle.
  const Case cases[] = {
      {0, 1, {0, 0, 0, 0}},           {-3, 1, {0, 0, 0, 0}},
      {40, 1, {400 - 40, 4, 32, 32}}, {72, 2, {400 - 56 - 16, 8, 56, 56}},
      {16, 2, {400 - 16, 8, 0, 0}},  // a bar of 8 × scale: a button of side 0
  };
  for (const Case& k : cases) {
    auto c = make(400, 100);
    EXPECT_EQ(draw_title_bar(c, "Title", 400, k.height, k.scale), k.close);
  }
}

TEST(TitleBar, DrawsTheBarAndNothingWithoutHeight) {
  auto none = make(400, 100);
  draw_title_bar(none, "Title", 400, 0, 1);
  EXPECT_EQ(pixel(*none.software(), 2, 2), (Px{0, 0, 0, 0}));

  auto c = make(400, 100);
  const Rect close = draw_title_bar(c, "", 400, 40, 1);
  EXPECT_EQ(pixel(*c.software(), 2, 2), (Px{38, 38, 46, 255}));  // (0.15, 0.15, 0.18)
  EXPECT_EQ(pixel(*c.software(), 2, 60), (Px{0, 0, 0, 0}));      // below the bar
  // The X crosses the close button's centre in white.
  const Px centre = pixel(*c.software(), static_cast<std::uint32_t>(close.x + close.width / 2),
                          static_cast<std::uint32_t>(close.y + close.height / 2));
  EXPECT_GT(centre.r, 200);
}

TEST(FallbackNotice, DrawnOnlyForTheFallbackTheme) {
  auto off = make(600, 60);
  draw_fallback_notice(off, 600, 1, false);
  EXPECT_EQ(pixel(*off.software(), 1, 1), (Px{0, 0, 0, 0}));

  auto on = make(600, 60);
  draw_fallback_notice(on, 600, 2, true);
  EXPECT_EQ(pixel(*on.software(), 1, 1), (Px{191, 25, 25, 255}));
  EXPECT_EQ(pixel(*on.software(), 1, 47), (Px{191, 25, 25, 255}));  // 24 × scale high
  EXPECT_EQ(pixel(*on.software(), 1, 48), (Px{0, 0, 0, 0}));
  EXPECT_EQ(kFallbackNotice.size(), 51u);
}

TEST(FallbackNotice, NarrowSurfaceStartsTheTextSixPixelsIn) {
  auto c = make(80, 30);
  draw_fallback_notice(c, 80, 1, true);
  bool text_left = false, text_right = false;
  for (std::uint32_t y = 0; y < 24; ++y) {
    for (std::uint32_t x = 0; x < 80; ++x) {
      // Whatever is not exactly the background counts as text, blended glyph edges included.
      if (pixel(*c.software(), x, y) == Px{191, 25, 25, 255}) continue;
      (x < 6 ? text_left : text_right) = true;
    }
  }
  EXPECT_FALSE(text_left);
  EXPECT_TRUE(text_right);
}

}  // namespace
}  // namespace ovk
