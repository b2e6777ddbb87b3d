/*
 * Draws small buffers of straight-alpha RGBA bytes on a software canvas and compares single
 * premultiplied pixels with values worked out by hand. The sources are of one colour throughout,
 * so filtering inside a scaled image cannot shift the expected value. The refusal cases compare
 * the exact line on stderr instead and check that the canvas stays all zero, which relies on a new
 * canvas starting out transparent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ovk/render/software_canvas.hpp"
#include "render/pixels.hpp"

namespace ovk::render {
namespace {

using testing::pixel;
using testing::Px;

std::vector<std::uint8_t> solid(std::uint32_t w, std::uint32_t h, Px p) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), {p.r, p.g, p.b, p.a});
  return out;
}

struct RefusalCase {
  const char* name;
  std::uint32_t w, h;
  // Length of the buffer really handed over, whatever w and h declare.
  std::size_t bytes;
  const char* line;
};

class RefusedImages : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedImages, ReportOneLineAndDrawNothing) {
  const auto& p = GetParam();
  SoftwareCanvas c(4, 4);
  // Filled with 0xFF so that even a partial draw would leave non-zero bytes on the canvas.
  std::vector<std::uint8_t> data(p.bytes, 0xFF);
  ::testing::internal::CaptureStderr();
  c.draw_image(data, p.w, p.h, {0, 0, 4, 4}, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), p.line);
  for (auto b : c.pixels()) ASSERT_EQ(b, 0);
}

// The expected size is w × h × 4, so 2 × 2 needs 16 bytes and 15 are refused. A zero width is
// refused although 0 bytes match the 0 expected. The last product does not fit 64 bits, and the
// line must show the largest 64-bit value, not a wrapped one that a short buffer might satisfy.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedImages,
    ::testing::Values(
        RefusalCase{"short", 2, 2, 15,
                    "[ovk] SoftwareCanvas::draw_image_data: refusing draw \u2014 2\u00d72 declared, 15 bytes "
                    "provided, expected 16\n"},
        RefusalCase{"zero_width", 0, 2, 0,
                    "[ovk] SoftwareCanvas::draw_image_data: refusing draw \u2014 0\u00d72 declared, 0 bytes "
                    "provided, expected 0\n"},
        RefusalCase{"overflowing", 4294967295u, 4294967295u, 8,
                    "[ovk] SoftwareCanvas::draw_image_data: refusing draw \u2014 4294967295\u00d74294967295 "
                    "declared, 8 bytes provided, expected 18446744073709551615\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawImage, OpacityPremultipliesWithTruncation) {
  SoftwareCanvas c(3, 3);
  auto white = solid(2, 2, {255, 255, 255, 255});
  c.draw_image(white, 2, 2, {1, 1, 2, 2}, 0.5f);
  // 255 × 0.5 = 127.5 is cut to 127, where rounding would give 128.
  EXPECT_EQ(pixel(c, 1, 1), (Px{127, 127, 127, 127}));
  EXPECT_EQ(pixel(c, 2, 2), (Px{127, 127, 127, 127}));
  EXPECT_EQ(pixel(c, 0, 0), (Px{0, 0, 0, 0}));
  // The canvas opacity multiplies as well.
  SoftwareCanvas d(1, 1);
  d.set_opacity(0.5f);
  auto one = solid(1, 1, {200, 100, 50, 255});
  d.draw_image(one, 1, 1, {0, 0, 1, 1}, 0.5f);
  // t = 0.5 × 0.5 = 0.25, so 50 becomes 12.5 and is cut to 12, and the alpha 63.75 to 63.
  EXPECT_EQ(pixel(d, 0, 0), (Px{50, 25, 12, 63}));
}

TEST(DrawImage, StraightAlphaBecomesPremultipliedInRgbaOrder) {
  SoftwareCanvas c(1, 1);
  auto img = solid(1, 1, {255, 0, 100, 102});  // t = 0.4
  c.draw_image(img, 1, 1, {0, 0, 1, 1}, 1);
  EXPECT_EQ(pixel(c, 0, 0), (Px{102, 0, 40, 102}));
}

TEST(DrawImage, ScalesIntoTheRoundedDestination) {
  SoftwareCanvas c(8, 8);
  auto red = solid(2, 2, {255, 0, 0, 255});
  c.draw_image(red, 2, 2, {1.5f, 2.4f, 4.4f, 3.6f}, 1);  // → (2, 2, 4, 4)
  EXPECT_EQ(pixel(c, 3, 3), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(c, 4, 4), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(c, 7, 7), (Px{0, 0, 0, 0}));
  EXPECT_EQ(pixel(c, 0, 0), (Px{0, 0, 0, 0}));
  // Columns 2 to 5 are covered, so 6 is the first one past the right edge.
  EXPECT_EQ(pixel(c, 6, 3), (Px{0, 0, 0, 0}));
}

TEST(DrawImage, ZeroOrNonFiniteDestinationDrawsNothing) {
  SoftwareCanvas c(4, 4);
  auto red = solid(1, 1, {255, 0, 0, 255});
  // A width of 0.4 rounds to 0, which leaves nothing to scale into.
  c.draw_image(red, 1, 1, {0, 0, 0.4f, 4}, 1);
  c.draw_image(red, 1, 1, {0, 0, std::numeric_limits<float>::quiet_NaN(), 4}, 1);
  for (auto b : c.pixels()) ASSERT_EQ(b, 0);
  // The canvas still draws afterwards.
  c.draw_image(red, 1, 1, {0, 0, 1, 1}, 1);
  EXPECT_EQ(pixel(c, 0, 0), (Px{255, 0, 0, 255}));
}

TEST(DrawImage, GoesThroughTheClip) {
  SoftwareCanvas c(4, 1);
  auto red = solid(4, 1, {255, 0, 0, 255});
  std::vector<Rect> clip = {{2, 0, 2, 1}};
  c.set_clip(clip);
  c.draw_image(red, 4, 1, {0, 0, 4, 1}, 1);
  EXPECT_EQ(pixel(c, 1, 0), (Px{0, 0, 0, 0}));
  EXPECT_EQ(pixel(c, 2, 0), (Px{255, 0, 0, 255}));
}

}  // namespace
}  // namespace ovk::render
