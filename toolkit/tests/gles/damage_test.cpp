// Damage for EGL (bottom-left origin), the scissor clip of a set of rectangles, culling and quad placement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw/gles.hpp"
#include "gles_render/helpers.hpp"

namespace ovk {
namespace {

using egl_context::EglRect;

// Checks the pure geometry behind the GPU back-end, with no GL or EGL context. Input rectangles
// count y from the top, while EGL damage and GL scissor boxes count it from the bottom, so the
// expected y values come from the buffer height minus the rectangle's lower edge. The tests also
// fix how fractions, NaN, negative sizes and rectangles outside the canvas are treated.
struct EglCase {
  const char* name;
  Rect in;
  std::uint32_t height;
  EglRect want;
};

class EglDamage : public ::testing::TestWithParam<EglCase> {};

TEST_P(EglDamage, CountsFromTheBottom) {
  const EglCase& c = GetParam();
  const auto out = draw::gles::to_egl_rects(std::span(&c.in, 1), c.height);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], c.want);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// fractions_round_outward spans x 10.5 to 39.7 and y 20.5 to 59.6, which widens to 10 to 40 and 20
// to 60, so y = 100 − 60 = 40. In negative_size the lower edge is 5 − 3 = 2, giving y = 98, and
// only the sizes are clamped to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EglDamage,
    ::testing::Values(EglCase{"whole_pixels", {10, 20, 30, 40}, 100, {10, 40, 30, 40}},
                      EglCase{"fractions_round_outward", {10.5f, 20.5f, 29.2f, 39.1f}, 100, {10, 40, 30, 40}},
                      EglCase{"bottom_edge", {0, 60, 100, 40}, 100, {0, 0, 100, 40}},
                      EglCase{"below_the_buffer_clamps_y", {0, 90, 10, 40}, 100, {0, 0, 10, 40}},
                      EglCase{"nan_is_zero", {kNaN, 0, kNaN, 10}, 100, {0, 90, 0, 10}},
                      EglCase{"negative_size", {5, 5, -3, -3}, 100, {5, 98, 0, 0}}),
    [](const auto& i) { return i.param.name; });

TEST(EglDamage, KeepsOrderAndCount) {
  const Rect in[] = {{0, 0, 1, 1}, {1, 1, 2, 2}};
  const auto out = draw::gles::to_egl_rects(in, 10);
  EXPECT_EQ(out, (std::vector<EglRect>{{0, 9, 1, 1}, {1, 7, 2, 2}}));
}

using gles_render::clip_box;
using gles_render::GlBox;

TEST(ClipBox, IsTheBoundingBoxOfAllRectangles) {
  const Rect two[] = {{0, 0, 10, 10}, {100, 100, 10, 10}};
  const auto b = clip_box(two, 200, 300);
  EXPECT_EQ(b.stored, (Rect{0, 0, 110, 110}));
  EXPECT_EQ(b.gl, (GlBox{0, 190, 110, 110}));
}

// The stored box keeps the fractions: −5.5 + 20 = 14.5 wide, and 200 − 10.25 = 189.75 high. The GL
// box takes whole pixels, rounded outward to 15 and 190.
TEST(ClipBox, IsClampedToTheCanvasAndKeepsFractions) {
  const Rect r[] = {{-5.5f, 10.25f, 20, 500}};
  const auto b = clip_box(r, 100, 200);
  EXPECT_EQ(b.stored, (Rect{0, 10.25f, 14.5f, 189.75f}));
  EXPECT_EQ(b.gl, (GlBox{0, 0, 15, 190}));
}

// The result is a box of zero size, not the absence of a clip, which would let everything through.
TEST(ClipBox, WhollyOutsideClipsEverythingAway) {
  const Rect r[] = {{500, 500, 10, 10}};
  const auto b = clip_box(r, 100, 200);
  EXPECT_EQ(b.stored, (Rect{0, 0, 0, 0}));
  EXPECT_EQ(b.gl, (GlBox{0, 200, 0, 0}));
}

// The NaN rectangle comes first, so it would spoil the bounds if they were started from it.
TEST(ClipBox, NanCoordinatesAreSkipped) {
  const Rect r[] = {{kNaN, kNaN, 5, 5}, {10, 10, 5, 5}};
  const auto b = clip_box(r, 100, 100);
  EXPECT_EQ(b.stored, (Rect{10, 10, 5, 5}));
}

TEST(Culling, TouchingTheScissorEdgeIsOutside) {
  const Rect scissor{10, 10, 20, 20};
  EXPECT_TRUE(gles_render::outside({30, 15, 5, 5}, scissor)) << "quad left = scissor right";
  EXPECT_TRUE(gles_render::outside({0, 15, 10, 5}, scissor)) << "quad right = scissor left";
  EXPECT_TRUE(gles_render::outside({15, 30, 5, 5}, scissor));
  EXPECT_TRUE(gles_render::outside({15, 0, 5, 10}, scissor));
  // The scissor ends at 30, so this quad still overlaps it by one pixel each way.
  EXPECT_FALSE(gles_render::outside({29, 29, 5, 5}, scissor));
}

TEST(OrthoRect, PlacesTheUnitQuadBottomLeftFirst) {
  const auto m = gles_render::ortho_rect(10, 20, 30, 40, 100, 200);
  // Column-major matrix: elements 0 and 5 scale, 12 and 13 translate. The unit quad's y grows
  // upward, so y = 0 maps to the lower edge, 20 + 40 = 60.
  auto apply = [&](float x, float y) { return std::pair(m[0] * x + m[12], m[5] * y + m[13]); };
  const auto [x0, y0] = apply(0, 0);  // the rectangle's bottom-left corner: pixel (10, 60)
  EXPECT_FLOAT_EQ(x0, 2 * 10 / 100.0f - 1);
  EXPECT_FLOAT_EQ(y0, 1 - 2 * 60 / 200.0f);
  const auto [x1, y1] = apply(1, 1);  // top-right: pixel (40, 20)
  EXPECT_FLOAT_EQ(x1, 2 * 40 / 100.0f - 1);
  EXPECT_FLOAT_EQ(y1, 1 - 2 * 20 / 200.0f);
}

}  // namespace
}  // namespace ovk
