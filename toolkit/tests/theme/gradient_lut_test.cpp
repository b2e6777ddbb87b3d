#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "ovk/theme/gradient_lut.hpp"

namespace ovk::theme::gradient_lut {
namespace {

constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1};

using Texel = std::array<int, 4>;
Texel texel(const Lut& lut, std::size_t j) {
  return {lut[j * 4], lut[j * 4 + 1], lut[j * 4 + 2], lut[j * 4 + 3]};
}

struct Probe {
  std::size_t j;
  Texel expected;
};

// Hand-computed: t_j = j / 511 * 5 - 2, so texel 255 is t = 0.49511, 256 is 0.50489, 307 is 1.00391.
TEST(GradientLut, SrgbMixesStoredValuesAndClampsTheExtrapolation) {
  std::vector<ColorStop> stops{{kRed, 0}, {kBlue, 1}};
  Lut lut = build_gradient_lut(stops, GradientSpace::Srgb);
  const Probe probes[] = {
      {0, {255, 0, 0, 255}},  // red 3, blue -2 before clamping
      {255, {129, 0, 126, 255}}, {256, {126, 0, 129, 255}},
      {306, {1, 0, 254, 255}},  // t = 0.99413: red 1.997, blue 254.0
      {307, {0, 0, 255, 255}},   {511, {0, 0, 255, 255}},
  };
  for (const auto& p : probes) EXPECT_EQ(texel(lut, p.j), p.expected) << "texel " << p.j;

  std::vector<ColorStop> reversed{{kBlue, 1}, {kRed, 0}};
  EXPECT_EQ(build_gradient_lut(reversed, GradientSpace::Srgb), lut);
}

TEST(GradientLut, LinearRgbMixesInLinearLight) {
  std::vector<ColorStop> stops{{kBlack, 0}, {kWhite, 1}};
  EXPECT_NEAR(sample_gradient(stops, 0.5f, GradientSpace::LinearRgb).r, 0.7354f, 1e-4);
  EXPECT_NEAR(sample_gradient(stops, 0.5f, GradientSpace::Srgb).r, 0.5f, 1e-6);
  Lut lut = build_gradient_lut(stops, GradientSpace::LinearRgb);
  EXPECT_EQ(texel(lut, 255), (Texel{187, 187, 187, 255}));
  EXPECT_EQ(texel(lut, 0), (Texel{0, 0, 0, 255}));
  EXPECT_EQ(texel(lut, 511), (Texel{255, 255, 255, 255}));

  std::vector<ColorStop> red_blue{{kRed, 0}, {kBlue, 1}};
  EXPECT_EQ(texel(build_gradient_lut(red_blue, GradientSpace::LinearRgb), 255), (Texel{188, 0, 187, 255}));
}

TEST(GradientLut, OklabGivesTheLinearRgbTable) {
  std::vector<ColorStop> stops{{kRed, 0.1f}, {Color{0.2f, 0.9f, 0.4f, 0.5f}, 0.6f}, {kBlue, 0.9f}};
  Lut lut = build_gradient_lut(stops, GradientSpace::Oklab);
  EXPECT_EQ(lut, build_gradient_lut(stops, GradientSpace::LinearRgb));
  // Alpha mixes straight in every space: halfway between the first two stops (t = 0.35, texel 240).
  EXPECT_NEAR(sample_gradient(stops, 0.35f, GradientSpace::Oklab).a, 0.75f, 1e-6);
}

TEST(GradientLut, StopEdgeCases) {
  // Ends at 0.2 and 0.8: everything outside is the end colour after clamping.
  std::vector<ColorStop> inner{{kBlack, 0.2f}, {kWhite, 0.8f}};
  Lut lut = build_gradient_lut(inner, GradientSpace::Srgb);
  for (std::size_t j = 0; j < kTexels; ++j) {
    float t = static_cast<float>(j) / 511.0f * 5.0f - 2.0f;
    if (t <= 0.2f) {
      EXPECT_EQ(texel(lut, j), (Texel{0, 0, 0, 255})) << j;
    }
    if (t >= 0.8f) {
      EXPECT_EQ(texel(lut, j), (Texel{255, 255, 255, 255})) << j;
    }
  }

  // A hard edge where two stops share a position; document order decides which side is which.
  std::vector<ColorStop> edge{{kWhite, 0}, {kRed, 0.5f}, {kBlue, 0.5f}, {kBlack, 1}};
  Color below = sample_gradient(edge, 0.49f, GradientSpace::Srgb);
  Color above = sample_gradient(edge, 0.51f, GradientSpace::Srgb);
  EXPECT_NEAR(below.r, 1.0f, 1e-6);
  EXPECT_NEAR(below.g, 0.02f, 1e-5);  // white mixing into red
  EXPECT_NEAR(above.b, 0.98f, 1e-5);  // blue mixing into black
  EXPECT_NEAR(above.r, 0.0f, 1e-6);

  // Stops closer than the tolerance: the first stop's colour everywhere between and beyond.
  std::vector<ColorStop> close{{kRed, 0.5f}, {kBlue, 0.5000002f}};
  for (float t : {-2.0f, 0.5f, 0.5000001f, 3.0f})
    EXPECT_EQ(sample_gradient(close, t, GradientSpace::Srgb), kRed);

  Lut empty = build_gradient_lut({}, GradientSpace::Srgb);
  EXPECT_EQ(empty, Lut{});
  std::vector<ColorStop> one{{Color{1, 0, 0, 0.5f}, 7}};
  Lut single = build_gradient_lut(one, GradientSpace::LinearRgb);
  for (std::size_t j = 0; j < kTexels; ++j) ASSERT_EQ(texel(single, j), (Texel{255, 0, 0, 128}));
}

TEST(GradientLut, PositionsThatAreNotFiniteAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<ColorStop> clean{{kRed, 0}, {kBlue, 1}};
  std::vector<ColorStop> dirty{{kWhite, nan}, {kRed, 0}, {kBlack, inf}, {kBlue, 1}, {kWhite, -inf}};
  EXPECT_EQ(build_gradient_lut(dirty, GradientSpace::Srgb), build_gradient_lut(clean, GradientSpace::Srgb));
}

}  // namespace
}  // namespace ovk::theme::gradient_lut
