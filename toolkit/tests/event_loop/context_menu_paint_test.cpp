// An open text context menu is painted last, over the widgets, by the shared content paint of full
// repaints and by the damage-limited repaint of the GPU canvas.
#include <gtest/gtest.h>

#include "../gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "../widgets/widget_env.hpp"
#include "event_loop/context_menu.hpp"
#include "event_loop/surface_paint.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk {
namespace {

// The menu spans y 12..188 on a 200 px high canvas, so the probes read the same whichever way up the GPU
// canvas hands its rows back: y 78 (row 1) and y 121 (row 2), both plain panel with the highlight on row 0.
constexpr Rect kMenu{10, 12, 180, 176};

class ContextMenuPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    widgets_test::use_gallery_theme();
    pal_ = theme::palette();
    s_ = event_loop::SurfaceState::create(event_loop::LayerSpec{}, "", 0);
    event_loop::context_menu::ContextMenu menu;
    menu.rect = kMenu;
    menu.has_selection = true;
    s_.context_menu = menu;
  }
  void TearDown() override { theme::active::testing::reset(); }
  // A widget layer that covers the whole surface in blue.
  static Element view() {
    element::CustomPaint paint;
    paint.paint = CanvasPaintFn([](render::Canvas& c, Rect r) {
      c.fill_rounded_rect(r, Color{0, 0, 1, 1}, CornerRadii{});
    });
    return Element{std::move(paint)};
  }
  theme::CorePalette pal_;
  event_loop::SurfaceState s_;
};

TEST_F(ContextMenuPaint, TheSharedContentPaintDrawsItOverTheWidgets) {
  render::Canvas canvas{render::SoftwareCanvas(200, 200)};
  auto ctx = event_loop::paint_contents(s_, canvas, view(), 200, 200, 1, {}, false);
  std::move(ctx).commit(s_.layout, {}, {}, {});
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return testing::pixel(*canvas.software(), x, y); };
  EXPECT_TRUE(widgets_test::near(at(180, 78), widgets_test::bytes(pal_.surface))) << "panel over the widgets";
  EXPECT_TRUE(widgets_test::near(at(5, 100), widgets_test::bytes(Color{0, 0, 1, 1}))) << "widgets elsewhere";

  s_.context_menu.reset();
  canvas.clear_transparent();
  auto again = event_loop::paint_contents(s_, canvas, view(), 200, 200, 1, {}, false);
  std::move(again).commit(s_.layout, {}, {}, {});
  EXPECT_TRUE(widgets_test::near(at(180, 78), widgets_test::bytes(Color{0, 0, 1, 1}))) << "no menu, no panel";
}

// The fallback-theme notice bar (the top 24 px) is drawn after the menu: where they overlap, the notice
// shows.
TEST_F(ContextMenuPaint, TheFallbackNoticeIsDrawnOverTheMenu) {
  theme::active::testing::reset();
  ASSERT_TRUE(theme::active::active_theme().is_fallback);
  const theme::CorePalette pal = theme::palette();
  render::Canvas canvas{render::SoftwareCanvas(200, 200)};
  auto ctx = event_loop::paint_contents(s_, canvas, view(), 200, 200, 1, {}, false);
  std::move(ctx).commit(s_.layout, {}, {}, {});
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return testing::pixel(*canvas.software(), x, y); };
  struct Probe {
    const char* name;
    std::uint32_t x, y;
    Color want;
  } probes[] = {
      {"notice over the menu's panel edge", 188, 18, Color{0.75f, 0.1f, 0.1f, 1}},
      {"notice over the widgets", 5, 5, Color{0.75f, 0.1f, 0.1f, 1}},
      {"menu below the notice", 188, 100, pal.surface},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(widgets_test::near(at(p.x, p.y), widgets_test::bytes(p.want))) << p.name;
}

TEST_F(ContextMenuPaint, TheGpuDamageRepaintDrawsItWithinTheDamage) {
  testing::SurfacelessGl* gl = testing::SurfacelessGl::get();
  if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  s_.canvas.emplace(render::GlesCanvas(gl->fns(), gl->gles3(), 200, 200));
  s_.canvas->fill(Color{1, 0, 0, 1});  // the previous frame
  const Rect damage[] = {{150, 60, 40, 80}};
  event_loop::paint_gles_damage(s_, view(), Color{0, 0, 0, 0}, damage, 200, 200, 1, {});
  const auto px = s_.canvas->gles()->read_pixels();
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t(y) * 200 + x) * 4;
    return testing::Px{px[i], px[i + 1], px[i + 2], px[i + 3]};
  };
  for (std::uint32_t y : {78u, 121u}) {
    EXPECT_TRUE(widgets_test::near(at(180, y), widgets_test::bytes(pal_.surface), 4)) << "panel at y " << y;
  }
  EXPECT_TRUE(widgets_test::near(at(100, 100), widgets_test::bytes(Color{1, 0, 0, 1})))
      << "outside the damage";
}

}  // namespace
}  // namespace ovk
