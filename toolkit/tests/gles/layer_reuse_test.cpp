// The layers the paint pass drops (a clip's, at every paint) are taken up again by the next paint of the
// canvas: repainting a clip makes no new framebuffer or glyph atlas, only a colour texture when the clip
// has changed size, and the frame comes out as it did; a layer that nothing takes up goes once the
// canvas has painted a frame without it. Textures and framebuffers are counted as the canvas asks GL
// for them, through the real paint of a surface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/gles.hpp"
#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk {
namespace {

namespace e = element;

PFNGLGENTEXTURESPROC g_gen_textures = nullptr;
PFNGLGENFRAMEBUFFERSPROC g_gen_framebuffers = nullptr;
int g_textures = 0, g_framebuffers = 0;

void GL_APIENTRY counting_gen_textures(GLsizei n, GLuint* names) {
  g_textures += n;
  g_gen_textures(n, names);
}
void GL_APIENTRY counting_gen_framebuffers(GLsizei n, GLuint* names) {
  g_framebuffers += n;
  g_gen_framebuffers(n, names);
}

constexpr std::uint32_t kW = 240, kH = 200;

// A heading and, below it, a clip of `height` over rows of text: the shape of a dialog's scrolling
// application list. `nested` puts a second clip inside the first, so two layers live at once.
Element dialog(float height, bool nested) {
  e::Column rows;
  for (const char* name : {"Alpha Notes", "Beta Sketch", "Gamma Mail", "Delta Maps", "Epsilon Music"})
    rows.push(e::Text{.text = name, .color = Color{0, 0, 0, 1}, .size = Length::px(15)});
  Element list = std::move(rows);
  if (nested) list = e::Clip{.height = height / 2, .child = std::move(list)};
  e::Column page;
  page.push(e::Text{.text = "Log out?", .color = Color{0, 0, 0, 1}, .size = Length::px(20)});
  page.push(e::Clip{.height = height, .child = std::move(list)});
  return e::Container{.background = std::make_shared<const theme::Paint>(
                          theme::Paint{theme::Paint::Solid{Color{1, 1, 1, 1}}}),
                      .child = std::move(page)};
}

Element no_clip() {
  return e::Text{.text = "Log out?", .color = Color{0, 0, 0, 1}, .size = Length::px(20)};
}

class LayerReuse : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::SurfacelessGl* gl = testing::SurfacelessGl::get();
    if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
    auto fns = std::make_shared<gles_render::GlFns>(*gl->fns());
    g_gen_textures = fns->GenTextures;
    g_gen_framebuffers = fns->GenFramebuffers;
    fns->GenTextures = counting_gen_textures;
    fns->GenFramebuffers = counting_gen_framebuffers;
    canvas_.emplace(render::GlesCanvas(fns, gl->gles3(), kW, kH));
    auto loaded = theme::load_theme_file(OVK_SHIPPED_THEMES_DIR "/default");
    ASSERT_TRUE(loaded.has_value());
    theme::active::set_theme(std::move(*loaded));
  }
  void TearDown() override {
    canvas_.reset();
    theme::active::testing::reset();
  }
  // One full repaint, as the runtime gives a surface (it ends with present).
  std::vector<std::uint8_t> paint(const Element& view) {
    static_cast<void>(draw::gles::paint_full(*canvas_, {}, view, last_, kW, kH, 1, {}, false));
    return canvas_->gles()->read_pixels();
  }
  [[nodiscard]] std::size_t spares() const { return canvas_->gles()->spare_layers(); }

  std::optional<render::Canvas> canvas_;
  draw::SurfaceLayout last_;
};

TEST_F(LayerReuse, RepaintingAClipMakesNoNewTargetOrAtlas) {
  struct Case {
    const char* what;
    bool nested;
    float grows;  // the clip's height added at every paint
    int textures_per_paint;
  };
  const Case cases[] = {
      {"a clip of one size", false, 0, 0},
      {"a clip inside a clip", true, 0, 0},
      {"a clip growing at every paint: its layer is resized", false, 3, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    float height = 60;
    std::vector<std::uint8_t> first = paint(dialog(height, k.nested));
    const int textures = g_textures, framebuffers = g_framebuffers;
    EXPECT_EQ(spares(), k.nested ? 2u : 1u) << "the layers are given back after the paint";
    for (int round = 1; round <= 3; ++round) {
      height += k.grows;
      const std::vector<std::uint8_t> again = paint(dialog(height, k.nested));
      if (k.grows == 0) {
        EXPECT_EQ(again, first) << "round " << round << ": the same frame";
      }
      EXPECT_EQ(g_framebuffers, framebuffers) << "round " << round;
      EXPECT_EQ(g_textures, textures + round * k.textures_per_paint) << "round " << round;
    }
    // Leave the canvas as the next case expects it: nothing to take up.
    paint(no_clip());
  }
}

TEST_F(LayerReuse, ALayerNothingTakesUpGoesAfterAFrameWithoutIt) {
  paint(dialog(60, false));
  ASSERT_EQ(spares(), 1u) << "kept for the next frame";
  paint(no_clip());
  EXPECT_EQ(spares(), 0u) << "which did not take it up";
  // And a clip after that starts afresh, drawing as the first one did.
  const int textures = g_textures, framebuffers = g_framebuffers;
  paint(dialog(60, false));
  EXPECT_EQ(g_framebuffers, framebuffers + 1);
  EXPECT_EQ(g_textures, textures + 2) << "its colour texture and its glyph atlas";
}

}  // namespace
}  // namespace ovk
