// The GPU canvas on a real (software) OpenGL ES context: shapes and their clamped radii, resizing, the
// scissor clip, gradients, shadows, text, images, layers and blits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/software_canvas.hpp"
#include "widget/text.hpp"

namespace ovk::render {
namespace {

// Draws on a real GPU canvas and judges the result by the pixels read back, as premultiplied bytes
// with the top row first. The fixture makes the shared ES 3 context current before each test, and
// each test builds its own canvases from it. Most expected values follow from opacity times 255 or
// from where a pixel's centre lies in a shape. Some tests draw the same thing on the software
// canvas and compare, and the last one runs on an ES 2 context instead of the fixture's.
struct Px {
  int r, g, b, a;
};

class GlesCanvasTest : public ::testing::Test {
 protected:
  // get() makes the ES 3 context current again, whichever test ran before.
  void SetUp() override {
    gl_ = testing::SurfacelessGl::get();
    if (!gl_) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  }
  GlesCanvas make(std::uint32_t w, std::uint32_t h) { return GlesCanvas(gl_->fns(), gl_->gles3(), w, h); }
  // Four bytes per pixel, row after row from the top. Coordinates are not checked against the
  // buffer, so callers must stay inside the canvas.
  static Px at(const std::vector<std::uint8_t>& p, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t(y) * w + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }
  testing::SurfacelessGl* gl_ = nullptr;
};

TEST_F(GlesCanvasTest, ANewCanvasIsTransparentAndFillsArePremultiplied) {
  GlesCanvas c = make(64, 32);
  auto px = c.read_pixels();
  // Read before anything is drawn: a new canvas must clear its texture itself, for GL leaves the
  // contents of fresh storage undefined.
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](std::uint8_t b) { return b == 0; }));
  c.fill_rounded_rect({8, 8, 40, 16}, Color{1, 0, 0, 0.5f}, CornerRadii{});
  px = c.read_pixels();
  const Px in = at(px, 64, 20, 15);
  // Red 1 at alpha 0.5 is stored as 0.5 × 255 = 127.5, the same as the alpha.
  EXPECT_NEAR(in.r, 128, 1);
  EXPECT_EQ(in.g, 0);
  EXPECT_NEAR(in.a, 128, 1);
  EXPECT_EQ(at(px, 64, 2, 2).a, 0);
  EXPECT_EQ(at(px, 64, 60, 28).a, 0);
}

TEST_F(GlesCanvasTest, ASquareFillOnWholePixelsCoversThemExactly) {
  // A backdrop over the whole canvas and a box inside it: every pixel of each has the fill's alpha, the
  // outermost rows and columns too, and nothing bleeds beyond the box. A box off the pixel grid keeps
  // its anti-aliased edge.
  struct Case {
    const char* what;
    Rect rect;
    bool exact;
  };
  const Case cases[] = {
      {"whole canvas", {0, 0, 40, 24}, true},
      {"inside", {8, 4, 20, 12}, true},
      {"off the grid", {8.5f, 4, 20, 12}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new canvas for each case, because a translucent fill over an earlier one would raise the
    // alpha.
    GlesCanvas c = make(40, 24);
    c.fill_rounded_rect(k.rect, Color{0, 0, 0, 0.8f}, CornerRadii{});
    const auto px = c.read_pixels();
    const int x0 = int(k.rect.x), y0 = int(k.rect.y);
    // The last column and row touched, inclusive. For the box off the grid the right edge is 8.5 +
    // 20 = 28.5, rounded up to 29, so the last column is 28.
    const int x1 = int(std::ceil(k.rect.x + k.rect.width)) - 1, y1 = int(k.rect.y + k.rect.height) - 1;
    const int inner = at(px, 40, (x0 + x1) / 2, (y0 + y1) / 2).a;
    // 0.8 × 255 = 204; the edges are then compared with this reading, so they must match it
    // exactly.
    EXPECT_NEAR(inner, 204, 1);
    if (k.exact) {
      for (int x = x0; x <= x1; ++x) {
        EXPECT_EQ(at(px, 40, x, y0).a, inner) << "top row, x = " << x;
        EXPECT_EQ(at(px, 40, x, y1).a, inner) << "bottom row, x = " << x;
      }
      for (int y = y0; y <= y1; ++y) {
        EXPECT_EQ(at(px, 40, x0, y).a, inner) << "left column, y = " << y;
        EXPECT_EQ(at(px, 40, x1, y).a, inner) << "right column, y = " << y;
      }
      // The whole-canvas case has no pixel beyond its edges, and x0 − 1 would wrap to a huge
      // unsigned index.
      if (x0 > 0) {
        EXPECT_EQ(at(px, 40, x0 - 1, (y0 + y1) / 2).a, 0) << "bleeds left";
      }
      if (y1 + 1 < 24) {
        EXPECT_EQ(at(px, 40, (x0 + x1) / 2, y1 + 1).a, 0) << "bleeds below";
      }
    } else {
      // Column 8 is covered only from 8.5 to 9.
      const int edge = at(px, 40, x0, (y0 + y1) / 2).a;
      EXPECT_GT(edge, 0);
      EXPECT_LT(edge, inner) << "the half-covered column is part-covered";
    }
  }
}

TEST_F(GlesCanvasTest, ARadiusBeyondHalfTheShorterSideIsClamped) {
  GlesCanvas c = make(60, 40);
  // 40 × 20 with radius 50: semicircular ends of radius 10 centred at (20, 20) and (50, 20).
  c.fill_rounded_rect({10, 10, 40, 20}, Color{0, 0, 1, 1}, CornerRadii::all(50));
  const auto px = c.read_pixels();
  // The pixel's centre, (11.5, 11.5), is about 12 from the arc's centre at (20, 20), which is more
  // than the clamped radius of 10.
  EXPECT_EQ(at(px, 60, 11, 11).a, 0) << "the corner is cut away";
  EXPECT_EQ(at(px, 60, 30, 11).a, 255) << "the straight edge still reaches the top";
  EXPECT_EQ(at(px, 60, 12, 20).a, 255) << "the end's middle reaches the left side";
  EXPECT_EQ(at(px, 60, 30, 20).a, 255);
}

// Callers may resize on every frame: an unchanged size must not cost the picture, while a changed
// one must not show old pixels.
TEST_F(GlesCanvasTest, ResizingToTheSameSizeKeepsPixelsAndANewSizeClears) {
  GlesCanvas c = make(16, 16);
  c.fill(Color{0, 1, 0, 1});
  c.resize(16, 16);
  EXPECT_EQ(at(c.read_pixels(), 16, 3, 3).g, 255);
  c.resize(20, 10);
  const auto px = c.read_pixels();
  ASSERT_EQ(px.size(), 20u * 10 * 4);
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(GlesCanvasTest, AClipWhollyOutsideTheCanvasClipsEverything) {
  GlesCanvas c = make(32, 32);
  const Rect outside[] = {{100, 100, 10, 10}};
  c.set_clip(outside);
  // One empty rectangle means that everything is clipped, while an empty list means that there is
  // no clip. Code that saves and restores the clip relies on the difference.
  EXPECT_EQ(c.clip_rects(), std::vector<Rect>{Rect{}}) << "the empty box, which a painter puts back as it is";
  c.fill_rounded_rect({0, 0, 8, 8}, Color{1, 1, 1, 1}, CornerRadii{});
  // fill obeys the clip as well, though it takes no rectangle.
  c.fill(Color{1, 1, 1, 1});
  auto px = c.read_pixels();
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](std::uint8_t b) { return b == 0; }));
  c.reset_clip();
  EXPECT_TRUE(c.clip_rects().empty());
  const Rect two[] = {{0, 0, 4, 4}, {20, 20, 4, 4}};
  c.set_clip(two);
  ASSERT_TRUE(c.scissor());
  // Only one scissor box is kept, so the squares at 0 to 4 and 20 to 24 become a single box from 0
  // to 24, gap included.
  EXPECT_EQ(*c.scissor(), (Rect{0, 0, 24, 24}));
  EXPECT_EQ(c.clip_rects(), (std::vector<Rect>{Rect{0, 0, 24, 24}}))
      << "the one box in force, not the rectangles";
  c.fill(Color{1, 1, 1, 1});
  px = c.read_pixels();
  EXPECT_EQ(at(px, 32, 10, 10).a, 255) << "the bounding box, not the two squares";
  EXPECT_EQ(at(px, 32, 28, 28).a, 0);
  // Put back as saved, the box clips as before.
  const std::vector<Rect> saved = c.clip_rects();
  c.reset_clip();
  c.set_clip(saved);
  EXPECT_EQ(*c.scissor(), (Rect{0, 0, 24, 24}));
}

TEST_F(GlesCanvasTest, ClearRectsClearsOnlyThemAndKeepsTheClip) {
  GlesCanvas c = make(32, 32);
  c.fill(Color{1, 1, 1, 1});
  const Rect hole[] = {{4, 4, 8, 8}};
  c.clear_rects(hole);
  const auto px = c.read_pixels();
  EXPECT_EQ(at(px, 32, 6, 6).a, 0);
  EXPECT_EQ(at(px, 32, 20, 20).a, 255);
  // A scissor left behind by the clear would confine later drawing to the hole.
  EXPECT_FALSE(c.scissor());
}

// Opaque black at 0 to red at 1, mixed in sRGB: red is t clamped to [0, 1].
std::vector<theme::ColorStop> ramp() {
  return {{Color{0, 0, 0, 1}, 0}, {Color{1, 0, 0, 1}, 1}};
}
theme::Paint::Linear ramp_at(float angle) {
  return {ramp(), angle, theme::GradientSpace::Srgb};
}

TEST_F(GlesCanvasTest, ALinearGradientAtZeroDegreesRunsTopToBottom) {
  GlesCanvas c = make(120, 70);
  c.fill_linear({10, 10, 100, 50}, ramp_at(0), CornerRadii{});
  auto px = c.read_pixels();
  EXPECT_LT(at(px, 120, 60, 10).r, 20) << "t = 0 along the top edge";
  // Edge pixels are 84% covered (the two-pixel anti-aliasing band): 0.84 × 255 ≈ 214.
  EXPECT_GT(at(px, 120, 60, 59).r, 200) << "t = 1 along the bottom edge";
  // One row further in, where the edge no longer matters: t = 48.5 / 50 = 0.97, about 247.
  EXPECT_GT(at(px, 120, 60, 58).r, 240);
  // The pixel's centre is 25.5 of 50 rows down, so t = 0.51 and red is about 130.
  EXPECT_NEAR(at(px, 120, 60, 35).r, 128, 12);
  // Edge pixels are only part-covered, so without a clear the first gradient would show through
  // the second.
  c.clear_transparent();
  c.fill_linear({10, 10, 100, 50}, ramp_at(90), CornerRadii{});
  px = c.read_pixels();
  EXPECT_LT(at(px, 120, 10, 35).r, 20) << "90°: left to right";
  EXPECT_GT(at(px, 120, 108, 35).r, 240);
}

// One texture per distinct table, found again without building the table at later fills: oklab mixes
// as linear light, so its table is the linear one's. A gradient the scissor culls builds nothing.
TEST_F(GlesCanvasTest, GradientTablesAreUploadedOncePerDistinctTable) {
  GlesCanvas c = make(60, 40);
  const std::vector<theme::ColorStop> stops = {{Color{1, 0, 0, 1}, 0}, {Color{0, 0, 1, 1}, 1}};
  const Rect clip[] = {{0, 0, 10, 10}};
  c.set_clip(clip);
  // The clip ends at 10 and this rectangle starts at x = 30, so the fill must return before it
  // looks for a table.
  c.fill_linear({30, 20, 20, 10}, {stops, 90, theme::GradientSpace::LinearRgb}, CornerRadii{});
  EXPECT_EQ(c.gradient_textures(), 0u) << "culled";
  c.reset_clip();
  // Builds the table and its texture; the two fills after it use the same stops and must find it.
  const std::uint32_t t = c.gradient_texture(stops, theme::GradientSpace::LinearRgb);
  c.fill_linear({0, 0, 60, 20}, {stops, 90, theme::GradientSpace::LinearRgb}, CornerRadii{});
  c.fill_radial({0, 20, 60, 20}, {stops, {0.5f, 0.5f}, 0.5f, theme::GradientSpace::Oklab}, CornerRadii{});
  EXPECT_EQ(c.gradient_texture(stops, theme::GradientSpace::Oklab), t);
  EXPECT_EQ(c.gradient_textures(), 1u);
  // The same stops mixed in sRGB give other colours between the ends, hence a second texture.
  c.fill_linear({0, 0, 60, 20}, {stops, 90, theme::GradientSpace::Srgb}, CornerRadii{});
  EXPECT_EQ(c.gradient_textures(), 2u);
}

// The canvas opacity (a fading container) reaches gradients as it reaches every other fill.
TEST_F(GlesCanvasTest, GradientsTakeTheCanvasOpacity) {
  GlesCanvas c = make(40, 20);
  c.set_opacity(0.5f);
  // Both stops are the same opaque white, so the position along the gradient has no influence and
  // only the opacity of 0.5 shows, in colour and alpha alike.
  const std::vector<theme::ColorStop> white = {{Color{1, 1, 1, 1}, 0}, {Color{1, 1, 1, 1}, 1}};
  c.fill_linear({0, 0, 20, 20}, {white, 0, theme::GradientSpace::Srgb}, CornerRadii{});
  c.fill_radial({20, 0, 20, 20}, {white, {0.5f, 0.5f}, 1, theme::GradientSpace::Srgb}, CornerRadii{});
  const auto px = c.read_pixels();
  for (std::uint32_t x : {10u, 30u}) {
    EXPECT_NEAR(at(px, 40, x, 10).a, 128, 1) << x;
    EXPECT_NEAR(at(px, 40, x, 10).r, 128, 1) << x;
  }
}

TEST_F(GlesCanvasTest, ARadialGradientCentredOnTheBottomEdge) {
  GlesCanvas c = make(120, 70);
  // The centre's y counts up from the bottom, so 0 is the lower edge. Radius 1 reaches 50 pixels
  // here: row 11 is 48.5 away, giving t = 0.97 and red of about 247.
  c.fill_radial({10, 10, 100, 50},
                theme::Paint::Radial{ramp(), {0.5f, 0.0f}, 1.0f, theme::GradientSpace::Srgb}, CornerRadii{});
  const auto px = c.read_pixels();
  EXPECT_LT(at(px, 120, 60, 59).r, 20) << "t = 0 at the middle of the bottom edge";
  EXPECT_GT(at(px, 120, 60, 11).r, 240) << "a whole height away at the top";
}

TEST_F(GlesCanvasTest, ADropShadowReachesBeyondTheRectangle) {
  GlesCanvas c = make(80, 80);
  c.drop_shadow({20, 20, 40, 40}, theme::Shadow{{4, 4}, 8, 0, Color{0, 0, 0, 1}}, CornerRadii{});
  const auto px = c.read_pixels();
  EXPECT_EQ(at(px, 80, 40, 40).a, 255) << "solid under the shape";
  // The offset of 4 moves the shadow's right edge from 60 to 64; column 66 lies just past it,
  // inside the blur.
  EXPECT_GT(at(px, 80, 66, 40).a, 0) << "falls off outside";
  EXPECT_LT(at(px, 80, 66, 40).a, 255);
  EXPECT_EQ(at(px, 80, 5, 5).a, 0);
}

// Where the shadow has faded to nothing, multiplying must leave the canvas as it is; multiplying
// by a premultiplied colour of 0 there would turn the interior black.
TEST_F(GlesCanvasTest, AMultiplyInsetShadowLeavesTheFadedInteriorUnchanged) {
  GlesCanvas c = make(80, 80);
  c.fill(Color{0.8f, 0.6f, 0.4f, 1});
  c.inset_shadow({10, 10, 60, 60},
                 theme::Shadow{{0, 0}, 4, 6, Color{0.5f, 0.5f, 0.5f, 1}, theme::BlendMode::Multiply},
                 CornerRadii{});
  const auto px = c.read_pixels();
  const Px mid = at(px, 80, 40, 40);
  EXPECT_NEAR(mid.r, 204, 1);
  EXPECT_NEAR(mid.g, 153, 1);
  EXPECT_NEAR(mid.b, 102, 1);
  // Inside the spread of 6 the shadow is solid: 0.8 × 0.5 = 0.4, and 0.4 × 255 = 102.
  EXPECT_NEAR(at(px, 80, 11, 40).r, 102, 6) << "multiplied along the inside of the outline";
  EXPECT_NEAR(at(px, 80, 5, 5).r, 204, 1) << "outside the rectangle nothing changes";
}

// A spread of 100 on each side of a box 30 wide leaves 30 − 200 = −170 for the unshadowed middle.
// That size must not upset the shadow's arithmetic, and the shadow must cover everything.
TEST_F(GlesCanvasTest, AnInsetShadowWithAHugeSpreadHasNoNaN) {
  GlesCanvas c = make(40, 40);
  c.inset_shadow({5, 5, 30, 30}, theme::Shadow{{0, 0}, 2, 100, Color{0, 0, 0, 1}}, CornerRadii::all(4));
  const auto px = c.read_pixels();
  EXPECT_EQ(at(px, 40, 20, 20).a, 255);
}

TEST_F(GlesCanvasTest, TextDrawsThroughTheAtlasWithCanvasOpacity) {
  GlesCanvas c = make(200, 60);
  c.draw_text("", Color{0, 0, 0, 1}, nullptr, 10, 40, 20);
  c.draw_text("   ", Color{0, 0, 0, 1}, nullptr, 10, 40, 20);
  auto px = c.read_pixels();
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](std::uint8_t b) { return b == 0; }));
  // Counted before any visible text is drawn: three spaces share one entry, and the empty string
  // adds none.
  EXPECT_EQ(c.atlas().entries(), 1u) << "the space glyph, cached with an empty rectangle";
  EXPECT_EQ(c.atlas().cursor_x(), 0u);
  c.set_opacity(0.5f);
  c.draw_text("Hi", Color{0, 0, 0, 0.8f}, nullptr, 10, 40, 30);
  px = c.read_pixels();
  int peak = 0;
  // Looks for the strongest alpha anywhere, since the exact place of the strokes depends on the
  // font in use. Alpha is the fourth byte of each pixel.
  for (std::size_t i = 3; i < px.size(); i += 4) peak = std::max<int>(peak, px[i]);
  // 0.8 from the colour times 0.5 from the canvas is 0.4, and 0.4 × 255 = 102.
  EXPECT_NEAR(peak, 102, 2) << "coverage 1 gives alpha 0.4";
  EXPECT_GT(c.measure_text("Hi", nullptr, 30), 20.0f);
}

// Both canvases take their glyphs from one rasteriser: the same text at the same whole-pixel pen
// position covers the same pixels by the same amounts.
TEST_F(GlesCanvasTest, TextCoverageMatchesTheSoftwareCanvas) {
  struct Case {
    const char* text;
    float x, baseline, size;
  } cases[] = {{"Hg", 10, 40, 30}, {"ovk", 3, 20, 13}, {"W", 0, 55, 48}};
  for (const Case& k : cases) {
    GlesCanvas gpu = make(120, 64);
    SoftwareCanvas cpu(120, 64);
    gpu.draw_text(k.text, Color{0, 0, 0, 1}, nullptr, k.x, k.baseline, k.size);
    cpu.draw_text(k.text, Color{0, 0, 0, 1}, nullptr, k.x, k.baseline, k.size);
    const auto g = gpu.read_pixels();
    const auto c = cpu.pixels();
    ASSERT_EQ(g.size(), c.size());
    int covered = 0, worst = 0;
    for (std::size_t i = 3; i < g.size(); i += 4) {
      // Counts the pixels the software canvas has drawn, so two blank canvases cannot pass as a
      // match.
      covered += c[i] > 0 ? 1 : 0;
      // The largest difference at any one pixel; an average would hide a glyph shifted by a pixel
      // among the many empty ones.
      worst = std::max(worst, std::abs(int(g[i]) - int(c[i])));
    }
    EXPECT_GT(covered, 20) << k.text;
    EXPECT_LE(worst, 2) << k.text;
  }
}

// Lines are spaced and long texts cut by the primary font's metrics on either canvas, so a view is laid
// out alike on both back-ends.
TEST_F(GlesCanvasTest, TextLinesAreSpacedAndCutAsOnTheSoftwareCanvas) {
  for (const float scale : {1.0f, 2.0f}) {
    Canvas gpu(make(64, 64));
    Canvas cpu(SoftwareCanvas(64, 64));
    gpu.set_device_scale(scale);
    cpu.set_device_scale(scale);
    const auto g = widget::text::line_metrics(gpu, 16);
    const auto c = widget::text::line_metrics(cpu, 16);
    EXPECT_FLOAT_EQ(g.line_height, c.line_height) << scale;
    EXPECT_FLOAT_EQ(g.ascent, c.ascent) << scale;
    const std::string text = "Wireless networks nearby";
    // Half the text's width forces a cut. The room is measured once, on the software canvas, so
    // both calls work to the same limit.
    const float room = cpu.measure_text(text, nullptr, 16) / 2;
    EXPECT_EQ(widget::text::fit_with_ellipsis(gpu, text, nullptr, 16, room),
              widget::text::fit_with_ellipsis(cpu, text, nullptr, 16, room))
        << scale;
  }
}

TEST_F(GlesCanvasTest, ImagesArePremultipliedAndMalformedOnesRefused) {
  GlesCanvas c = make(16, 16);
  const std::vector<std::uint8_t> red(2 * 2 * 4, 0);
  std::vector<std::uint8_t> half = red;
  // Unpremultiplied input: red stays at 255 with alpha 128, and the canvas has to scale it to
  // about 128 while drawing.
  for (std::size_t i = 0; i < half.size(); i += 4) {
    half[i] = 255;
    half[i + 3] = 128;
  }
  c.draw_image(half, 2, 2, {0, 0, 16, 16}, 1.0f);
  const Px p = at(c.read_pixels(), 16, 8, 8);
  EXPECT_NEAR(p.r, 128, 1);
  EXPECT_NEAR(p.a, 128, 1);
  // Cleared so that the last pixel check can tell whether a refused image drew anything.
  c.clear_transparent();
  ::testing::internal::CaptureStderr();
  // One byte short of 2 × 2 × 4 = 16.
  c.draw_image(std::span(half).first(15), 2, 2, {0, 0, 16, 16}, 1.0f);
  // Here the length does match, 0 bytes for 0 × 10, so a zero side has to be refused in its own
  // right.
  c.draw_image({}, 0, 10, {0, 0, 16, 16}, 1.0f);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      err,
      "[ovk] GlesCanvas::draw_image_data: refusing draw — 2×2 declared, 15 bytes provided, expected 16\n"
      "[ovk] GlesCanvas::draw_image_data: refusing draw — 0×10 declared, 0 bytes provided, expected 0\n");
  EXPECT_EQ(at(c.read_pixels(), 16, 8, 8).a, 0);
  // Only the first image is cached; the refused ones must not take up an entry.
  EXPECT_EQ(c.image_cache().size(), 1u);
}

TEST_F(GlesCanvasTest, ThreeHugeImagesLeaveOneCached) {
  GlesCanvas c = make(8, 8);
  // Each value makes an image with different contents, so the three cannot share one cache entry.
  for (std::uint8_t v : {1, 2, 3}) {
    std::vector<std::uint8_t> img(3000u * 3000 * 4, v);
    c.draw_image(img, 3000, 3000, {0, 0, 8, 8}, 1.0f);
  }
  EXPECT_EQ(c.image_cache().size(), 1u);
  // 3000 × 3000 × 4 bytes, a single image. Keeping all three would take 108,000,000 bytes, so
  // older ones have to go as new ones arrive.
  EXPECT_EQ(c.image_cache().total_bytes(), 36'000'000u);
}

TEST_F(GlesCanvasTest, LayersResolveAgainstTheSurfaceAndBlitWithAFade) {
  GlesCanvas c = make(40, 100);
  GlesCanvas layer = c.new_layer(10, 20);
  ASSERT_TRUE(layer.viewport_override());
  EXPECT_EQ(*layer.viewport_override(), std::pair(40.0f, 100.0f));
  GlesCanvas inner = layer.new_layer(4, 4);
  // A layer inside a layer passes on the surface's 40 × 100, not the 10 × 20 of its direct parent.
  EXPECT_EQ(inner.viewport_override(), layer.viewport_override());

  layer.fill(Color{1, 1, 1, 1});
  c.blit(layer, 5, 10, -3);   // no fade
  // The fade of 50 is cut to the layer's 20 rows, so alpha falls in a straight line from its top
  // to its bottom.
  c.blit(layer, 25, 10, 50);  // longer than the layer: fades over all of it
  const auto px = c.read_pixels();
  EXPECT_EQ(at(px, 40, 7, 10).a, 255);
  EXPECT_EQ(at(px, 40, 7, 29).a, 255);
  EXPECT_EQ(at(px, 40, 4, 10).a, 0) << "placed at whole pixels";
  EXPECT_GT(at(px, 40, 27, 10).a, 230) << "the top stays nearly opaque";
  EXPECT_LT(at(px, 40, 27, 29).a, 20) << "the bottom row is nearly transparent";
  // Row 20 is 10.5 of 20 rows down, leaving 0.475 of the alpha, about 121.
  EXPECT_NEAR(at(px, 40, 27, 20).a, 120, 20);
}

TEST_F(GlesCanvasTest, AfterPresentDrawingGoesOnIntoTheCanvasWithTheClipOff) {
  GlesCanvas c = make(16, 16);
  const Rect clip[] = {{0, 0, 4, 4}};
  c.set_clip(clip);
  c.present();
  EXPECT_FALSE(c.scissor());
  // Lies wholly outside the old clip, which ended at 4, so it appears only if present has dropped
  // that clip.
  c.fill_rounded_rect({8, 8, 4, 4}, Color{1, 1, 1, 1}, CornerRadii{});
  EXPECT_EQ(at(c.read_pixels(), 16, 10, 10).a, 255);
}

TEST_F(GlesCanvasTest, TheCanvasVariantDispatchesToTheGpuCanvas) {
  Canvas canvas(make(20, 20));
  ASSERT_NE(canvas.gles(), nullptr);
  EXPECT_EQ(canvas.software(), nullptr);
  canvas.fill_rounded_rect({2, 2, 10, 10}, Color{1, 0, 0, 1}, CornerRadii{});
  // The layer takes its kind from the canvas it is made for, so that the two can be blitted
  // together on the GPU.
  Canvas layer = Canvas::new_layer(canvas, 5, 5);
  ASSERT_NE(layer.gles(), nullptr);
  layer.fill(Color{0, 0, 1, 1});
  canvas.blit(layer, 14, 14, 0);
  const auto px = canvas.gles()->read_pixels();
  EXPECT_EQ(at(px, 20, 6, 6).r, 255);
  EXPECT_EQ(at(px, 20, 16, 16).b, 255);
}

// Overlay depends on the colour already on the canvas, so the result differs from plain blending,
// which would give white along the outline.
TEST_F(GlesCanvasTest, AnOverlayInsetShadowBlendsWithWhatLiesBelow) {
  GlesCanvas c = make(60, 60);
  c.fill(Color{0.25f, 0.25f, 0.25f, 1});
  c.inset_shadow({10, 10, 40, 40}, theme::Shadow{{0, 0}, 2, 4, Color{1, 1, 1, 1}, theme::BlendMode::Overlay},
                 CornerRadii{});
  const auto px = c.read_pixels();
  // Overlay of base 0.25 with white: 2 × 0.25 × 1 = 0.5 where the shadow is solid.
  EXPECT_NEAR(at(px, 60, 11, 30).r, 128, 8);
  EXPECT_NEAR(at(px, 60, 30, 30).r, 64, 1) << "where it has faded the canvas is untouched";
  EXPECT_NEAR(at(px, 60, 5, 5).r, 64, 1);
}

// OpenGL ES 2: unsized colour textures and a LUMINANCE atlas, through the OES vertex arrays when the
// ES 3 entry points are not used.
TEST(GlesCanvasOnGles2, DrawsShapesTextAndImages) {
  // Makes the ES 2 context current in place of the ES 3 one, which is why this test does not use
  // the fixture.
  testing::SurfacelessGl* gl = testing::SurfacelessGl::get(2);
  if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES 2 context on this system";
  // Passing false keeps the canvas off the ES 3 entry points and texture formats.
  GlesCanvas c(gl->fns(), false, 120, 50);
  c.fill_rounded_rect({0, 0, 20, 20}, Color{0, 1, 0, 1}, CornerRadii{});
  c.draw_text("Hi", Color{1, 0, 0, 1}, nullptr, 40, 40, 30);
  const std::vector<std::uint8_t> img(4 * 4 * 4, 255);
  c.draw_image(img, 4, 4, {100, 0, 16, 16}, 1.0f);
  const auto px = c.read_pixels();
  // Byte offset of the green channel at (10, 10), inside the filled square.
  EXPECT_EQ(px[(10 * 120 + 10) * 4 + 1], 255);
  int red = 0;
  // Strong red with little green picks out the glyphs alone: the square has no red, and the white
  // image has full green.
  for (std::size_t i = 0; i < px.size(); i += 4) red += px[i] > 200 && px[i + 1] < 50 ? 1 : 0;
  EXPECT_GT(red, 50) << "glyph coverage read from the LUMINANCE atlas";
  EXPECT_EQ(px[(8 * 120 + 108) * 4 + 3], 255);
}

}  // namespace
}  // namespace ovk::render
