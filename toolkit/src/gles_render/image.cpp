// Images on the GPU canvas: premultiplied uploads, the content-keyed texture cache with its 32 MiB
// budget, and drawing images and caller textures.
#include <algorithm>
#include <cstdio>

#include "gles_render/gl.hpp"
#include "gles_render/helpers.hpp"
#include "gles_render/setup.hpp"
#include "ovk/render/gles_canvas.hpp"
#include "ovk/render/saturate.hpp"
#include "render/prepared_image.hpp"

namespace ovk::render {

using namespace gles_render;

namespace {

// Width × height × 4 from the first two key fields, widened to 64 bits before multiplying.
std::uint64_t bytes_of(const ImageCache::Key& k) {
  return std::uint64_t(std::get<0>(k)) * std::get<1>(k) * 4;
}

// Uploads straight RGBA8 rows top-down as a premultiplied texture; a malformed upload becomes one
// transparent texel.
GLuint upload_rgba_texture(const GlFns& g, bool gles3, std::int32_t w, std::int32_t h,
                           std::span<const std::uint8_t> rgba) {
  // Widened before multiplying: 32768 × 32768 × 4 is already 2^32 and would not fit in 32 bits.
  const std::int64_t expected = std::int64_t(w) * h * 4;
  std::vector<std::uint8_t> pixels;
  // Points either into the caller's bytes or into pixels, so pixels has to live until TexImage2D
  // has read it.
  const std::uint8_t* data = nullptr;
  if (w <= 0 || h <= 0 || std::int64_t(rgba.size()) != expected) {
    std::fprintf(stderr,
                 "[ovk] upload_rgba_texture: refusing malformed upload — %d×%d declared, %zu bytes provided, "
                 "expected %lld\n",
                 w, h, rgba.size(), static_cast<long long>(std::max<std::int64_t>(expected, 0)));
    w = h = 1;
    pixels.assign(4, 0);
    data = pixels.data();
  } else if (all_opaque(rgba)) {
    // Premultiplying by an alpha of 255 changes no byte: a picture without transparency (a wallpaper,
    // a photo) goes up as it is, without a copy of its size.
    data = rgba.data();
  } else {
    pixels = premultiply(rgba);
    data = pixels.data();
  }
  GLuint t = 0;
  g.GenTextures(1, &t);
  // Id 0 must not get any further, because ImageCache::touch returns 0 to mean a miss.
  if (t == 0) fatal("create_texture");
  g.BindTexture(GL_TEXTURE_2D, t);
  // GL's default minifying filter expects mipmaps; with the single level uploaded here the texture
  // would be incomplete under it.
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Unpack alignment is context state, so it is set for each upload. RGBA rows are multiples of
  // four bytes, so 4 adds no row padding.
  g.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  g.TexImage2D(GL_TEXTURE_2D, 0, texture_formats(gles3).color_internal, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  g.BindTexture(GL_TEXTURE_2D, 0);
  return t;
}

}  // namespace

// Returns the cached texture, or 0 on a miss, and moves a hit to the back of order_. The front is
// therefore the least recently used key, the one insert evicts first.
std::uint32_t ImageCache::touch(const Key& k) {
  auto it = entries_.find(k);
  if (it == entries_.end()) return 0;
  order_.erase(std::find(order_.begin(), order_.end(), k));
  order_.push_back(k);
  return it->second;
}

// Call it just after touch has missed: a key already present would be counted twice in total_ and
// listed twice in order_. The cache makes no GL calls, so the evicted ids go back to the caller,
// who has to delete them.
std::vector<std::uint32_t> ImageCache::insert(const Key& k, std::uint32_t texture) {
  entries_[k] = texture;
  total_ += bytes_of(k);
  order_.push_back(k);
  std::vector<std::uint32_t> evicted;
  // At least one entry stays, and that is the new one at the back. A 4096 × 4096 picture takes 64
  // MiB, so it pushes out all the others and is still kept for the draw that follows.
  while (total_ > kBudget && order_.size() >= 2) {
    const Key old = order_.front();
    order_.pop_front();
    auto it = entries_.find(old);
    evicted.push_back(it->second);
    entries_.erase(it);
    total_ -= std::min(total_, bytes_of(old));
  }
  return evicted;
}

// Hands the ids over and forgets them; from here on the receiver is responsible for the textures.
std::vector<std::uint32_t> ImageCache::take_all() {
  std::vector<std::uint32_t> out;
  for (auto& [k, t] : entries_) out.push_back(t);
  entries_.clear();
  order_.clear();
  total_ = 0;
  return out;
}

// Up to 16384 bytes are hashed whole. Longer input is sampled in eight windows of 512 bytes,
// spaced n / 8 apart, so the cost stays at 4096 bytes: for n = 80000 the windows start at 0, 10000
// and so on up to 70000. The length goes in first, so inputs of different sizes feed different
// data.
std::uint64_t image_hash(std::span<const std::uint8_t> bytes) {
  SipHasher13 h;
  const std::uint64_t n = bytes.size();
  h.write_u64(n);
  if (n <= 16384) {
    h.write_u64(n);
    h.write(bytes);
  } else {
    for (std::uint64_t k = 0; k < 8; ++k) {
      const std::uint64_t at = std::min(k * (n / 8), n - 512);
      h.write_u64(512);
      h.write(bytes.subspan(at, 512));
    }
  }
  return h.finish();
}

std::uint64_t lut_hash(std::span<const std::uint8_t> bytes) {
  SipHasher13 h;
  h.write_u64(bytes.size());
  h.write(bytes);
  return h.finish();
}

std::vector<std::uint8_t> premultiply(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> out(rgba.begin(), rgba.end());
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const std::uint32_t a = out[i + 3];
    // Multiplying by 32897 and shifting by 23 divides by 255 without a division, and the 127 makes
    // it round to nearest. For colour 200 at alpha 128, 25600 + 127 gives 100, where the exact
    // quotient is 100.39. The largest product, 65152 × 32897, still fits in 32 bits.
    for (std::size_t c = 0; c < 3; ++c) out[i + c] = std::uint8_t(((out[i + c] * a + 127) * 32897u) >> 23);
  }
  return out;
}

// Expects the canvas to be bound and blending to be set by the caller. Position and size are
// rounded separately, so a picture keeps the same pixel size whatever fraction its position has: x
// = 10.4 with width 20.4 draws 20 pixels from 10.
void GlesCanvas::textured_quad(std::uint32_t texture, Rect dest, float opacity) {
  const GlFns& g = *gl_;
  const Programs& P = *programs_;
  const Rect r{round_half_away(dest.x), round_half_away(dest.y), round_half_away(dest.width),
               round_half_away(dest.height)};
  g.UseProgram(P.p[kTexture].id);
  const auto m = ortho_rect(r.x, r.y, r.width, r.height, float(width_), float(height_));
  g.UniformMatrix4fv(P.loc(kTexture, kTexMvp), 1, GL_FALSE, m.data());
  g.Uniform1f(P.loc(kTexture, kTexOpacity), opacity * opacity_);
  g.Uniform1i(P.loc(kTexture, kTexSampler), 0);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, texture);
  g.BindVertexArray(P.quad_vao);
  g.DrawArrays(GL_TRIANGLES, 0, 6);
  g.BindVertexArray(0);
  g.BindTexture(GL_TEXTURE_2D, 0);
}

namespace {
// The product saturates instead of wrapping, so huge dimensions cannot wrap round to match a small
// buffer. A zero dimension is refused even when the buffer is empty as well.
bool well_formed(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h) {
  const std::uint64_t expected = saturating_mul(saturating_mul(w, h), 4);
  if (w != 0 && h != 0 && rgba.size() == expected) return true;
  std::fprintf(stderr,
               "[ovk] GlesCanvas::draw_image_data: refusing draw — %u×%u declared, %zu bytes provided, "
               "expected %llu\n",
               w, h, rgba.size(), static_cast<unsigned long long>(expected));
  return false;
}
}  // namespace

void GlesCanvas::draw_keyed(const ImageCache::Key& key, std::span<const std::uint8_t> rgba, Rect dest,
                            float opacity) {
  bind();
  GLuint tex = images_.touch(key);
  if (tex == 0) {
    tex = upload_rgba_texture(*gl_, gles3_, saturate_cast<std::int32_t>(double(std::get<0>(key))),
                              saturate_cast<std::int32_t>(double(std::get<1>(key))), rgba);
    // The new texture is not among the evicted ones, because insert keeps its last entry, so
    // deleting before the draw below leaves tex valid.
    std::vector<std::uint32_t> evicted = images_.insert(key, tex);
    if (!evicted.empty()) gl_->DeleteTextures(GLsizei(evicted.size()), evicted.data());
  }
  textured_quad(tex, dest, opacity);
}

void GlesCanvas::draw_image(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h, Rect dest,
                            float opacity) {
  if (!well_formed(rgba, w, h)) return;
  // Raw bytes carry no identity, so this overload hashes them on every call; the ImageRef one
  // remembers the key.
  draw_keyed(ImageCache::Key{w, h, image_hash(rgba)}, rgba, dest, opacity);
}

void GlesCanvas::draw_image(const ImageRef& image, Rect dest, float opacity) {
  if (!image) return;
  auto it = image_keys_.find(image.get());
  // The map is keyed by address, and a new image can be allocated where a dead one was. The
  // expired owner exposes such a stale entry, and the key is then computed afresh. While the owner
  // lives its pixels are not hashed again, so they must not change.
  if (it == image_keys_.end() || it->second.owner.expired()) {
    if (!well_formed(image->rgba, image->width, image->height)) return;
    // Entries of images that are gone go when a new one comes, so the map stays as large as the set
    // of live images drawn here.
    std::erase_if(image_keys_, [](const auto& kv) { return kv.second.owner.expired(); });
    const ImageCache::Key key{image->width, image->height, image_hash(image->rgba)};
    it = image_keys_.insert_or_assign(image.get(), KnownImage{image, key}).first;
  }
  // The pixels go along even for a known key, since its texture may have been evicted and need
  // uploading again.
  draw_keyed(it->second.key, image->rgba, dest, opacity);
}

// The texture stays the caller's: it does not enter the cache and is not deleted here. The blend
// function expects premultiplied colour in it.
void GlesCanvas::draw_texture(std::uint32_t texture, Rect dest, float opacity) {
  bind();
  gl_->Enable(GL_BLEND);
  gl_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  textured_quad(texture, dest, opacity);
}

}  // namespace ovk::render
