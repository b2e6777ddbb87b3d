// Lanczos3 fitting of raster icons.
#include "launcher/resample.hpp"

#include <gtest/gtest.h>

#include "launcher/icon_fixtures.hpp"

namespace halvoris::launcher::icon_cache {
namespace {

namespace fx = testing::icons;
using fx::Rgba;

// Pixels lie row by row with four bytes each, so (x, y) starts at byte (y * width + x) * 4. The
// cast widens y first, which keeps the product out of 32-bit arithmetic. There is no range check,
// so a probe must lie inside the image.
Rgba at(const ovk::Image& img, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

// The longer side takes the bound and the other is scaled by the same factor and rounded: 3x2 in
// 64 gives 2 * 64 / 3 = 42.7, so 43. Small sizes grow (16x16 becomes 64x64), a side that would
// round to 0 stays at 1 (4096x1), and a zero side yields the full square.
TEST(FitInside, KeepsAspectRounded) {
  struct Case {
    std::uint32_t w, h, bound;
    FitSize want;
  };
  for (const Case& c : {Case{256, 128, 64, {64, 32}}, Case{128, 256, 64, {32, 64}}, Case{16, 16, 64, {64, 64}},
                        Case{3, 2, 64, {64, 43}}, Case{4096, 1, 64, {64, 1}}, Case{100, 33, 10, {10, 3}},
                        Case{0, 5, 8, {8, 8}}}) {
    EXPECT_EQ(fit_inside(c.w, c.h, c.bound), c.want) << c.w << "x" << c.h << " in " << c.bound;
  }
}

TEST(ResizeLanczos3, Pixels) {
  struct Case {
    const char* name;
    ovk::Image src;
    std::uint32_t w, h;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, Rgba>> probes;
    int margin;
  };
  const Rgba red{255, 0, 0, 255};
  const std::vector<Case> cases = {
      {"FlatColourStaysFlatWhenShrunk", fx::paint(97, 61, [&](auto, auto) { return Rgba{30, 140, 220, 255}; }), 13, 9,
       {{0, 0, {30, 140, 220, 255}}, {6, 4, {30, 140, 220, 255}}, {12, 8, {30, 140, 220, 255}}}, 1},
      {"FlatColourStaysFlatWhenEnlarged", fx::paint(3, 3, [&](auto, auto) { return Rgba{200, 10, 90, 128}; }), 40, 40,
       {{0, 0, {200, 10, 90, 128}}, {39, 20, {200, 10, 90, 128}}}, 1},
      {"FineCheckerAveragesToGrey",
       fx::paint(64, 64, [](auto x, auto y) { return (x + y) % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; }), 8,
       8, {{4, 4, {128, 128, 128, 255}}}, 3},
      // Transparent pixels carry green that nobody sees; filtering straight alpha would smear it into the
      // red edge.
      {"ClearNeighboursDoNotBleed",
       fx::paint(64, 64, [&](auto x, auto) { return x < 32 ? red : Rgba{0, 255, 0, 0}; }), 16, 16,
       {{3, 8, red}, {13, 8, {0, 0, 0, 0}}}, 0},
      {"SameSizeIsIdentity", fx::paint(5, 4, [](auto x, auto y) {
         // The largest values, 4 * 50 = 200 and 3 * 60 = 180, fit in a byte, and no two pixels
         // share a colour, so a shifted or swapped axis shows up in the probes.
         return Rgba{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 60), 7, 255};
       }),
       5, 4, {{0, 0, {0, 0, 7, 255}}, {4, 3, {200, 180, 7, 255}}, {2, 1, {100, 60, 7, 255}}}, 0},
  };
  for (const Case& c : cases) {
    const ovk::Image out = resize_lanczos3(c.src, c.w, c.h);
    ASSERT_EQ(out.width, c.w) << c.name;
    ASSERT_EQ(out.height, c.h) << c.name;
    // This stops the test on a mismatch because at() below indexes the buffer unchecked.
    ASSERT_EQ(out.rgba.size(), static_cast<std::size_t>(c.w) * c.h * 4) << c.name;
    for (const auto& [x, y, want] : c.probes) {
      const Rgba got = at(out, x, y);
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(got[ch], want[ch], c.margin) << c.name << " at " << x << "," << y << " channel " << ch;
    }
  }
  // Edge pixels of the shrunk half-and-half: wherever the result is partly opaque its colour is pure red.
  const ovk::Image edge = resize_lanczos3(cases[3].src, 16, 16);
  // The source is taken by position, so a case inserted before ClearNeighboursDoNotBleed must move
  // the index 3 above. Its red half ends at column 32 of 64, which is x = 8 of 16, and the scan
  // crosses that border.
  for (std::uint32_t x = 0; x < 16; ++x) {
    const Rgba p = at(edge, x, 8);
    if (p[3] > 0) {
      EXPECT_EQ(p[1], 0) << "green bled into x = " << x;
    }
  }
}

}  // namespace
}  // namespace halvoris::launcher::icon_cache
