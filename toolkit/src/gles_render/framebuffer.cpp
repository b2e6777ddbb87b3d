// The GPU canvas's render target: creation, resizing, binding, layers, blits and presentation.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gles_render/gl.hpp"
#include "gles_render/helpers.hpp"
#include "gles_render/setup.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "system_fonts.hpp"

namespace ovk::render {

using namespace gles_render;

// Layers given back by a canvas and the layers made from it. A spare is stamped with the paint it was
// given back in (paints counted by presents), and goes for good at the end of the paint after it when
// nothing took it up: a clip painted every frame finds its layer again, one that is gone costs its
// memory for one more frame at most.
struct GlesCanvas::LayerPool {
  struct Spare {
    GlesCanvas canvas;
    std::uint64_t paint = 0;
  };
  // More than any view nests or paints side by side; the oldest goes first beyond it.
  static constexpr std::size_t kMaxSpares = 8;

  std::vector<Spare> spares;
  std::uint64_t paint = 0;

  void keep(GlesCanvas&& layer) {
    spares.push_back({std::move(layer), paint});
    if (spares.size() > kMaxSpares) spares.erase(spares.begin());
  }

  // A spare of the size, the newest first; else one given back before this paint (any of this paint may
  // still be asked for at its own size) nearest in size, to be resized; else none.
  std::optional<GlesCanvas> take(std::uint32_t w, std::uint32_t h) {
    auto pick = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it)
      if (it->canvas.width_ == w && it->canvas.height_ == h) pick = it;
    if (pick == spares.end()) {
      std::uint64_t best = 0;
      for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->paint >= paint) continue;
        const auto gap = [](std::uint32_t a, std::uint32_t b) {
          return std::uint64_t(a > b ? a - b : b - a);
        };
        const std::uint64_t d = gap(it->canvas.width_, w) + gap(it->canvas.height_, h);
        if (pick == spares.end() || d < best) pick = it, best = d;
      }
    }
    if (pick == spares.end()) return std::nullopt;
    std::optional<GlesCanvas> out(std::move(pick->canvas));
    spares.erase(pick);
    return out;
  }

  void presented() {
    ++paint;
    std::erase_if(spares, [&](const Spare& s) { return s.paint + 1 < paint; });
  }
};

GlesCanvas::GlesCanvas(std::shared_ptr<const GlFns> gl, bool gles3, std::uint32_t width, std::uint32_t height)
    : gl_(std::move(gl)), gles3_(gles3), width_(width), height_(height) {
  primary_font_ = system_fonts::primary_font();
  programs_ = Programs::of_context(gl_);
  const GlFns& g = *gl_;
  color_tex_ = create_texture(g, gles3_, width_, height_);
  fbo_ = create_framebuffer(g, color_tex_, "FBO incomplete: 0x");
  g.Enable(GL_BLEND);
  g.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  g.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
  g.ClearColor(0, 0, 0, 0);
  g.Clear(GL_COLOR_BUFFER_BIT);
  atlas_tex_ = create_atlas_texture(g, gles3_);
  pool_ = std::make_shared<LayerPool>();
}

GlesCanvas::~GlesCanvas() {
  release();
}

GlesCanvas::GlesCanvas(GlesCanvas&& o) noexcept {
  *this = std::move(o);
}

GlesCanvas& GlesCanvas::operator=(GlesCanvas&& o) noexcept {
  if (this == &o) return *this;
  release();
  gl_ = std::move(o.gl_);
  programs_ = std::move(o.programs_);
  gles3_ = o.gles3_;
  width_ = o.width_;
  height_ = o.height_;
  fbo_ = std::exchange(o.fbo_, 0);
  color_tex_ = std::exchange(o.color_tex_, 0);
  atlas_tex_ = std::exchange(o.atlas_tex_, 0);
  atlas_ = std::move(o.atlas_);
  gradients_ = std::move(o.gradients_);
  o.gradients_.clear();
  gradient_paints_ = std::move(o.gradient_paints_);
  o.gradient_paints_.clear();
  images_ = std::move(o.images_);
  o.images_ = ImageCache{};
  image_keys_ = std::move(o.image_keys_);
  o.image_keys_.clear();
  snapshot_fbo_ = std::exchange(o.snapshot_fbo_, 0);
  snapshot_tex_ = std::exchange(o.snapshot_tex_, 0);
  primary_font_ = std::move(o.primary_font_);
  font_registry_ = std::move(o.font_registry_);
  device_scale_ = o.device_scale_;
  opacity_ = o.opacity_;
  viewport_override_ = o.viewport_override_;
  scissor_on_ = o.scissor_on_;
  scissor_ = o.scissor_;
  pool_ = std::move(o.pool_);
  layer_ = o.layer_;
  egl_ = o.egl_;
  return *this;
}

void GlesCanvas::release() {
  if (!gl_) return;
  if (layer_ && pool_) {
    // The spare must not hold the pool it sits in.
    const std::shared_ptr<LayerPool> pool = std::move(pool_);
    pool->keep(std::move(*this));
    return;
  }
  const GlFns& g = *gl_;
  if (fbo_) g.DeleteFramebuffers(1, &fbo_);
  if (snapshot_fbo_) g.DeleteFramebuffers(1, &snapshot_fbo_);
  std::vector<GLuint> textures = images_.take_all();
  for (auto& [key, tex] : gradients_) textures.push_back(tex);
  gradients_.clear();
  gradient_paints_.clear();
  for (GLuint t : {color_tex_, snapshot_tex_, atlas_tex_}) {
    if (t) textures.push_back(t);
  }
  if (!textures.empty()) g.DeleteTextures(GLsizei(textures.size()), textures.data());
  fbo_ = color_tex_ = snapshot_fbo_ = snapshot_tex_ = atlas_tex_ = 0;
  programs_.reset();
  pool_.reset();
  gl_.reset();
}

GlesCanvas GlesCanvas::new_layer(std::uint32_t width, std::uint32_t height) const {
  GlesCanvas layer;
  if (std::optional<GlesCanvas> spare = pool_ ? pool_->take(width, height) : std::nullopt) {
    layer = std::move(*spare);
    layer.scissor_on_ = false;
    layer.resize(width, height);
  } else {
    layer.gl_ = gl_;
    layer.programs_ = programs_;
    layer.gles3_ = gles3_;
    layer.width_ = width;
    layer.height_ = height;
    const GlFns& g = *gl_;
    layer.color_tex_ = create_texture(g, gles3_, width, height);
    layer.fbo_ = create_framebuffer(g, layer.color_tex_, "sub-FBO incomplete: 0x");
    layer.atlas_tex_ = create_atlas_texture(g, gles3_);
  }
  layer.pool_ = pool_;
  layer.layer_ = true;
  layer.primary_font_ = primary_font_;
  layer.font_registry_ = font_registry_;
  layer.device_scale_ = device_scale_;
  layer.opacity_ = opacity_;
  layer.egl_ = egl_;
  layer.viewport_override_ =
      viewport_override_ ? viewport_override_ : std::optional(std::pair(float(width_), float(height_)));
  return layer;
}

void GlesCanvas::resize(std::uint32_t width, std::uint32_t height) {
  if (width == width_ && height == height_) return;
  const GlFns& g = *gl_;
  width_ = width;
  height_ = height;
  g.DeleteTextures(1, &color_tex_);
  color_tex_ = create_texture(g, gles3_, width_, height_);
  g.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_tex_, 0);
  if (snapshot_fbo_) g.DeleteFramebuffers(1, &snapshot_fbo_);
  if (snapshot_tex_) g.DeleteTextures(1, &snapshot_tex_);
  snapshot_fbo_ = snapshot_tex_ = 0;
  g.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
  g.Disable(GL_SCISSOR_TEST);
  g.ClearColor(0, 0, 0, 0);
  g.Clear(GL_COLOR_BUFFER_BIT);
  apply_scissor();
}

void GlesCanvas::apply_scissor() const {
  const GlFns& g = *gl_;
  if (!scissor_on_) {
    g.Disable(GL_SCISSOR_TEST);
    return;
  }
  g.Enable(GL_SCISSOR_TEST);
  const GlBox b = scissor_.width <= 0 || scissor_.height <= 0 ? GlBox{0, GLint(height_), 0, 0}
                                                              : gl_box(scissor_, float(height_));
  g.Scissor(b.x, b.y, b.width, b.height);
}

void GlesCanvas::bind() const {
  const GlFns& g = *gl_;
  g.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  g.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
  apply_scissor();
}

void GlesCanvas::blit(const GlesCanvas& src, std::int32_t x, std::int32_t y, float fade) {
  bind();
  const GlFns& g = *gl_;
  const Programs& P = *programs_;
  const float sh = float(src.height_);
  g.UseProgram(P.p[kBlit].id);
  const auto m = ortho_rect(float(x), float(y), float(src.width_), sh, float(width_), float(height_));
  g.UniformMatrix4fv(P.loc(kBlit, kBlitMvp), 1, GL_FALSE, m.data());
  // A layer starts with the opacity of the canvas it is made from and draws its content at it: blending
  // it back at that opacity again would fade a Clip or a Scroll inside a half-transparent container to a
  // quarter, where the software canvas shows half.
  g.Uniform1f(P.loc(kBlit, kBlitOpacity), 1.0f);
  g.Uniform1f(P.loc(kBlit, kBlitFade), std::clamp(fade, 0.0f, sh));
  g.Uniform1f(P.loc(kBlit, kBlitHeight), sh);
  g.Uniform1i(P.loc(kBlit, kBlitSampler), 0);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, src.color_tex_);
  g.BindVertexArray(P.quad_vao);
  g.DrawArrays(GL_TRIANGLES, 0, 6);
  g.BindVertexArray(0);
  g.BindTexture(GL_TEXTURE_2D, 0);
}

void GlesCanvas::present() {
  const GlFns& g = *gl_;
  const Programs& P = *programs_;
  g.BindFramebuffer(GL_FRAMEBUFFER, 0);
  g.UseProgram(P.p[kPresent].id);
  g.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
  g.Disable(GL_SCISSOR_TEST);
  g.Disable(GL_BLEND);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, color_tex_);
  g.Uniform1i(P.loc(kPresent, kPresentSampler), 0);
  g.BindVertexArray(P.quad_vao);
  g.DrawArrays(GL_TRIANGLES, 0, 6);
  g.BindVertexArray(0);
  g.BindTexture(GL_TEXTURE_2D, 0);
  g.Enable(GL_BLEND);
  g.Viewport(0, 0, GLsizei(width_), GLsizei(height_));
  scissor_on_ = false;
  g.UseProgram(0);
  g.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (pool_) pool_->presented();
}

std::size_t GlesCanvas::spare_layers() const {
  return pool_ ? pool_->spares.size() : 0;
}

std::vector<std::uint8_t> GlesCanvas::read_pixels() const {
  bind();
  const GlFns& g = *gl_;
  const std::size_t row = std::size_t(width_) * 4;
  std::vector<std::uint8_t> gl_rows(row * height_), out(row * height_);
  g.PixelStorei(GL_PACK_ALIGNMENT, 1);
  g.ReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, gl_rows.data());
  g.PixelStorei(GL_PACK_ALIGNMENT, 4);
  for (std::uint32_t y = 0; y < height_; ++y)
    std::copy_n(gl_rows.data() + std::size_t(height_ - 1 - y) * row, row, out.data() + std::size_t(y) * row);
  return out;
}

}  // namespace ovk::render
