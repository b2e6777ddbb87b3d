// Text on the GPU canvas: shaped as on the software canvas, then drawn from the canvas's glyph atlas in
// one batched draw per string.
#include <algorithm>
#include <cmath>

#include "gles_render/gl.hpp"
#include "gles_render/helpers.hpp"
#include "gles_render/setup.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/saturate.hpp"
#include "render/canvas_text.hpp"
#include "render/glyph_raster.hpp"
#include "system_fonts.hpp"

namespace ovk::render {

using namespace gles_render;

namespace {

// The software canvas's rasterisation, in the shape the atlas uploads.
AtlasBitmap rasterise(const FontHandle& font, float px, std::uint16_t glyph_id) {
  RasterGlyph g = glyph_raster::rasterise(font, px, glyph_id);
  return AtlasBitmap{g.xmin, g.ymin, g.width, g.height, std::move(g.coverage)};
}

}  // namespace

std::size_t AtlasKeyHash::operator()(const AtlasKey& k) const {
  // size_key is widened before the shift so its high bits survive, and glyph_id fills the bits
  // below it.
  std::uint64_t h = k.font_id * 0x9E3779B97F4A7C15ULL;
  h ^= (std::uint64_t(k.size_key) << 16 | k.glyph_id) + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
  return std::size_t(h);
}

std::uint32_t GlyphAtlas::size_key(float px) {
  // Sizes are told apart in tenths of a pixel: 16 gives 160 and 16.5 gives 165. Sizes with the
  // same key share the bitmaps of whichever was rasterised first.
  return saturate_cast<std::uint32_t>(px * 10.0f);
}

AtlasKey GlyphAtlas::key_for(const AtlasGlyph& g, std::uint32_t size_key) {
  // The font's address is its identity, so two font objects with the same data do not share
  // glyphs.
  return {size_key, g.glyph_id, std::uint64_t(reinterpret_cast<std::uintptr_t>(g.font.get()))};
}

// Fills shelves from left to right, with one free texel after and below each glyph: a 10 by 12
// glyph at (0, 0) puts the next at x = 11 and makes the shelf at least 13 high. A glyph that does
// not fit the row starts a new shelf. Returns nothing when the glyph is too large or the height is
// used up.
std::optional<AtlasRect> GlyphAtlas::place(std::uint32_t w, std::uint32_t h) {
  if (w >= kSize || h >= kSize) return std::nullopt;
  if (!(x_ + w < kSize)) {
    x_ = 0;
    shelf_y_ += shelf_h_;
    shelf_h_ = 0;
  }
  if (!(std::uint64_t(shelf_y_) + h < kSize)) return std::nullopt;
  const AtlasRect r{w, h, x_, shelf_y_};
  x_ += w + 1;
  shelf_h_ = std::max(shelf_h_, h + 1);
  return r;
}

void GlyphAtlas::reset() {
  // Only the entries go; old texels stay in the texture until new glyphs are uploaded over them.
  cache_.clear();
  x_ = shelf_y_ = shelf_h_ = 0;
}

// The pointer must not be kept across a prepare, which may clear the cache.
const AtlasEntry* GlyphAtlas::find(const AtlasKey& k) const {
  auto it = cache_.find(k);
  return it == cache_.end() ? nullptr : &it->second;
}

// Afterwards each glyph of the text has an entry, with an empty rect if it has no pixels or found
// no room. The upload callback relies on the caller having bound the atlas texture.
void GlyphAtlas::prepare(std::span<const AtlasGlyph> glyphs, std::uint32_t sk,
                         const std::function<AtlasBitmap(const AtlasGlyph&)>& rasterise_fn,
                         const std::function<void(const AtlasBitmap&, const AtlasRect&)>& upload) {
  bool was_reset = false;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const AtlasKey key = key_for(glyphs[i], sk);
    if (cache_.contains(key)) continue;
    const AtlasBitmap bm = rasterise_fn(glyphs[i]);
    AtlasEntry entry{glyphs[i].font, bm.xmin, bm.ymin, bm.width, bm.height, AtlasRect{}};
    // Glyphs without pixels, such as spaces, are cached too, so they are not rasterised again.
    if (bm.width == 0 || bm.height == 0) {
      cache_.emplace(key, std::move(entry));
      continue;
    }
    const bool full = cache_.size() >= kResetEntries;
    // Reaching the entry limit counts as having no room, but only before the reset; a text with
    // more distinct glyphs than the limit would otherwise never finish.
    std::optional<AtlasRect> at = full && !was_reset ? std::nullopt : place(bm.width, bm.height);
    if (!at) {
      if (!was_reset) {
        // Start the text over on an empty atlas, so every glyph of it is there when it is drawn.
        reset();
        was_reset = true;
        // The loop's increment wraps this round to 0.
        i = std::size_t(-1);
        continue;
      }
      // No room even after the reset: the empty rect makes draw_text skip the glyph, and later
      // calls find it cached instead of resetting again.
      cache_.emplace(key, std::move(entry));
      continue;
    }
    upload(bm, *at);
    entry.rect = *at;
    cache_.emplace(key, std::move(entry));
  }
}

FontRef GlesCanvas::font_for(std::string_view family, std::uint16_t weight, FontStyle style) const {
  return canvas_text::font_for(font_registry_.get(), primary_font_, family, weight, style);
}

FontRef GlesCanvas::font_for_char(char32_t c) const {
  return canvas_text::font_for_char(primary_font_, system_fonts::system_library(), c);
}

void GlesCanvas::set_font_registry(std::shared_ptr<const FontLookup> registry) {
  canvas_text::set_registry(font_registry_, std::move(registry));
}

// Measures at the scaled size draw_text shapes with; nothing here divides the result by the scale
// again.
float GlesCanvas::shape_text(std::string_view text, const FontRef& font, float size) {
  return canvas_text::width(text, font, primary_font_, size * device_scale_, system_fonts::system_library());
}

std::optional<Rect> GlesCanvas::text_ink(std::string_view text, const FontRef& font, float size) {
  return canvas_text::ink(text, font, primary_font_, size * device_scale_, system_fonts::system_library());
}

void GlesCanvas::draw_text(std::string_view text, Color color, const FontRef& font, float x, float y,
                           float size) {
  bind();
  const GlFns& g = *gl_;
  // Only the size is scaled; x and y are used as pixels of the target as they come.
  const float px = size * device_scale_;
  const std::uint32_t sk = GlyphAtlas::size_key(px);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, atlas_tex_);
  auto shaped = canvas_text::shape(text, font, primary_font_, px, system_fonts::system_library());
  if (!shaped || shaped->empty()) {
    g.BindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  std::vector<AtlasGlyph> glyphs;
  glyphs.reserve(shaped->size());
  for (const auto& s : *shaped) glyphs.push_back({s.font, s.glyph_id});
  const GLenum upload_format = texture_formats(gles3_).atlas_format;
  atlas_.prepare(
      glyphs, sk, [&](const AtlasGlyph& ag) { return rasterise(*ag.font, px, ag.glyph_id); },
      [&](const AtlasBitmap& bm, const AtlasRect& r) {
        // Coverage rows are packed bytes. With the default alignment of 4, GL would step 8 bytes
        // for a row 5 wide and skew the glyph.
        g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        g.TexSubImage2D(GL_TEXTURE_2D, 0, GLint(r.x), GLint(r.y), GLsizei(bm.width), GLsizei(bm.height),
                        upload_format, GL_UNSIGNED_BYTE, bm.coverage.data());
        g.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
      });

  const float W = float(width_), H = float(height_), A = float(GlyphAtlas::kSize);
  std::vector<float> v;
  v.reserve(shaped->size() * 24);
  float pen = x;
  for (std::size_t i = 0; i < shaped->size(); ++i) {
    const auto& s = (*shaped)[i];
    // Looked up only after prepare has handled the whole text, since a reset there moves the
    // glyphs.
    const AtlasEntry* e = atlas_.find(GlyphAtlas::key_for(glyphs[i], sk));
    if (e && !e->rect.empty()) {
      // Corners are rounded to whole pixels so that, with NEAREST filters, each texel lands on one
      // pixel. The pen itself stays unrounded, so errors do not add up.
      const float left = round_half_away(pen + s.x_offset + float(e->xmin));
      // ymin counts upwards from the baseline while y points down: baseline 100, height 12 and
      // ymin -3 give a top of 92.
      const float top = round_half_away(y - s.y_offset - float(e->bitmap_height) - float(e->ymin) + 1);
      const float right = left + float(e->rect.width), bottom = top + float(e->rect.height);
      const float sl = float(e->rect.x) / A, tt = float(e->rect.y) / A;
      const float sr = float(e->rect.x + e->rect.width) / A, tb = float(e->rect.y + e->rect.height) / A;
      auto vert = [&](float a, float b, float s0, float t0) {
        // Pixels to clip space with y flipped: on an 800 by 600 canvas, (200, 150) becomes (-0.5,
        // 0.5).
        v.insert(v.end(), {2 * a / W - 1, 1 - 2 * b / H, s0, t0});
      };
      vert(left, top, sl, tt);
      vert(right, top, sr, tt);
      vert(left, bottom, sl, tb);
      vert(right, top, sr, tt);
      vert(right, bottom, sr, tb);
      vert(left, bottom, sl, tb);
    }
    // Glyphs that were skipped still move the pen.
    pen += s.x_advance;
  }
  if (!v.empty()) {
    const Programs& P = *programs_;
    g.UseProgram(P.p[kGlyphBatch].id);
    g.Uniform4f(P.loc(kGlyphBatch, kBatchColor), color.r, color.g, color.b, color.a);
    g.Uniform1f(P.loc(kGlyphBatch, kBatchOpacity), opacity_);
    g.Uniform1i(P.loc(kGlyphBatch, kBatchSampler), 0);
    g.BindVertexArray(P.batch_vao);
    g.BindBuffer(GL_ARRAY_BUFFER, P.batch_vbo);
    // Replaces the buffer's storage; the vertex array refers to the buffer object, so its
    // attribute setup stays valid.
    g.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    g.DrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 4));
    g.BindVertexArray(0);
  }
  g.BindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace ovk::render
