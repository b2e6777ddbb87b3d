/*
 * Pins down the conversions and products that stop at the limits of their target type instead of
 * overflowing. Float inputs go through truncating, rounding and ceiling casts to integers, and
 * through a clamp to a channel byte; NaN becomes 0 and infinities become the nearest limit. The
 * multiplication tests do the same for unsigned products.
 */
#include "ovk/render/saturate.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ovk::render {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();

struct Case {
  float in;
  std::int32_t toward_zero, nearest, ceiling;
};

TEST(Saturate, FloatToInt32) {
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Floats just below 2^31 are 128
  // apart: 2147483520 converts exactly, and the next float, 2^31 itself, is already out of range
  // and stops at the maximum.
  const Case cases[] = {
      {0.0f, 0, 0, 0},
      {2.9f, 2, 3, 3},
      {-2.9f, -2, -3, -2},
      {2.5f, 2, 3, 3},
      {-2.5f, -2, -3, -2},
      {-0.4f, 0, 0, 0},
      {kNaN, 0, 0, 0},
      {kInf, kMax32, kMax32, kMax32},
      {-kInf, kMin32, kMin32, kMin32},
      {1e30f, kMax32, kMax32, kMax32},
      {-1e30f, kMin32, kMin32, kMin32},
      {2147483520.0f, 2147483520, 2147483520, 2147483520},  // the largest float below 2^31
      {2147483648.0f, kMax32, kMax32, kMax32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturate_cast<std::int32_t>(c.in), c.toward_zero) << c.in;
    EXPECT_EQ(round_saturate<std::int32_t>(c.in), c.nearest) << c.in;
    EXPECT_EQ(ceil_saturate<std::int32_t>(c.in), c.ceiling) << c.in;
  }
}

TEST(Saturate, WideAndUnsignedTargets) {
  EXPECT_EQ(saturate_cast<std::int64_t>(1e30f), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturate_cast<std::int64_t>(-1e30f), std::numeric_limits<std::int64_t>::min());
  // A double just past 2^63, which is about 9.22e18.
  EXPECT_EQ(saturate_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturate_cast<std::uint32_t>(-3.0f), 0u);
  EXPECT_EQ(saturate_cast<std::uint64_t>(kNaN), 0u);
}

TEST(Saturate, ChannelBytes) {
  // Fractions are cut off, not rounded: 254.999 stays 254.
  const std::pair<float, std::uint8_t> cases[] = {{-1.0f, 0},      {0.99f, 0},    {127.5f, 127},
                                                  {254.999f, 254}, {255.0f, 255}, {300.0f, 255},
                                                  {kNaN, 0},       {kInf, 255}};
  for (auto [in, out] : cases) EXPECT_EQ(clamp_to_byte(in), out) << in;
}

TEST(Saturate, Multiplication) {
  EXPECT_EQ(saturating_mul(4, 5), 20u);
  EXPECT_EQ(saturating_mul(0, std::numeric_limits<std::uint64_t>::max()), 0u);
  // The true product is 2^66, which would wrap to 0 in 64 bits.
  EXPECT_EQ(saturating_mul(std::uint64_t(1) << 33, std::uint64_t(1) << 33),
            std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace ovk::render

namespace ovk::render {
namespace {
TEST(SaturatingMulU32, StopsAtTheLargestValue) {
  // The true product is 2^32, one more than the largest value, and would wrap to 0.
  EXPECT_EQ(saturating_mul_u32(65536u, 65536u), 4294967295u);
  EXPECT_EQ(saturating_mul_u32(4294967295u, 2u), 4294967295u);
  EXPECT_EQ(saturating_mul_u32(1080u, 3u), 3240u);
  EXPECT_EQ(saturating_mul_u32(0u, 4294967295u), 0u);
}
}  // namespace
}  // namespace ovk::render
