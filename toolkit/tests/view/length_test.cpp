/*
 * Checks how a Length turns into pixels for a given canvas. The unit is applied first, the bounds
 * next and, for fonts, the text scale last; viewport units read the canvas size, which fonts first
 * divide by the device scale. The interface and text scales are process-wide, so tests that change
 * them use the Scales fixture. Tables also state where a NaN input gives way to a bound and where
 * it survives.
 */
#include "ovk/render/length.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ovk::render {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

LengthContext canvas(float w, float h, float scale = 1) {
  return LengthContext{w, h, std::nullopt, scale};
}

// NaN compares equal to NaN here: some cases are meant to stay not-a-number.
void expect_same(float got, float want) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else {
    EXPECT_EQ(got, want);
  }
}

// Both process-wide scales are restored after every test, whatever it set.
class Scales : public ::testing::Test {
 protected:
  // The scales are process-wide: start from 1 whatever ran before.
  void SetUp() override { TearDown(); }
  void TearDown() override {
    set_ui_scale(1.0f);
    set_text_scale(1.0f);
  }
};

struct ResolveCase {
  const char* name;
  Length length;
  LengthContext ctx;
  float want;
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, GivesCanvasPixels) {
  const ResolveCase& c = GetParam();
  expect_same(c.length.resolve(c.ctx), c.want);
}

// Viewport units take a percentage of a side: 10 vw of 800 is 80. orient(10, 20) takes 10 percent
// of the width when the width does not exceed the height, else 20 percent of the height, so 600 by
// 800 gives 60 and 800 by 600 gives 120. A NaN width counts as landscape, 20 percent of 500. An
// override 1000 wide wins over the canvas's 200 and gives 100.
INSTANTIATE_TEST_SUITE_P(
    Units, Resolve,
    ::testing::Values(
        ResolveCase{"px", Length::px(12.5f), canvas(800, 600), 12.5f},
        ResolveCase{"vw", Length::vw(10), canvas(800, 600), 80},
        ResolveCase{"vh", Length::vh(10), canvas(800, 600), 60},
        ResolveCase{"vmin", Length::vmin(10), canvas(800, 600), 60},
        ResolveCase{"vmax", Length::vmax(10), canvas(800, 600), 80},
        ResolveCase{"orient_portrait_reads_width", Length::orient(10, 20), canvas(600, 800), 60},
        ResolveCase{"orient_landscape_reads_height", Length::orient(10, 20), canvas(800, 600), 120},
        ResolveCase{"orient_square_is_portrait", Length::orient(10, 20), canvas(500, 500), 50},
        ResolveCase{"orient_nan_side_is_landscape", Length::orient(10, 20), canvas(kNaN, 500), 100},
        ResolveCase{"rem", Length::rem(1.5f), canvas(800, 600), 24},
        ResolveCase{"vmin_ignores_nan_side", Length::vmin(10), canvas(kNaN, 600), 60},
        ResolveCase{"vmax_ignores_nan_side", Length::vmax(10), canvas(800, kNaN), 80},
        ResolveCase{"zero_viewport", Length::vw(50), canvas(0, 0), 0},
        ResolveCase{"nan_value_unbounded_stays_nan", Length::px(kNaN), canvas(800, 600), kNaN},
        ResolveCase{"override_replaces_canvas_size", Length::vw(10),
                    LengthContext{200, 100, std::pair{1000.0f, 2000.0f}, 1}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// When min is above max, the two act as if swapped: with min 10 and max 5, a 2 rises to 5, a 7
// stays and a 20 drops to 10. A NaN value takes the lower of the bounds it has, so the same pair
// gives 5.
INSTANTIATE_TEST_SUITE_P(
    Bounds, Resolve,
    ::testing::Values(
        ResolveCase{"min_raises", Length::px(2).with_min(4), canvas(1, 1), 4},
        ResolveCase{"max_lowers", Length::px(8).with_max(5), canvas(1, 1), 5},
        ResolveCase{"max_only_keeps_smaller", Length::px(3).with_max(5), canvas(1, 1), 3},
        ResolveCase{"within_both", Length::px(7).with_min(4).with_max(9), canvas(1, 1), 7},
        ResolveCase{"crossed_bounds_low", Length::px(2).with_min(10).with_max(5), canvas(1, 1), 5},
        ResolveCase{"crossed_bounds_between", Length::px(7).with_min(10).with_max(5), canvas(1, 1), 7},
        ResolveCase{"crossed_bounds_high", Length::px(20).with_min(10).with_max(5), canvas(1, 1), 10},
        ResolveCase{"nan_value_takes_min", Length::px(kNaN).with_min(4), canvas(1, 1), 4},
        ResolveCase{"nan_value_takes_max", Length::px(kNaN).with_max(6), canvas(1, 1), 6},
        ResolveCase{"nan_value_crossed_bounds", Length::px(kNaN).with_min(10).with_max(5), canvas(1, 1), 5},
        ResolveCase{"nan_viewport_takes_min", Length::vw(10).with_min(3), canvas(kNaN, kNaN), 3},
        ResolveCase{"bounds_apply_after_unit", Length::vw(50).with_max(100), canvas(800, 600), 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scales, ScaledFollowsUiScale) {
  EXPECT_EQ(Length::scaled(3).resolve(canvas(800, 600)), 3);
  set_ui_scale(2.0f);
  EXPECT_EQ(Length::scaled(3).resolve(canvas(800, 600)), 6);
  // The bound applies after the scale: 3 doubled is 6, then cut to 5.
  EXPECT_EQ(Length::scaled(3).with_max(5).resolve(canvas(800, 600)), 5);
}

struct ResponsiveCase {
  const char* name;
  float design;
  LengthContext ctx;
  float want;
};

class Responsive : public ::testing::TestWithParam<ResponsiveCase> {};

TEST_P(Responsive, FollowsTheSmallerSideWithinBounds) {
  const ResponsiveCase& c = GetParam();
  expect_same(responsive_px(c.ctx, c.design), c.want);
}

// The size is design times the smaller side over 412, held between 0.7 and 1.5 times design. For
// 20 on a side of 200 that is about 9.7, raised to 14; on 1000 it is about 48.5, cut to 30. A zero
// or NaN viewport ends at the lower bound.
INSTANTIATE_TEST_SUITE_P(Sizes, Responsive,
                         ::testing::Values(
                             // The 32-bit rounding of 412 x 4.8543687 / 100.
                             ResponsiveCase{"reference_width", 20, canvas(412, 900), 19.999998f},
                             ResponsiveCase{"narrow_clamps_to_0_7", 20, canvas(200, 900), 14},
                             ResponsiveCase{"wide_clamps_to_1_5", 20, canvas(1000, 2000), 30},
                             ResponsiveCase{"landscape_uses_height", 20, canvas(2000, 200), 14},
                             ResponsiveCase{"phone_example", 16, canvas(1080, 2340, 3), 24},
                             ResponsiveCase{"zero_viewport", 20, canvas(0, 0), 14},
                             ResponsiveCase{"nan_viewport", 20, canvas(kNaN, kNaN), 14},
                             ResponsiveCase{"zero_design", 0, canvas(412, 900), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResponsiveLength, IsAViewportMinimumLengthWithBounds) {
  Length l = responsive_px(16);
  EXPECT_EQ(l.unit, LengthUnit::Vmin);
  // Compared exactly, so the order of the float steps matters: divide by 412 first, then multiply
  // by 100.
  EXPECT_EQ(l.value, 16.0f / 412.0f * 100.0f);
  EXPECT_EQ(l.min, 0.7f * 16);
  EXPECT_EQ(l.max, 1.5f * 16);
  EXPECT_EQ(0.7f, 0.699999988f);
}

TEST_F(Scales, FontUsesLogicalViewportAndTextScale) {
  // Viewport-relative font sizes are in logical pixels.
  EXPECT_EQ(Length::vw(10).resolve_font(canvas(800, 600, 2)), 40);
  // A device scale of 0 or less leaves the viewport as it is.
  EXPECT_EQ(Length::vw(10).resolve_font(canvas(800, 600, 0)), 80);
  // Pixels, rem and scaled are not divided.
  EXPECT_EQ(Length::px(16).resolve_font(canvas(800, 600, 2)), 16);
  EXPECT_EQ(Length::rem(1).resolve_font(canvas(800, 600, 2)), 16);

  // 1080 at scale 3 is 360 logical pixels, and about 3.88 percent of that is 13.98, inside the
  // bounds of 11.2 and 24.
  float phone = responsive_font_px(canvas(1080, 2340, 3), 16);
  EXPECT_EQ(phone, 360.0f * (16.0f / 412.0f * 100.0f) / 100.0f);
  EXPECT_NEAR(phone, 13.98f, 0.01f);

  set_text_scale(1.5f);
  for (LengthContext ctx : {canvas(100, 100), canvas(1080, 2340, 3), canvas(0, 0, 0)}) {
    EXPECT_EQ(Length::px(16).resolve_font(ctx), 24);
  }
  // The bounds do not cap the text scale.
  EXPECT_EQ(Length::px(30).with_max(20).resolve_font(canvas(1, 1)), 30);
  // NaN first becomes the minimum 4, then the text scale of 1.5 makes it 6.
  EXPECT_EQ(Length::px(kNaN).with_min(4).resolve_font(canvas(1, 1)), 6);
}

// Values outside 0.5 to 3 are pulled to the nearer end.
TEST_F(Scales, TextScaleStaysWithinRange) {
  EXPECT_EQ(text_scale(), 1.0f);
  set_text_scale(5);
  EXPECT_EQ(text_scale(), 3.0f);
  set_text_scale(0.1f);
  EXPECT_EQ(text_scale(), 0.5f);
  set_text_scale(1.25f);
  // NaN is ignored rather than clamped, so the scale set before it stays.
  set_text_scale(kNaN);
  EXPECT_EQ(text_scale(), 1.25f);
}

}  // namespace

// A canvas type becomes a resolution target by offering length_context next to it.
namespace fake {
struct Canvas {
  unsigned w = 0;
  unsigned h = 0;
};
// Found through the namespace of its argument, so it has to stand in the same namespace as Canvas.
// The device scale of 2 makes viewport-relative font sizes differ from plain sizes in the test
// below.
LengthContext length_context(const Canvas& c) {
  return LengthContext{static_cast<float>(c.w), static_cast<float>(c.h), std::nullopt, 2};
}
}  // namespace fake

namespace {
TEST(LengthTarget, ResolvesAgainstAnyCanvasWithAContext) {
  fake::Canvas c{1000, 800};
  EXPECT_EQ(Length::vw(10).resolve(c), 100);
  EXPECT_EQ(Length::vw(10).resolve_font(c), 50);
  // The smaller side, 800, would give about 38.8, so the cap of 1.5 times 20 applies. The font
  // version works on 400 logical pixels and gets about 19.4, which neither bound touches.
  EXPECT_EQ(responsive_px(c, 20), 30);
  EXPECT_EQ(responsive_font_px(c, 20), 400.0f * (20.0f / 412.0f * 100.0f) / 100.0f);
}
}  // namespace

}  // namespace ovk::render
