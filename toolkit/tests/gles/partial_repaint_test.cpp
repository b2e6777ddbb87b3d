// The GPU side of a damage-limited repaint: the previous frame stays outside the damage, the inside is
// cleared or filled with the background and painted again, and the clip is gone afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "event_loop/surface_paint.hpp"
#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk {
namespace {

struct Px {
  int r, g, b, a;
};
Px at(const std::vector<std::uint8_t>& p, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t(y) * w + x) * 4;
  return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

class PartialRepaint : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = testing::SurfacelessGl::get();
    if (!gl_) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
    // A real theme, so the fallback notice does not paint over the probes.
    auto theme = theme::load_theme_file(OVK_SHIPPED_THEMES_DIR "/default");
    ASSERT_TRUE(theme.has_value());
    theme::active::set_theme(std::move(*theme));
    s_ = event_loop::SurfaceState::create(event_loop::LayerSpec{}, "", 0);
    s_.canvas.emplace(render::GlesCanvas(gl_->fns(), gl_->gles3(), 64, 64));
    s_.canvas->fill(Color{1, 0, 0, 1});  // the previous frame
    s_.needs_relayout = true;
  }
  // A view that paints a small blue square at (20, 20) and counts its paints.
  Element view() {
    element::CustomPaint paint;
    paint.paint = CanvasPaintFn([this](render::Canvas& c, Rect) {
      ++paints_;
      c.fill_rounded_rect({20, 20, 8, 8}, Color{0, 0, 1, 1}, CornerRadii{});
    });
    return Element{std::move(paint)};
  }
  void TearDown() override { theme::active::testing::reset(); }
  testing::SurfacelessGl* gl_ = nullptr;
  event_loop::SurfaceState s_;
  int paints_ = 0;
};

TEST_F(PartialRepaint, ATransparentBackgroundClearsOnlyTheDamage) {
  const Rect damage[] = {{16, 16, 16, 16}};
  event_loop::paint_gles_damage(s_, view(), kTransparent, damage, 64, 64, 1, {});
  const auto px = s_.canvas->gles()->read_pixels();
  EXPECT_EQ(paints_, 1) << "the whole layout pass runs";
  EXPECT_EQ(at(px, 64, 24, 24).b, 255) << "repainted inside";
  EXPECT_EQ(at(px, 64, 17, 17).a, 0) << "cleared inside, where nothing was painted";
  EXPECT_EQ(at(px, 64, 5, 5).r, 255) << "the previous frame stays outside";
  EXPECT_EQ(at(px, 64, 40, 40).r, 255);
  EXPECT_FALSE(s_.canvas->gles()->scissor()) << "the clip is removed";
  EXPECT_FALSE(s_.needs_relayout);
}

TEST_F(PartialRepaint, AnOpaqueBackgroundFillsTheDamagesBoundingBox) {
  const Rect damage[] = {{0, 0, 4, 4}, {30, 30, 4, 4}};
  event_loop::paint_gles_damage(s_, view(), Color{0, 1, 0, 1}, damage, 64, 64, 1, {});
  const auto px = s_.canvas->gles()->read_pixels();
  EXPECT_EQ(at(px, 64, 10, 10).g, 255) << "the scissor is the bounding box (0, 0, 34, 34)";
  EXPECT_EQ(at(px, 64, 24, 24).b, 255);
  EXPECT_EQ(at(px, 64, 40, 40).r, 255);
}

// The scissor of a repaint inside two damage rectangles is their bounding box, all of which an opaque
// background fills before the view is painted again. A slider's filled part, drawn with the clip
// narrowed to it, must then be drawn wherever the scissor reaches, also between the two rectangles:
// the frame comes out as a repaint of the whole surface does.
TEST_F(PartialRepaint, APartNarrowedBetweenTwoDamagedRectanglesIsPaintedAgain) {
  constexpr std::uint32_t W = 200, H = 64;
  auto s = event_loop::SurfaceState::create(event_loop::LayerSpec{}, "", 0);
  s.canvas.emplace(render::GlesCanvas(gl_->fns(), gl_->gles3(), W, H));
  const Element view{element::Slider{
      .track_slot = "surface-slider-track", .fill_slot = "surface-slider-fill", .value = 0.6f}};
  const Color page{1, 1, 1, 1};
  const Rect whole[] = {{0, 0, float(W), float(H)}};
  event_loop::paint_gles_damage(s, view, page, whole, W, H, 1, {});
  const auto full = s.canvas->gles()->read_pixels();
  const Rect corners[] = {{0, 0, 4, 4}, {W - 4.0f, H - 4.0f, 4, 4}};
  event_loop::paint_gles_damage(s, view, page, corners, W, H, 1, {});
  const auto again = s.canvas->gles()->read_pixels();
  EXPECT_EQ(at(again, W, 40, H / 2).g, at(full, W, 40, H / 2).g) << "the filled part";
  EXPECT_TRUE(again == full);
}

// Over a transparent background nothing opaque covers what lies between two damage rectangles inside
// their bounding box: translucent content there is drawn again, and must not land on the previous frame's
// copy of itself.
TEST_F(PartialRepaint, TranslucentContentBetweenTwoDamagedRectanglesIsDrawnOnce) {
  constexpr std::uint32_t W = 100, H = 20;
  auto s = event_loop::SurfaceState::create(event_loop::LayerSpec{}, "", 0);
  s.canvas.emplace(render::GlesCanvas(gl_->fns(), gl_->gles3(), W, H));
  const Element view{element::Container{
      .background = std::make_shared<const theme::Paint>(theme::Paint{theme::Paint::Solid{Color{0, 0, 1, 0.5f}}}),
      .child = element::Spacer{}}};
  const Rect whole[] = {{0, 0, float(W), float(H)}};
  event_loop::paint_gles_damage(s, view, kTransparent, whole, W, H, 1, {});
  const auto full = s.canvas->gles()->read_pixels();
  ASSERT_EQ(at(full, W, 50, 10).a, 128);
  const Rect ends[] = {{0, 0, 10, 10}, {90, 10, 10, 10}};
  event_loop::paint_gles_damage(s, view, kTransparent, ends, W, H, 1, {});
  const auto again = s.canvas->gles()->read_pixels();
  EXPECT_EQ(at(again, W, 50, 10).a, 128) << "between the rectangles";
  EXPECT_EQ(at(again, W, 5, 5).a, 128) << "inside one";
  EXPECT_TRUE(again == full);
}

}  // namespace
}  // namespace ovk
