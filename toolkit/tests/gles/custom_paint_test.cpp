// Application GL painting on the GPU canvas: the callable gets the canvas's context and its rectangle,
// and the texture it returns lands on that rectangle, upright, at the element's opacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/leaf.hpp"
#include "egl_context.hpp"
#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "gles_render/gl.hpp"
#include "ovk/element.hpp"
#include "ovk/gl_context.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk {
namespace {

// Paints one custom element through paint_leaf onto a GPU canvas and reads the pixels back. The
// fixture supplies a shared surfaceless context and a small two-colour texture; the callable
// records what it was given, disturbs the GL state and returns the texture or 0. Sampled pixels
// then show whether the canvas restored its state and placed the picture the right way up. A last
// test leaves out the step that gives the canvas its context, and the callable must then not run.
struct Px {
  int r, g, b, a;
};

struct GlPaintCase {
  std::string name;
  // When false the callable returns 0, for which the canvas must draw nothing although the
  // callable has run.
  bool returns_texture;
  float opacity;
  Px top;     // inside the upper half of the rectangle
  Px bottom;  // inside the lower half
};

class GlCustomPaint : public ::testing::TestWithParam<GlPaintCase> {
 protected:
  void SetUp() override {
    // Borrowed: get() keeps the context in a static for the whole process and makes it current
    // here, before a test issues any GL call.
    gl_ = testing::SurfacelessGl::get();
    if (!gl_) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  }
  // A 2 × 2 texture, premultiplied: the first row (the top of the picture) red, the second green.
  std::uint32_t make_texture() {
    const gles_render::GlFns& g = *gl_->fns();
    const std::array<std::uint8_t, 16> rgba{255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    GLuint tex = 0;
    g.GenTextures(1, &tex);
    g.BindTexture(GL_TEXTURE_2D, tex);
    // Nearest filtering keeps red and green from mixing where the rows meet. The default minifying
    // filter also expects mipmaps, and with level 0 alone the texture would be incomplete.
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    g.BindTexture(GL_TEXTURE_2D, 0);
    return tex;
  }
  static Px at(const std::vector<std::uint8_t>& p, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t(y) * w + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }
  testing::SurfacelessGl* gl_ = nullptr;
};

void expect_near(Px got, Px want, const char* where) {
  EXPECT_NEAR(got.r, want.r, 2) << where;
  EXPECT_NEAR(got.g, want.g, 2) << where;
  EXPECT_NEAR(got.b, want.b, 2) << where;
  EXPECT_NEAR(got.a, want.a, 2) << where;
}

TEST_P(GlCustomPaint, TheReturnedTextureCoversTheRectangle) {
  const GlPaintCase& c = GetParam();
  const egl_context::EglContext egl =
      egl_context::EglContext::adopt_current(gl_->fns(), gl_->gles3(), gl_->lookup());
  render::Canvas canvas(render::GlesCanvas(gl_->fns(), gl_->gles3(), 40, 40));
  // The canvas is handed a pointer, so egl must outlive it; being declared first, it is destroyed
  // last.
  canvas.gles()->set_egl_context(&egl);

  const std::uint32_t texture = make_texture();
  int calls = 0;
  const GlContext* seen_context = nullptr;
  Rect seen_rect{};
  element::CustomPaint cp;
  cp.opacity = c.opacity;
  cp.paint = GlPaintFn([&](const GlContext& ctx, Rect r) -> std::uint32_t {
    ++calls;
    seen_context = &ctx;
    seen_rect = r;
    // What application code does before handing its texture back, through the entry points the context
    // gives: leave state the canvas must undo.
    const auto disable = reinterpret_cast<PFNGLDISABLEPROC>(ctx.proc_address("glDisable"));
    const auto bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(ctx.proc_address("glBindFramebuffer"));
    if (!disable || !bind_framebuffer) {
      // ASSERT macros return void and cannot be used in a callable that returns a value, hence a
      // recorded failure and an explicit 0.
      ADD_FAILURE() << "no GL entry points through the context";
      return 0;
    }
    disable(GL_BLEND);
    // The canvas draws into a framebuffer of its own. Unless it binds that one again after the
    // callable, the texture misses the canvas and the colours below do not match.
    bind_framebuffer(GL_FRAMEBUFFER, 0);
    return c.returns_texture ? texture : 0;
  });
  const Rect rect{10, 10, 20, 20};
  draw::layout::paint_leaf(Element{std::move(cp)}, canvas, rect, false, false, false, 0, 0);

  EXPECT_EQ(calls, 1);
  // Compares addresses: the callable must receive the adopted context's own object, not a copy.
  EXPECT_EQ(seen_context, &egl.gl_context());
  EXPECT_EQ(seen_context->gles3(), gl_->gles3());
  EXPECT_EQ(seen_rect, rect);
  const auto px = canvas.gles()->read_pixels();
  // The rectangle covers rows 10 to 29, so each texture row fills ten of them: row 14 lies in the
  // red half and row 25 in the green one.
  expect_near(at(px, 40, 20, 14), c.top, "top half");
  expect_near(at(px, 40, 20, 25), c.bottom, "bottom half");
  // One point on each side; (9, 20) is in the column directly left of the rectangle, so a bleed of
  // a single pixel shows.
  for (auto [x, y] : {std::pair{5u, 5u}, {35u, 20u}, {20u, 35u}, {9u, 20u}})
    EXPECT_EQ(at(px, 40, x, y).a, 0) << "outside the rectangle at " << x << "," << y;
  // The texture still belongs to the test after the draw, so it is deleted here.
  const GLuint t = texture;
  gl_->fns()->DeleteTextures(1, &t);
}

// At opacity 0.5 a premultiplied 255 becomes 127.5 in colour and alpha alike, which the tolerance
// of 2 accepts as 128.
INSTANTIATE_TEST_SUITE_P(
    Textures, GlCustomPaint,
    ::testing::Values(GlPaintCase{"KnownTextureIsDrawnUpright", true, 1.0f, {255, 0, 0, 255}, {0, 255, 0, 255}},
                      GlPaintCase{"HalfOpacityHalvesEveryChannel", true, 0.5f, {128, 0, 0, 128}, {0, 128, 0, 128}},
                      GlPaintCase{"ZeroDrawsNothing", false, 1.0f, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<GlPaintCase>& i) { return i.param.name; });

TEST(GlCustomPaintWithoutContext, AGpuCanvasWithNoContextGivenDoesNotCallIt) {
  testing::SurfacelessGl* gl = testing::SurfacelessGl::get();
  if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  render::Canvas canvas(render::GlesCanvas(gl->fns(), gl->gles3(), 8, 8));
  int calls = 0;
  element::CustomPaint cp;
  cp.paint = GlPaintFn([&](const GlContext&, Rect) -> std::uint32_t {
    ++calls;
    return 0;
  });
  draw::layout::paint_leaf(Element{std::move(cp)}, canvas, Rect{0, 0, 8, 8}, false, false, false, 0, 0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace ovk
