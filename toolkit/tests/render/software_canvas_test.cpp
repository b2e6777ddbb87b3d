/*
 * Checks the software canvas by drawing on very small surfaces and comparing exact stored bytes.
 * The tests cover clipping, clearing, shapes and strokes, opacity, resizing, copying out and
 * layers, then the Canvas wrapper that forwards to this back end. Most shapes have edges on whole
 * pixels, so the expected values do not depend on antialiasing. Clip, opacity and device scale are
 * state of the canvas that later calls pick up, so the order of setting and drawing matters in
 * each test.
 */
#include "ovk/render/software_canvas.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "ovk/render/canvas.hpp"
#include "render/pixels.hpp"

namespace ovk::render {
namespace {

using testing::pixel;
using testing::Px;

constexpr Px kClear{0, 0, 0, 0};
constexpr Color kRed{1, 0, 0, 1};

TEST(SoftwareCanvas, NewCanvasIsTransparentAndUnclipped) {
  SoftwareCanvas c(3, 2);
  EXPECT_EQ(c.pixels().size(), 3u * 2 * 4);
  for (auto b : c.pixels()) EXPECT_EQ(b, 0);
  // A null mask means that there is no clip, not that everything is clipped away.
  EXPECT_FALSE(c.clip_mask());
  EXPECT_EQ(c.device_scale(), 1.0f);
  EXPECT_EQ(c.opacity(), 1.0f);
  EXPECT_FALSE(c.viewport_override());
}

// The pixels are R, G, B, A in memory whatever order the rasteriser keeps internally.
TEST(SoftwareCanvas, PixelsArePremultipliedRgbaBytes) {
  SoftwareCanvas c(2, 1);
  // Channels are multiplied by alpha and rounded to bytes: 0.5 × 255 = 127.5 is stored as 128, and
  // half-transparent blue has 128 in both blue and alpha.
  c.fill_rounded_rect({0, 0, 1, 1}, Color{1, 0.5f, 0, 1}, {});
  c.fill_rounded_rect({1, 0, 1, 1}, Color{0, 0, 1, 0.5f}, {});
  EXPECT_EQ(pixel(c, 0, 0), (Px{255, 128, 0, 255}));
  EXPECT_EQ(pixel(c, 1, 0), (Px{0, 0, 128, 128}));
}

TEST(SoftwareCanvas, ClipOutsideTheCanvasLeavesItUnclipped) {
  SoftwareCanvas c(8, 8);
  // The first rect ends at -10, the second starts one column past the right edge, and the third
  // starts at row 8, just below the last row.
  std::vector<Rect> outside = {{-20, -20, 10, 10}, {9, 0, 5, 5}, {0, 8, 8, 3}};
  c.set_clip(outside);
  // When no rect reaches the canvas the clip is dropped altogether, so the fill below covers
  // everything. A caller that wants nothing drawn has to skip the drawing itself.
  EXPECT_FALSE(c.clip_mask());
  EXPECT_TRUE(c.clip_rects().empty());
  c.fill_rounded_rect({0, 0, 8, 8}, kRed, {});
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(pixel(c, x, y), (Px{255, 0, 0, 255})) << x << "," << y;
}

TEST(SoftwareCanvas, ClipAdmitsWholePixelsByTheirCentres) {
  SoftwareCanvas c(30, 30);
  // The rect spans 10.4 to 20.6 on both axes. Pixel 10 has its centre at 10.5 and pixel 20 at
  // 20.5, so both are in; pixel 21, with its centre at 21.5, is out. Pixels are in or out as a
  // whole, with no partly covered edge.
  std::vector<Rect> clip = {{10.4f, 10.4f, 10.2f, 10.2f}};
  c.set_clip(clip);
  ASSERT_TRUE(c.clip_mask());
  // The rects are kept as given, not snapped to the pixels they admit.
  EXPECT_EQ(c.clip_rects(), clip);
  c.fill_rounded_rect({0, 0, 30, 30}, kRed, {});
  for (std::uint32_t y = 0; y < 30; ++y) {
    for (std::uint32_t x = 0; x < 30; ++x) {
      const bool in = x >= 10 && x <= 20 && y >= 10 && y <= 20;
      EXPECT_EQ((*c.clip_mask())[y * 30 + x] != 0, in) << x << "," << y;
      EXPECT_EQ(pixel(c, x, y), in ? (Px{255, 0, 0, 255}) : kClear) << x << "," << y;
    }
  }
  c.reset_clip();
  EXPECT_FALSE(c.clip_mask());
  EXPECT_TRUE(c.clip_rects().empty());
}

TEST(SoftwareCanvas, ClipIsTheUnionOfItsRectsAndSurvivesResize) {
  SoftwareCanvas c(10, 4);
  // The first two rects overlap at column 1 of row 0, and the third reaches past the canvas on
  // three sides.
  std::vector<Rect> clip = {{0, 0, 2, 4}, {1, 0, 3, 1}, {-5, 3, 100, 9}};
  c.set_clip(clip);
  // The mask has to be built again from the stored rects at the new size. Columns 10 and 11 did
  // not exist when the clip was set, yet the third rect admits them in the last row.
  c.resize(12, 4);
  ASSERT_TRUE(c.clip_mask());
  EXPECT_EQ(c.clip_mask()->size(), 12u * 4);
  EXPECT_EQ(c.clip_rects(), clip);
  c.fill(kRed);
  const char* expected[] = {"RRRR........", "RR..........", "RR..........", "RRRRRRRRRRRR"};
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 12; ++x)
      EXPECT_EQ(pixel(c, x, y), expected[y][x] == 'R' ? (Px{255, 0, 0, 255}) : kClear) << x << "," << y;
}

struct ClearCase {
  const char* name;
  Rect rect;
  std::uint32_t x0, x1, y0, y1;  // cleared columns and rows, end exclusive; x0 == x1: none
};

class ClearRects : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearRects, SnapsOutwardsAndIgnoresTheClip) {
  const auto& p = GetParam();
  SoftwareCanvas c(12, 10);
  c.fill(kRed);
  // The clip admits only the top-left pixel, so a clear that respected it would leave nearly all
  // the red in place.
  std::vector<Rect> clip = {{0, 0, 1, 1}};
  c.set_clip(clip);
  std::vector<Rect> rects = {p.rect};
  c.clear_rects(rects);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 12; ++x) {
      const bool cleared = x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1;
      EXPECT_EQ(pixel(c, x, y), cleared ? kClear : (Px{255, 0, 0, 255})) << x << "," << y;
    }
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Edges are floored at the start and raised to the next whole pixel at the end, then cut to the
// canvas. For negative_x, -5.5 + 10 = 4.5 gives columns 0 to 4, and 2.2 + 3.3 = 5.5 gives rows 2
// to 5. The huge rect is finite and clears everything, while the infinite one clears nothing; its
// right edge, -inf + inf, is NaN.
INSTANTIATE_TEST_SUITE_P(Cases, ClearRects,
                         ::testing::Values(ClearCase{"negative_x", {-5.5f, 2.2f, 10, 3.3f}, 0, 5, 2, 6},
                                           ClearCase{"inside", {3.9f, 1.1f, 2.2f, 0.1f}, 3, 7, 1, 2},
                                           ClearCase{"beyond_edges", {8.5f, 7, 100, 100}, 8, 12, 7, 10},
                                           ClearCase{"huge", {-1e30f, -1e30f, 3e30f, 3e30f}, 0, 12, 0, 10},
                                           ClearCase{"infinite", {-kInf, 0, kInf, 1}, 0, 0, 0, 0},
                                           ClearCase{"nan", {kNaN, kNaN, 4, 4}, 0, 0, 0, 0},
                                           ClearCase{"empty", {4, 4, 0, 0}, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoftwareCanvas, RadiiAreClampedToHalfTheShorterSide) {
  auto paint = [](CornerRadii r) {
    SoftwareCanvas c(48, 28);
    c.fill_rounded_rect({4, 4, 40, 20}, kRed, r);
    return std::vector<std::uint8_t>(c.pixels().begin(), c.pixels().end());
  };
  // The shorter side is 20, so a radius of 50 acts as 10. The comparison with 9 shows that the
  // limit is not lower than that.
  EXPECT_EQ(paint({50, 0, 0, 0}), paint({10, 0, 0, 0}));
  EXPECT_NE(paint({50, 0, 0, 0}), paint({9, 0, 0, 0}));
  // The rounding shows at the top-left only.
  SoftwareCanvas c(48, 28);
  c.fill_rounded_rect({4, 4, 40, 20}, kRed, {50, 0, 0, 0});
  EXPECT_EQ(pixel(c, 4, 4), kClear);
  EXPECT_EQ(pixel(c, 43, 4), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(c, 4, 23), (Px{255, 0, 0, 255}));
  // This is the centre of the clamped corner arc, 10 pixels in from both edges.
  EXPECT_EQ(pixel(c, 14, 14), (Px{255, 0, 0, 255}));
}

struct RejectCase {
  const char* name;
  Rect rect;
};

class InvalidRects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(InvalidRects, DrawNothing) {
  SoftwareCanvas c(8, 8);
  c.fill_rounded_rect(GetParam().rect, kRed, CornerRadii::all(2));
  c.stroke_rounded_rect(GetParam().rect, kRed, CornerRadii::all(2), 2);
  // Both the fill and the stroke have to refuse the rect. A negative width is not turned round to
  // cover the columns to its left.
  for (auto b : c.pixels()) ASSERT_EQ(b, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, InvalidRects,
                         ::testing::Values(RejectCase{"negative_width", {6, 1, -4, 4}},
                                           RejectCase{"nan", {kNaN, 1, 4, 4}},
                                           RejectCase{"infinite", {0, 0, kInf, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoftwareCanvas, ColourOutOfRangeIsOpaqueBlack) {
  SoftwareCanvas c(3, 1);
  // A channel outside 0 to 1 is not clamped: one bad channel turns the whole colour into opaque
  // black, alpha included.
  c.fill_rounded_rect({0, 0, 1, 1}, Color{1.5f, 0, 0, 1}, {});
  c.fill_rounded_rect({1, 0, 1, 1}, Color{1, kNaN, 0, 1}, {});
  c.set_opacity(2.0f);  // alpha 0.75 × 2 leaves 0..1 after the multiplication
  c.fill_rounded_rect({2, 0, 1, 1}, Color{1, 1, 1, 0.75f}, {});
  EXPECT_EQ(pixel(c, 0, 0), (Px{0, 0, 0, 255}));
  EXPECT_EQ(pixel(c, 1, 0), (Px{0, 0, 0, 255}));
  EXPECT_EQ(pixel(c, 2, 0), (Px{0, 0, 0, 255}));
}

TEST(SoftwareCanvas, FillReplacesWithoutClipAndBlendsThroughIt) {
  SoftwareCanvas c(4, 1);
  c.fill(kRed);
  const Color half_blue{0, 0, 1, 0.5f};
  c.fill(half_blue);
  // Had the second fill blended, red would still show; without a clip the new bytes simply replace
  // the old ones.
  for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel(c, x, 0), (Px{0, 0, 128, 128}));

  c.fill(kRed);
  std::vector<Rect> clip = {{1, 0, 2, 1}};
  c.set_clip(clip);
  c.fill(half_blue);
  EXPECT_EQ(pixel(c, 0, 0), (Px{255, 0, 0, 255}));
  // Through a clip the fill is drawn over what is there: red keeps 255 - 128 = 127, blue adds 128,
  // and alpha stays 255.
  EXPECT_EQ(pixel(c, 1, 0), (Px{127, 0, 128, 255}));
  EXPECT_EQ(pixel(c, 2, 0), (Px{127, 0, 128, 255}));
  EXPECT_EQ(pixel(c, 3, 0), (Px{255, 0, 0, 255}));
}

TEST(SoftwareCanvas, OpacityScalesShapesButNotFill) {
  SoftwareCanvas c(2, 1);
  c.set_opacity(0.5f);
  c.fill(Color{1, 1, 1, 1});
  EXPECT_EQ(pixel(c, 0, 0), (Px{255, 255, 255, 255}));
  c.clear_transparent();
  c.fill_rounded_rect({0, 0, 1, 1}, Color{1, 1, 1, 1}, {});
  // A line of width 1 centred on y = 0.5 covers row 0 exactly, and x from 1 to 2 is the second
  // pixel.
  c.stroke_line(Color{1, 1, 1, 1}, 1, 0.5f, 2, 0.5f, 1);
  EXPECT_EQ(pixel(c, 0, 0), (Px{128, 128, 128, 128}));
  EXPECT_EQ(pixel(c, 1, 0), (Px{128, 128, 128, 128}));
}

TEST(SoftwareCanvas, StrokesUseButtCapsAndCentredLines) {
  SoftwareCanvas c(10, 10);
  c.stroke_line(kRed, 2, 5, 8, 5, 2);                             // rows 4 and 5, columns 2 to 7
  c.stroke_rounded_rect({1, 1, 8, 8}, Color{0, 1, 0, 1}, {}, 0);  // zero width: nothing
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 10; ++x) {
      const bool on = (y == 4 || y == 5) && x >= 2 && x <= 7;
      EXPECT_EQ(pixel(c, x, y), on ? (Px{255, 0, 0, 255}) : kClear) << x << "," << y;
    }

  SoftwareCanvas r(8, 8);
  r.stroke_rounded_rect({1, 1, 6, 6}, kRed, {}, 2);  // a 2-px ring from 0 to 2 and from 6 to 8
  EXPECT_EQ(pixel(r, 0, 0), (Px{255, 0, 0, 255}));   // miter join fills the corner
  EXPECT_EQ(pixel(r, 1, 4), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(r, 7, 4), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(r, 4, 4), kClear);
  EXPECT_EQ(pixel(r, 2, 2), kClear);
}

TEST(SoftwareCanvas, LineFarOutsideTheRasterisersRangeStillDrawsItsVisiblePart) {
  SoftwareCanvas c(6, 2);
  // Width 2 around y = 1 covers both rows. The ends lie so far out that the line must be cut down
  // before rasterising without moving its visible part.
  c.stroke_line(kRed, -1e9f, 1, 1e9f, 1, 2);
  for (std::uint32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(pixel(c, x, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(c, x, 1), (Px{255, 0, 0, 255}));
  }
}

TEST(SoftwareCanvas, ResizeGivesTransparentPixelsAndKeepsSettings) {
  SoftwareCanvas c(2, 2);
  c.fill(kRed);
  c.set_device_scale(2);
  c.set_opacity(0.25f);
  c.resize(3, 1);
  EXPECT_EQ(c.width(), 3u);
  EXPECT_EQ(c.height(), 1u);
  EXPECT_EQ(c.pixels().size(), 12u);
  for (auto b : c.pixels()) EXPECT_EQ(b, 0);
  // Only the pixels are renewed; scale and opacity carry over to the new size.
  EXPECT_EQ(c.device_scale(), 2);
  EXPECT_EQ(c.opacity(), 0.25f);
}

TEST(SoftwareCanvas, CopyToBufferCopiesAtMostTheDestination) {
  SoftwareCanvas c(2, 1);
  c.fill_rounded_rect({0, 0, 1, 1}, Color{1, 0.5f, 0, 1}, {});
  c.fill_rounded_rect({1, 0, 1, 1}, Color{0, 0, 1, 1}, {});
  const std::vector<std::uint8_t> rgba = {255, 128, 0, 255, 0, 0, 255, 255};
  ASSERT_EQ(std::vector<std::uint8_t>(c.pixels().begin(), c.pixels().end()), rgba);

  std::vector<std::uint8_t> exact(8, 0xEE);
  c.copy_to_buffer(exact, false);
  EXPECT_EQ(exact, rgba);
  c.copy_to_buffer(exact, true);
  EXPECT_EQ(exact, (std::vector<std::uint8_t>{0, 128, 255, 255, 255, 0, 0, 255}));

  std::vector<std::uint8_t> shorter(6, 0xEE);
  // Without swapping, the copy works on bytes, so a six-byte destination receives one and a half
  // pixels.
  c.copy_to_buffer(shorter, false);
  EXPECT_EQ(shorter, (std::vector<std::uint8_t>{255, 128, 0, 255, 0, 0}));
  // Swapping: only whole pixels are written; the two bytes after the first pixel stay untouched.
  std::fill(shorter.begin(), shorter.end(), 0xEE);
  c.copy_to_buffer(shorter, true);
  EXPECT_EQ(shorter, (std::vector<std::uint8_t>{0, 128, 255, 255, 0xEE, 0xEE}));

  std::vector<std::uint8_t> longer(12, 0xEE);
  // Bytes of the destination beyond the canvas's pixels are left as they were.
  c.copy_to_buffer(longer, true);
  EXPECT_EQ(longer, (std::vector<std::uint8_t>{0, 128, 255, 255, 255, 0, 0, 255, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(SoftwareCanvas, LayerInheritsAndBlitDoesNotApplyOpacityTwice) {
  SoftwareCanvas parent(6, 4);
  parent.set_opacity(0.5f);
  parent.set_device_scale(2);
  SoftwareCanvas layer = parent.new_layer(2, 2);
  EXPECT_EQ(layer.opacity(), 0.5f);
  EXPECT_EQ(layer.device_scale(), 2);
  // The override is the parent's size in pixels, 6 by 4, not divided by its device scale.
  EXPECT_EQ(layer.viewport_override(), std::optional(std::pair(6.0f, 4.0f)));
  EXPECT_EQ(layer.primary_font(), parent.primary_font());
  EXPECT_TRUE(layer.glyph_cache().empty());
  layer.fill_rounded_rect({0, 0, 2, 2}, Color{1, 1, 1, 1}, {});
  EXPECT_EQ(pixel(layer, 0, 0), (Px{128, 128, 128, 128}));
  // The layer's pixels already carry the opacity of 0.5. Applying the parent's own 0.5 again would
  // give 64 instead of 128.
  parent.blit(layer, 3, 1, 10);
  EXPECT_EQ(pixel(parent, 3, 1), (Px{128, 128, 128, 128}));
  EXPECT_EQ(pixel(parent, 4, 2), (Px{128, 128, 128, 128}));
  EXPECT_EQ(pixel(parent, 2, 1), kClear);
  EXPECT_EQ(pixel(parent, 5, 1), kClear);

  // A layer of a layer keeps the first override.
  SoftwareCanvas inner = layer.new_layer(1, 1);
  EXPECT_EQ(inner.viewport_override(), std::optional(std::pair(6.0f, 4.0f)));
}

TEST(SoftwareCanvas, BlitGoesThroughTheDestinationClip) {
  SoftwareCanvas dst(4, 1);
  SoftwareCanvas src = dst.new_layer(4, 1);
  src.fill(kRed);
  std::vector<Rect> clip = {{1, 0, 2, 1}};
  dst.set_clip(clip);
  dst.blit(src, 0, 0, 0);
  EXPECT_EQ(pixel(dst, 0, 0), kClear);
  EXPECT_EQ(pixel(dst, 1, 0), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(dst, 2, 0), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(dst, 3, 0), kClear);
}

TEST(Canvas, DispatchesToTheSoftwareBackEnd) {
  Canvas c(SoftwareCanvas(4, 4));
  c.set_opacity(0.5f);
  Canvas layer = Canvas::new_layer(c, 2, 2);
  ASSERT_TRUE(layer.software());
  EXPECT_EQ(layer.opacity(), 0.5f);
  layer.fill(kRed);
  c.blit(layer, 1, 1, 0);
  // The fill ignored the inherited opacity and so does the blit, so the red arrives at full
  // strength.
  EXPECT_EQ(pixel(*c.software(), 1, 1), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*c.software(), 0, 0), kClear);
  c.resize(8, 8);
  EXPECT_EQ(c.width(), 8u);
}

}  // namespace
}  // namespace ovk::render
