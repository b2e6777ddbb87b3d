// Drawing straight into memory the canvas is given (a shared-memory buffer), what such a buffer lacks
// of the newest frame, bringing it over, and clips that reuse the mask of the last one.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/damage.hpp"
#include "draw/software.hpp"
#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "ovk/render/canvas.hpp"
#include "render/pixels.hpp"

namespace ovk {
namespace {

using testing::pixel;
using testing::Px;

TEST(PaintTarget, TheCanvasDrawsIntoTheGivenBytesUntilAResize) {
  render::SoftwareCanvas c(4, 3);
  std::vector<std::uint8_t> buffer(4 * 3 * 4, 0x11);
  // The canvas works on these bytes themselves, not on a copy, so the buffer must stay alive and
  // keep its storage while it is the target.
  c.draw_into(buffer);
  EXPECT_TRUE(c.draws_into_target());
  EXPECT_EQ(c.pixels().data(), buffer.data());
  EXPECT_EQ(pixel(c, 0, 0), (Px{0x11, 0x11, 0x11, 0x11})) << "it shows what the target holds";

  c.fill_rounded_rect({1, 1, 1, 1}, Color{1, 0, 0, 1}, CornerRadii{});
  // Pixel (1, 1) of a buffer 4 pixels wide starts at byte (1 × 4 + 1) × 4 = 20.
  EXPECT_EQ((Px{buffer[(4 + 1) * 4], buffer[(4 + 1) * 4 + 1], buffer[(4 + 1) * 4 + 2], buffer[(4 + 1) * 4 + 3]}),
            (Px{255, 0, 0, 255}))
      << "drawing lands in the target, red first";
  c.clear_transparent();
  EXPECT_EQ(buffer[0], 0) << "a target not said to be zero is cleared";

  // A resize lets the target go: the canvas returns to memory of its own, which starts out zero,
  // and the buffer is no longer written to.
  c.resize(2, 2);
  EXPECT_FALSE(c.draws_into_target());
  EXPECT_NE(c.pixels().data(), buffer.data());
  for (auto b : c.pixels()) EXPECT_EQ(b, 0);
}

TEST(PaintTarget, AZeroedTargetIsNotClearedAgain) {
  render::SoftwareCanvas c(2, 2);
  std::vector<std::uint8_t> buffer(2 * 2 * 4, 0x22);
  // Said to be zero although it is not: the clear is skipped, which is what the flag is for.
  c.draw_into(buffer, true);
  c.clear_transparent();
  EXPECT_EQ(buffer[0], 0x22);
  // Any drawing must end the promise that the target is zero, or the next clear would be skipped
  // and leave old pixels behind.
  c.fill_rounded_rect({0, 0, 1, 1}, Color{0, 0, 1, 1}, CornerRadii{});
  c.clear_transparent();
  EXPECT_EQ(buffer[0], 0) << "once drawn on, it is cleared";
}

TEST(PaintTarget, AClipOnlyKeepsTheBoxesOfTheLatestClip) {
  render::SoftwareCanvas c(8, 8);
  const Rect first[] = {{0, 0, 4, 4}};
  const Rect second[] = {{4, 4, 2, 2}};
  c.set_clip(first);
  c.reset_clip();
  // The boxes of the first clip must not survive in the reused mask, even though a reset came
  // between the two clips.
  c.set_clip(second);
  ASSERT_TRUE(c.clip_mask());
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool in = x >= 4 && x < 6 && y >= 4 && y < 6;
      EXPECT_EQ((*c.clip_mask())[y * 8 + x] != 0, in) << x << "," << y;
    }
  }
  // This time no reset comes between. Pixel (5, 5) lies only in the second clip and (0, 0) only in
  // the first, so the two checks tell a replaced mask from a merged one.
  c.set_clip(first);
  EXPECT_EQ((*c.clip_mask())[5 * 8 + 5], 0) << "a clip replacing a clip clears the old boxes";
  EXPECT_NE((*c.clip_mask())[0], 0);
}

// History: what a buffer some frames old lacks of the newest frame.
struct LackCase {
  std::string name;
  // One entry for each frame added; an empty optional is a frame whose damage is the whole buffer.
  std::vector<std::optional<std::vector<Rect>>> frames;  // oldest first
  // 1 is a buffer holding the newest frame, and n lacks the damage of the last n − 1 frames. 0 is
  // a buffer with no known content.
  std::uint32_t age;
  std::optional<std::size_t> rects;  // how many rectangles it lacks; none: the whole buffer
};

class History : public ::testing::TestWithParam<LackCase> {};

TEST_P(History, Lacking) {
  draw::damage::History h;
  for (const auto& f : GetParam().frames) h.add(f);
  const auto lacking = h.lacking(GetParam().age);
  // Both must agree on having a value before either is read below.
  ASSERT_EQ(lacking.has_value(), GetParam().rects.has_value());
  if (lacking) {
    EXPECT_EQ(lacking->size(), *GetParam().rects);
  }
}

const std::vector<Rect> kOne{{0, 0, 1, 1}};
const std::vector<Rect> kTwo{{0, 0, 1, 1}, {2, 2, 1, 1}};

// Age 3 after kOne and kTwo lacks 1 + 2 = 3 rectangles: the one they share is counted twice, since
// nothing is merged. Age 6 needs the last five frames, and although five were added the answer is
// the whole buffer, so the history does not reach that far back.
INSTANTIATE_TEST_SUITE_P(
    Buffers, History,
    ::testing::Values(LackCase{"newest_lacks_nothing", {std::nullopt, kOne}, 1, 0},
                      LackCase{"never_drawn_lacks_all", {kOne}, 0, std::nullopt},
                      LackCase{"one_back_lacks_the_last_damage", {std::nullopt, kTwo}, 2, 2},
                      LackCase{"two_back_lacks_both", {std::nullopt, kOne, kTwo}, 3, 3},
                      LackCase{"a_whole_frame_since_lacks_all", {kOne, std::nullopt, kOne}, 3, std::nullopt},
                      LackCase{"older_than_the_history", {kOne, kOne, kOne, kOne, kOne}, 6, std::nullopt},
                      LackCase{"more_frames_than_known", {kOne}, 3, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(PaintTarget, CopyRectsBringsOverOnlyTheSnappedRectangles) {
  const std::uint32_t w = 4, h = 3;
  std::vector<std::uint8_t> from(w * h * 4), to(w * h * 4, 0);
  // The bytes run from 1 to 48, so none is zero and a copied byte cannot pass for an untouched
  // one.
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = std::uint8_t(i + 1);
  const Rect rects[] = {{0.5f, 0.5f, 1, 0.2f}, {-3, 2, 100, 5}, {9, 9, 1, 1}};
  draw::software::copy_rects(from, to, w, h, rects);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // The first rect snaps out to columns 0..1 of row 0; the second is row 2 cut to the buffer; the
      // third lies outside.
      const bool copied = (y == 0 && x < 2) || y == 2;
      const std::size_t i = (y * w + x) * 4;
      EXPECT_EQ(to[i], copied ? from[i] : 0) << x << "," << y;
    }
  }
}

TEST(PaintTarget, TheGpuCanvasHashesASharedImageOnceAndForgetsItWhenItGoes) {
  testing::SurfacelessGl* gl = testing::SurfacelessGl::get();
  if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  render::Canvas canvas{render::GlesCanvas(gl->fns(), gl->gles3(), 16, 16)};
  auto image = std::make_shared<Image>(Image{2, 2, std::vector<std::uint8_t>(16, 255)});
  ImageRef ref = image;
  canvas.draw_image(ref, Rect{0, 0, 4, 4}, 1);
  canvas.draw_image(ref, Rect{4, 4, 4, 4}, 1);
  // Two draws of one shared image leave a single entry and a single texture.
  EXPECT_EQ(canvas.gles()->known_images(), 1u);
  EXPECT_EQ(canvas.gles()->image_cache().size(), 1u);
  const auto px = canvas.gles()->read_pixels();
  // Pixel (5, 5) lies inside the second destination only, so this shows that the repeated draw
  // reached the canvas too.
  EXPECT_EQ(px[(5 * 16 + 5) * 4], 255) << "drawn";

  // Both references have to go, since either one alone would keep the image alive.
  image.reset();
  ref.reset();
  // Its bytes differ from those of the first image, so it needs a texture of its own and cannot
  // share the one already cached.
  auto other = std::make_shared<const Image>(Image{2, 2, std::vector<std::uint8_t>(16, 128)});
  canvas.draw_image(other, Rect{0, 0, 4, 4}, 1);
  // Checked only after another image has been drawn; the test does not ask for the entry to vanish
  // the moment the image does.
  EXPECT_EQ(canvas.gles()->known_images(), 1u) << "the entry of the image that went is dropped";
  EXPECT_EQ(canvas.gles()->image_cache().size(), 2u) << "its texture follows the cache's budget";
}

}  // namespace
}  // namespace ovk
