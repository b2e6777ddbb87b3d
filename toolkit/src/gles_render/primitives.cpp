// Shapes on the GPU canvas: rounded rectangles, strokes, lines, clears, the scissor clip, gradient fills
// and drop and inset shadows. Anti-aliasing is analytic in the fragment shaders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gles_render/gl.hpp"
#include "gles_render/helpers.hpp"
#include "gles_render/setup.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/saturate.hpp"
#include "ovk/theme/gradient_lut.hpp"

namespace ovk::render {

using namespace gles_render;

namespace {
// Moves each edge out by d, so the size grows by 2 * d: (10, 10, 20, 20) grown by 1 is (9, 9, 22,
// 22).
Rect grown(Rect r, float d) {
  return {r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d};
}
}  // namespace

// Pass the quad with its padding, not the bare shape; otherwise a shape just outside the clip
// would lose the soft edge that reaches into it. Without a clip nothing is culled.
bool GlesCanvas::culled(Rect quad) const {
  return scissor_on_ && outside(quad, scissor_);
}

void GlesCanvas::set_clip(std::span<const Rect> rects) {
  bind();
  const GlFns& g = *gl_;
  // An empty list means no clip at all, while a list that clamps to nothing hides everything.
  // Because clip_rects returns an empty list when no clip is set, its result can be passed back
  // here unchanged in either state.
  if (rects.empty()) {
    reset_clip();
    return;
  }
  const ClipBox box = clip_box(rects, float(width_), float(height_));
  g.Enable(GL_SCISSOR_TEST);
  g.Scissor(box.gl.x, box.gl.y, box.gl.width, box.gl.height);
  scissor_on_ = true;
  // The canvas-space box is kept beside the GL one because culled and inset_shadow work with y
  // downward.
  scissor_ = box.stored;
}

void GlesCanvas::reset_clip() {
  gl_->Disable(GL_SCISSOR_TEST);
  // scissor_ keeps its old value, so it may be read only while scissor_on_ is true.
  scissor_on_ = false;
}

// The clip in force is the one scissor box, so that is what a painter saves and puts back: the
// rectangles it was made from clip no finer than their bounding box does.
std::vector<Rect> GlesCanvas::clip_rects() const {
  return scissor_on_ ? std::vector<Rect>{scissor_} : std::vector<Rect>{};
}

std::optional<Rect> GlesCanvas::scissor() const {
  return scissor_on_ ? std::optional(scissor_) : std::nullopt;
}

void GlesCanvas::clear_transparent() {
  bind();
  // glClear obeys the scissor test, so while that is enabled only the pixels inside the box are
  // cleared.
  gl_->ClearColor(0, 0, 0, 0);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
}

// Replaces the pixels rather than blending over them, even for a translucent colour, and takes no
// account of opacity_. Colour (1, 0.5, 0) at alpha 0.5 is stored as (0.5, 0.25, 0, 0.5).
void GlesCanvas::fill(Color c) {
  bind();
  // The target holds premultiplied colour.
  gl_->ClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
}

// Uses the scissor box as a brush, one clear for each rectangle, which needs no shader or
// blending. The rectangles are not intersected with the clip in force.
void GlesCanvas::clear_rects(std::span<const Rect> rects) {
  bind();
  const GlFns& g = *gl_;
  g.Enable(GL_SCISSOR_TEST);
  g.ClearColor(0, 0, 0, 0);
  for (const Rect& r : rects) {
    const std::int32_t w = ceil_saturate<std::int32_t>(r.width), h = ceil_saturate<std::int32_t>(r.height);
    // GL reports an error for a negative scissor size, and an empty box would clear nothing.
    if (w <= 0 || h <= 0) continue;
    const std::int32_t x = saturate_cast<std::int32_t>(std::floor(r.x));
    // GL counts y from the bottom, so the box starts at its lower edge: on a canvas 100 high, a
    // rectangle at y = 10.5 with height 20 gives 100 - 20 - 10 = 70.
    const std::int32_t y =
        std::max(saturate_cast<std::int32_t>(std::floor(float(height_) - float(h) - std::floor(r.y))), 0);
    g.Scissor(x, y, w, h);
    g.Clear(GL_COLOR_BUFFER_BIT);
  }
  // The loop has overwritten GL's scissor box and enabled the test, so the clip state has to be
  // put back before anything else is drawn.
  apply_scissor();
}

void GlesCanvas::fill_rounded_rect(Rect r, Color c, CornerRadii radii) {
  draw_rounded_rect(r, c, radii, 0);
}

void GlesCanvas::stroke_rounded_rect(Rect r, Color c, CornerRadii radii, float line_width) {
  draw_rounded_rect(r, c, radii, line_width);
}

namespace {

// A whole origin and a whole size together put all four edges on pixel boundaries. NaN compares
// unequal to itself and so fails the test.
bool on_pixel_grid(Rect r) {
  return std::floor(r.x) == r.x && std::floor(r.y) == r.y && std::floor(r.width) == r.width &&
         std::floor(r.height) == r.height;
}

}  // namespace

void GlesCanvas::draw_rounded_rect(Rect r, Color c, CornerRadii radii, float stroke) {
  // The quad reaches half the stroke and one pixel of anti-aliasing beyond the rectangle. A fill with
  // square corners whose edges lie on pixel boundaries covers whole pixels and takes no band: centred on
  // the edge, the band would leave the outermost rows and columns part-covered (a light frame round a
  // backdrop that fills the surface) and bleed into the pixels beyond.
  const float widest = std::max(std::max(radii.top_left, radii.top_right), std::max(radii.bottom_right, radii.bottom_left));
  const bool whole_pixels = stroke <= 0 && !(widest > 0) && on_pixel_grid(r);
  // A stroke of 3 gives 1.5 + 1 = 2.5 on each side. The same value sizes the quad and goes to the
  // shader as kRectPad, so the two have to change together.
  const float pad = whole_pixels ? 0.0f : stroke / 2 + 1;
  const Rect quad = grown(r, pad);
  if (culled(quad)) return;
  bind();
  const GlFns& g = *gl_;
  const Programs& P = *programs_;
  g.UseProgram(P.p[kRect].id);
  const auto m = ortho_rect(quad.x, quad.y, quad.width, quad.height, float(width_), float(height_));
  g.UniformMatrix4fv(P.loc(kRect, kRectMvp), 1, GL_FALSE, m.data());
  // Unlike in fill, the colour is passed without premultiplying, and the canvas opacity is folded
  // into alpha alone.
  g.Uniform4f(P.loc(kRect, kRectColor), c.r, c.g, c.b, c.a * opacity_);
  // This is the size of the shape, not of the padded quad; the shader gets the difference through
  // kRectPad.
  g.Uniform2f(P.loc(kRect, kRectSize), r.width, r.height);
  g.Uniform4f(P.loc(kRect, kRectRadii), radii.top_left, radii.top_right, radii.bottom_right,
              radii.bottom_left);
  g.Uniform1f(P.loc(kRect, kRectStroke), stroke);
  g.Uniform1f(P.loc(kRect, kRectPad), pad);
  g.BindVertexArray(P.quad_vao);
  g.DrawArrays(GL_TRIANGLES, 0, 6);
  g.BindVertexArray(0);
}

// Builds the line out of filled rectangles, so culling, opacity and anti-aliasing come from
// draw_rounded_rect. Lines along an axis take one rectangle, slanted ones a row of squares.
void GlesCanvas::stroke_line(Color c, float x1, float y1, float x2, float y2, float w) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Written as a negation so that a NaN length returns as well. It also keeps the division by
  // length further down away from zero.
  if (!(length >= 0.1f)) return;
  if (std::abs(dy) < 0.1f) {
    // The rectangle is centred across the line: from (10, 20) to (50, 20) with w = 2 it is (10,
    // 19, 40, 2).
    fill_rounded_rect({std::min(x1, x2), std::min(y1, y2) - w / 2, std::abs(dx), w}, c, CornerRadii{});
    return;
  }
  if (std::abs(dx) < 0.1f) {
    fill_rounded_rect({std::min(x1, x2) - w / 2, std::min(y1, y2), w, std::abs(dy)}, c, CornerRadii{});
    return;
  }
  // One w × w square for each started unit of length. From (0, 0) to (30, 40) the length is 50, so
  // 50 squares are drawn, each 0.6 right of and 0.8 below the one before; the last is centred on
  // (29.4, 39.2).
  const auto n = static_cast<std::uint32_t>(std::ceil(length));
  for (std::uint32_t i = 0; i < n; ++i) {
    const float t = float(i) / length;
    fill_rounded_rect({x1 + t * dx - w / 2, y1 + t * dy - w / 2, w, w}, c, CornerRadii{});
  }
}

// Keyed by the table's content, so different stops that produce the same table share one texture.
std::uint32_t GlesCanvas::lut_texture(std::span<const std::uint8_t> lut) {
  const std::uint64_t key = lut_hash(lut);
  if (auto it = gradients_.find(key); it != gradients_.end()) return it->second;
  const GlFns& g = *gl_;
  GLuint t = 0;
  g.GenTextures(1, &t);
  if (t == 0) fatal("gradient LUT texture");
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, t);
  // One row of 512 RGBA texels is 2048 bytes. A shorter table is filled up with transparent black
  // and a longer one is cut, so TexImage2D has a full row to read in either case.
  std::array<std::uint8_t, 2048> texels{};
  std::copy_n(lut.begin(), std::min<std::size_t>(lut.size(), texels.size()), texels.begin());
  g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.BindTexture(GL_TEXTURE_2D, 0);
  gradients_.emplace(key, t);
  return t;
}

namespace {

// A gradient's stops and space as bytes: equal bytes build equal tables. Bit patterns, not values, so
// that the key is exact for every float (−0 and NaN included).
std::string gradient_key(std::span<const theme::ColorStop> stops, theme::GradientSpace space) {
  // One byte for the space and five floats for each stop, so two stops make a key of 41 bytes.
  std::string key(1 + stops.size() * 5 * sizeof(float), '\0');
  key[0] = static_cast<char>(space);
  char* out = key.data() + 1;
  for (const theme::ColorStop& s : stops) {
    for (float v : {s.pos, s.color.r, s.color.g, s.color.b, s.color.a}) {
      std::memcpy(out, &v, sizeof v);
      out += sizeof v;
    }
  }
  return key;
}

}  // namespace

// Looks up by the stops first, which spares building the table for a gradient seen before. On a
// miss lut_texture looks again by the table's content, so several keys here may hold the same
// texture id, and deleting textures through this map could delete one twice.
std::uint32_t GlesCanvas::gradient_texture(std::span<const theme::ColorStop> stops,
                                           theme::GradientSpace space) {
  std::string key = gradient_key(stops, space);
  if (auto it = gradient_paints_.find(key); it != gradient_paints_.end()) return it->second;
  const std::uint32_t t = lut_texture(theme::gradient_lut::build_gradient_lut(stops, space));
  gradient_paints_.emplace(std::move(key), t);
  return t;
}

// The meaning of a, b and c depends on the program: direction and line length for a linear
// gradient, centre and radius for a radial one. The callers cull first, as nothing here checks the
// clip.
void GlesCanvas::draw_gradient(Rect r, std::uint32_t tex, CornerRadii radii, bool radial, float a, float b,
                               float c) {
  bind();
  const GlFns& g = *gl_;
  const Programs& P = *programs_;
  const ProgramId id = radial ? kRadial : kLinear;
  g.UseProgram(P.p[id].id);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, tex);
  // Grown by the same 1 that goes to the shader as kGradPad below.
  const Rect quad = grown(r, 1);
  const auto m = ortho_rect(quad.x, quad.y, quad.width, quad.height, float(width_), float(height_));
  g.UniformMatrix4fv(P.loc(id, kGradMvp), 1, GL_FALSE, m.data());
  g.Uniform1i(P.loc(id, kGradLut), 0);
  g.Uniform2f(P.loc(id, kGradA), a, b);
  g.Uniform1f(P.loc(id, radial ? kRadialRadius : kLinearLength), c);
  g.Uniform2f(P.loc(id, radial ? kRadialSize : kLinearSize), r.width, r.height);
  g.Uniform4f(P.loc(id, kGradRadii), radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
  g.Uniform1f(P.loc(id, kGradPad), 1);
  g.Uniform1f(P.loc(id, kGradDomainMin), -2);
  g.Uniform1f(P.loc(id, kGradDomainSpan), 5);
  g.Uniform1f(P.loc(id, kGradOpacity), opacity_);
  g.BindVertexArray(P.quad_vao);
  g.DrawArrays(GL_TRIANGLES, 0, 6);
  g.BindVertexArray(0);
  g.BindTexture(GL_TEXTURE_2D, 0);
}

void GlesCanvas::fill_linear(Rect r, const theme::Paint::Linear& gr, CornerRadii radii) {
  if (culled(grown(r, 1))) return;
  const float theta = gr.angle_deg * 0.017453292f;
  const float s = std::sin(theta), c = std::cos(theta);
  // The gradient line is as long as the rectangle's extent along its direction, so the end
  // positions fall on the corners. For 200 × 100, an angle of 90 gives 200, 0 gives 100 and 45
  // gives about 212.
  float line = std::abs(r.width * s) + std::abs(r.height * c);
  // Keeps a zero or NaN length, as from an empty rectangle, from reaching the shader.
  if (!(line >= 0.001f)) line = 0.001f;
  // The cosine is negated because y runs downward: angle 0 gives (0, -1), pointing up, and 90
  // gives (1, 0), pointing right.
  draw_gradient(r, gradient_texture(gr.stops, gr.space), radii, false, s, -c, line);
}

void GlesCanvas::fill_radial(Rect r, const theme::Paint::Radial& gr, CornerRadii radii) {
  if (culled(grown(r, 1))) return;
  draw_gradient(r, gradient_texture(gr.stops, gr.space), radii, true, gr.center.x, gr.center.y, gr.radius);
}

void GlesCanvas::drop_shadow(Rect r, const theme::Shadow& s, CornerRadii radii) {
  // Negative spread or blur does not shrink the quad. Spread 4 and blur 10 give d = 15, so a 100 ×
  // 50 rectangle at the origin with offset (0, 6) gets the quad (-15, -9, 130, 80).
  const float d = std::max(s.spread, 0.0f) + std::max(s.blur, 0.0f) + 1;
  const Rect quad{r.x + s.offset.x - d, r.y + s.offset.y - d, r.width + 2 * d, r.height + 2 * d};
  if (culled(quad)) return;
  bind();
  const GlFns& g = *gl_;
  const Programs& P = *programs_;
  g.UseProgram(P.p[kDropShadow].id);
  const auto m = ortho_rect(quad.x, quad.y, quad.width, quad.height, float(width_), float(height_));
  g.UniformMatrix4fv(P.loc(kDropShadow, kShMvp), 1, GL_FALSE, m.data());
  g.Uniform2f(P.loc(kDropShadow, kShSize), r.width, r.height);
  // The quad itself has been moved by the offset, so the shader needs only the padding to find the
  // shape inside it.
  g.Uniform2f(P.loc(kDropShadow, kShPadding), d, d);
  g.Uniform4f(P.loc(kDropShadow, kShRadii), radii.top_left, radii.top_right, radii.bottom_right,
              radii.bottom_left);
  g.Uniform1f(P.loc(kDropShadow, kShSpread), s.spread);
  // Sigma is half the blur, so blur 10 gives 5. The floor of 0.5 keeps it above zero for an
  // unblurred shadow.
  g.Uniform1f(P.loc(kDropShadow, kShSigma), std::max(s.blur * 0.5f, 0.5f));
  g.Uniform4f(P.loc(kDropShadow, kDropColor), s.color.r, s.color.g, s.color.b, s.color.a * opacity_);
  g.BindVertexArray(P.quad_vao);
  g.DrawArrays(GL_TRIANGLES, 0, 6);
  g.BindVertexArray(0);
}

// Expects the caller to have bound the canvas, set the blend function and, for an overlay, bound
// the snapshot on texture unit 0. The quad stays with the rectangle and the offset goes to the
// shader, since an inset shadow is painted inside its shape.
void GlesCanvas::draw_inset(Rect r, const theme::Shadow& s, CornerRadii radii, bool overlay) {
  const GlFns& g = *gl_;
  const Programs& P = *programs_;
  const ProgramId id = overlay ? kInsetOverlay : kInsetShadow;
  const Rect quad = grown(r, 1);
  g.UseProgram(P.p[id].id);
  const auto m = ortho_rect(quad.x, quad.y, quad.width, quad.height, float(width_), float(height_));
  g.UniformMatrix4fv(P.loc(id, kShMvp), 1, GL_FALSE, m.data());
  g.Uniform2f(P.loc(id, kShSize), r.width, r.height);
  g.Uniform2f(P.loc(id, kShPadding), 1, 1);
  g.Uniform4f(P.loc(id, kShRadii), radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
  g.Uniform1f(P.loc(id, kShSpread), s.spread);
  g.Uniform1f(P.loc(id, kShSigma), std::max(s.blur * 0.5f, 0.5f));
  g.Uniform2f(P.loc(id, kShOffset), s.offset.x, s.offset.y);
  g.Uniform4f(P.loc(id, kShColor), s.color.r, s.color.g, s.color.b, s.color.a * opacity_);
  if (overlay) {
    g.Uniform1i(P.loc(id, kShSnapshot), 0);
    g.Uniform2f(P.loc(id, kShCanvasSize), float(width_), float(height_));
  }
  g.BindVertexArray(P.quad_vao);
  g.DrawArrays(GL_TRIANGLES, 0, 6);
  g.BindVertexArray(0);
}

void GlesCanvas::inset_shadow(Rect r, const theme::Shadow& s, CornerRadii radii) {
  const Rect quad = grown(r, 1);
  if (culled(quad)) return;
  const GlFns& g = *gl_;
  // Overlay picks its formula by the colour already on the canvas, which fixed-function blending
  // cannot do. The shader has to read that colour, and sampling the texture being drawn to is
  // undefined in GL, so it reads a copy.
  if (s.blend == theme::BlendMode::Overlay) {
    // Created at the first overlay shadow and reused after that, so a canvas that draws none does
    // not pay for a second full-size texture.
    if (!snapshot_fbo_) {
      snapshot_tex_ = create_texture(g, gles3_, width_, height_);
      snapshot_fbo_ = create_framebuffer(g, snapshot_tex_, "aux_a FBO incomplete: 0x");
    }
    // Copies only where the quad, the canvas and the clip overlap, since pixels outside cannot be
    // changed by this draw.
    float left = std::max(quad.x, 0.0f), top = std::max(quad.y, 0.0f);
    float right = std::min(quad.x + quad.width, float(width_)),
          bottom = std::min(quad.y + quad.height, float(height_));
    if (scissor_on_) {
      left = std::max(left, scissor_.x);
      top = std::max(top, scissor_.y);
      right = std::min(right, scissor_.x + scissor_.width);
      bottom = std::min(bottom, scissor_.y + scissor_.height);
    }
    const std::int32_t w = saturate_cast<std::int32_t>(std::floor(right - left));
    const std::int32_t h = saturate_cast<std::int32_t>(std::floor(bottom - top));
    if (w > 0 && h > 0) {
      // CopyTexSubImage2D reads from the bound framebuffer, so the canvas has to be bound here,
      // not the snapshot's own.
      g.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
      g.ActiveTexture(GL_TEXTURE0);
      g.BindTexture(GL_TEXTURE_2D, snapshot_tex_);
      const std::int32_t x = saturate_cast<std::int32_t>(std::floor(left));
      // The lower edge counted from the bottom: with height_ = 600, top = 100 and h = 50 it is
      // 450. The same x and y serve as source and destination, so a canvas pixel has the same
      // coordinates in the snapshot.
      const std::int32_t y = std::int32_t(height_) - saturate_cast<std::int32_t>(std::floor(top)) - h;
      g.CopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, w, h);
      g.BindTexture(GL_TEXTURE_2D, 0);
    }
    bind();
    if (!snapshot_tex_) fatal("snapshotted");
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, snapshot_tex_);
    draw_inset(r, s, radii, true);
    g.BindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  bind();
  switch (s.blend) {
    case theme::BlendMode::PlusLighter:
      // Adds source and canvas, with GL clamping the sum at 1 in a normalised target.
      g.BlendFunc(GL_ONE, GL_ONE);
      break;
    case theme::BlendMode::Screen:
      // Computes s * (1 - d) + d, so 0.5 over 0.5 gives 0.75.
      g.BlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
      break;
    case theme::BlendMode::Multiply:
      // Colour becomes s * d + d * (1 - alpha). Premultiplied 0.25 at alpha 0.5 over 0.8 gives 0.2
      // + 0.4 = 0.6, halfway between 0.8 and the full product 0.4. Alpha takes the ordinary
      // source-over formula.
      g.BlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case theme::BlendMode::Normal:
    // Overlay has returned above, so its case is here only to complete the switch.
    case theme::BlendMode::Overlay:
      break;
  }
  draw_inset(r, s, radii, false);
  // The blend function is context state, so the premultiplied one is put back for the draws that
  // follow.
  if (s.blend != theme::BlendMode::Normal) g.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace ovk::render
