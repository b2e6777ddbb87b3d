// The GPU image cache's budget and order, the content hash that keys it, and premultiplied uploads.
#include <gtest/gtest.h>

#include <vector>

#include "ovk/render/gles_canvas.hpp"

namespace ovk::render {
namespace {

TEST(ImageCache, ThreeLargeImagesLeaveOnlyTheLast) {
  ImageCache cache;
  // 3000 × 3000 × 4 = 36,000,000 bytes, over the 32 MiB budget on its own.
  EXPECT_TRUE(cache.insert({3000, 3000, 1}, 11).empty()) << "the newest image is never evicted";
  EXPECT_EQ(cache.insert({3000, 3000, 2}, 12), std::vector<std::uint32_t>{11});
  EXPECT_EQ(cache.insert({3000, 3000, 3}, 13), std::vector<std::uint32_t>{12});
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.contains({3000, 3000, 3}));
  EXPECT_EQ(cache.total_bytes(), 36'000'000u);
}

TEST(ImageCache, AHitMovesTheImageToTheBackOfTheQueue) {
  ImageCache cache;
  // Two 2048 × 1024 images are 16 MiB together with nothing to spare... four would be 32 MiB.
  cache.insert({2048, 1024, 1}, 1);
  cache.insert({2048, 1024, 2}, 2);
  cache.insert({2048, 1024, 3}, 3);
  cache.insert({2048, 1024, 4}, 4);
  EXPECT_EQ(cache.total_bytes(), ImageCache::kBudget) << "exactly the budget stays";
  EXPECT_EQ(cache.touch({2048, 1024, 1}), 1u);
  EXPECT_EQ(cache.touch({9, 9, 9}), 0u);
  EXPECT_EQ(cache.insert({1, 1, 5}, 5), std::vector<std::uint32_t>{2}) << "1 was used last, 2 is oldest";
  EXPECT_TRUE(cache.contains({2048, 1024, 1}));
}

TEST(ImageCache, TakeAllEmptiesIt) {
  ImageCache cache;
  cache.insert({1, 1, 1}, 7);
  cache.insert({2, 2, 1}, 8);
  auto all = cache.take_all();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::uint32_t>{7, 8}));
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.total_bytes(), 0u);
}

TEST(ImageHash, SmallImagesCountEveryByte) {
  std::vector<std::uint8_t> a(16384, 7), b = a;
  b[9000] = 8;
  EXPECT_NE(image_hash(a), image_hash(b));
  EXPECT_EQ(image_hash(a), image_hash(std::vector<std::uint8_t>(16384, 7)));
}

TEST(ImageHash, LargeImagesAreSampledInEightWindows) {
  const std::size_t n = 400 * 400 * 4;  // 640,000 bytes
  std::vector<std::uint8_t> a(n, 1), b = a;
  // Window k starts at k × n/8 = k × 80,000 and is 512 bytes long; 1000 lies outside every window.
  b[1000] = 2;
  EXPECT_EQ(image_hash(a), image_hash(b));
  b[80'000 + 100] = 2;
  EXPECT_NE(image_hash(a), image_hash(b));
  // The last window is the eighth: 560,000 to 560,511; the bytes after it are not read.
  std::vector<std::uint8_t> c = a;
  c[n - 1] = 9;
  EXPECT_EQ(image_hash(a), image_hash(c));
  c[560'511] = 9;
  EXPECT_NE(image_hash(a), image_hash(c));
}

TEST(LutHash, EqualTablesShareAKey) {
  std::vector<std::uint8_t> a(2048, 3), b(2048, 3);
  EXPECT_EQ(lut_hash(a), lut_hash(b));
  b[2047] = 4;
  EXPECT_NE(lut_hash(a), lut_hash(b));
}

TEST(Premultiply, RoundsEachChannelByAlpha) {
  const std::vector<std::uint8_t> in = {255, 0, 0, 128, 255, 255, 255, 255, 200, 100, 50, 0, 1, 2, 3, 1};
  const std::vector<std::uint8_t> want = {128, 0, 0, 128, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(premultiply(in), want);
}

}  // namespace
}  // namespace ovk::render
