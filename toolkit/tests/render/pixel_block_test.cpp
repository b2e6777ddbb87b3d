// Large pixel blocks a canvas gives up are handed to the next canvas of the same size; whatever the
// last user drew, the next one starts transparent, with an empty clip mask, and draws the same pixels
// as on fresh memory.
#include "ovk/render/pixel_block.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "layout/fixtures.hpp"
#include "ovk/render/software_canvas.hpp"

namespace ovk::render {
namespace {

// A canvas of 1 MiB of pixels: large enough to be kept.
constexpr std::uint32_t kW = 512, kH = 512;

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

class PixelBlocks : public ::testing::Test {
 protected:
  void SetUp() override { release_recycled_blocks(); }
  void TearDown() override { release_recycled_blocks(); }
};

TEST_F(PixelBlocks, ADroppedCanvasesPixelsGoToTheNextCanvasOfItsSizeCleared) {
  const std::uint64_t reuses = recycled_block_reuses();
  {
    SoftwareCanvas used(kW, kH);
    used.fill(Color{0.3f, 0.6f, 0.9f, 1});
  }
  EXPECT_EQ(recycled_block_bytes(), std::size_t{kW} * kH * 4);
  SoftwareCanvas next(kW, kH);
  EXPECT_EQ(recycled_block_reuses() - reuses, 1u);
  EXPECT_EQ(recycled_block_bytes(), 0u);
  EXPECT_TRUE(all_zero(next.pixels()));
  // Another size finds nothing kept.
  { SoftwareCanvas other(kW, kH / 2); }
  SoftwareCanvas taller(kW, kH * 2);
  EXPECT_EQ(recycled_block_reuses() - reuses, 1u);
}

TEST_F(PixelBlocks, OnlyLargeBlocksAreKeptAndIdleTimeReleasesThem) {
  { SoftwareCanvas small(64, 64); }
  EXPECT_EQ(recycled_block_bytes(), 0u);
  {
    SoftwareCanvas a(kW, kH);
    SoftwareCanvas b(kW, kH);
  }
  EXPECT_EQ(recycled_block_bytes(), 2 * std::size_t{kW} * kH * 4);
  EXPECT_EQ(release_recycled_blocks(), 2 * std::size_t{kW} * kH * 4);
  EXPECT_EQ(recycled_block_bytes(), 0u);
}

// A canvas that drew only into a target gives up pixels nobody wrote; a resized one gives up its old
// ones. Both are handed on and come out transparent.
TEST_F(PixelBlocks, PixelsGivenUpForATargetOrAResizeAreHandedOn) {
  std::vector<std::uint8_t> target(std::size_t{kW} * kH * 4, 0x55);
  {
    SoftwareCanvas c(kW, kH);
    c.draw_into(target);
  }
  SoftwareCanvas resized(kW, kH);
  EXPECT_TRUE(all_zero(resized.pixels()));
  resized.fill(Color{1, 0, 0, 1});
  resized.resize(kW / 2, kH);
  SoftwareCanvas again(kW, kH);
  EXPECT_TRUE(all_zero(again.pixels()));
  EXPECT_EQ(recycled_block_bytes(), 0u);
}

TEST_F(PixelBlocks, AKeptClipMaskHoldsOnlyTheNewCanvasesClip) {
  {
    SoftwareCanvas a(kW * 2, kH * 2);  // its mask is 1 MiB
    const Rect everything{0, 0, float(kW * 2), float(kH * 2)};
    a.set_clip(std::span(&everything, 1));
  }
  SoftwareCanvas b(kW * 2, kH * 2);
  const Rect corner{0, 0, 4, 4};
  b.set_clip(std::span(&corner, 1));
  ASSERT_TRUE(b.clip_mask());
  const auto mask = *b.clip_mask();
  std::size_t in = 0;
  for (std::uint8_t m : mask) in += m != 0;
  EXPECT_EQ(in, 16u);
}

// Through the layout pass: the layer of a scroll view painted on a fresh surface each time (a
// subsurface keeps nothing between paints) comes from the block the last one gave up, and the picture
// is the same.
TEST_F(PixelBlocks, AFreshScrollLayerReusesTheLastOnesBlockWithTheSamePixels) {
  element::Column col;
  for (int i = 0; i < 20; ++i) col.push(layout_test::list_item("item", 50));
  element::Scroll scroll;
  scroll.child = col;
  const Element view = scroll;
  const Rect viewport{0, 0, float(kW), float(kH)};

  std::vector<std::vector<std::uint8_t>> painted;
  const std::uint64_t reuses = recycled_block_reuses();
  for (int paint = 0; paint < 3; ++paint) {
    Canvas c(SoftwareCanvas(kW, kH));
    layout_test::Pass pass;
    pass.layout.scroll_offsets[0] = {0, float(25 * paint)};
    pass.run(view, c, viewport);
    painted.emplace_back(c.software()->pixels().begin(), c.software()->pixels().end());
  }
  // The canvas and the layer of each paint after the first come from the paint before.
  EXPECT_EQ(recycled_block_reuses() - reuses, 4u);
  for (int paint = 0; paint < 3; ++paint) {
    release_recycled_blocks();
    Canvas fresh(SoftwareCanvas(kW, kH));
    layout_test::Pass pass;
    pass.layout.scroll_offsets[0] = {0, float(25 * paint)};
    pass.run(view, fresh, viewport);
    const auto px = fresh.software()->pixels();
    EXPECT_TRUE(std::equal(px.begin(), px.end(), painted[paint].begin(), painted[paint].end())) << "paint " << paint;
  }
}

}  // namespace
}  // namespace ovk::render
