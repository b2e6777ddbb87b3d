#pragma once
// The GPU canvas: every operation renders into an offscreen colour texture of the canvas's own, which
// presentation copies to the EGL window surface. The OpenGL ES context must be current on the calling
// (loop) thread for every operation, creation and release included.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ovk/color.hpp"
#include "ovk/font_handle.hpp"
#include "ovk/geometry.hpp"
#include "ovk/image.hpp"
#include "ovk/render/font_registry.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk::gles_render {
struct GlFns;
struct Programs;
}  // namespace ovk::gles_render
namespace ovk::egl_context {
class EglContext;
}  // namespace ovk::egl_context

namespace ovk::render {

// The glyph atlas's bookkeeping: a shelf packer over 2048 × 2048 texels and the cache of placed glyphs.
// The texture itself belongs to the canvas.
struct AtlasRect {
  std::uint32_t width = 0, height = 0, x = 0, y = 0;
  bool operator==(const AtlasRect&) const = default;
  [[nodiscard]] bool empty() const { return width == 0 || height == 0; }
};
struct AtlasKey {
  std::uint32_t size_key = 0;  // pixel size × 10, truncated and saturated
  std::uint16_t glyph_id = 0;
  std::uint64_t font_id = 0;
  bool operator==(const AtlasKey&) const = default;
};
struct AtlasKeyHash {
  std::size_t operator()(const AtlasKey& k) const;
};
struct AtlasEntry {
  FontRef font;  // keeps the font alive, so its identity is not reused while the entry exists
  std::int32_t xmin = 0, ymin = 0;
  std::uint32_t bitmap_width = 0, bitmap_height = 0;
  AtlasRect rect;
};
// What rasterising one glyph gives: bitmap size, its offsets, and coverage rows top to bottom.
struct AtlasBitmap {
  std::int32_t xmin = 0, ymin = 0;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};
struct AtlasGlyph {
  FontRef font;
  std::uint16_t glyph_id = 0;
};

class GlyphAtlas {
 public:
  static constexpr std::uint32_t kSize = 2048;
  static constexpr std::size_t kResetEntries = 8192;

  [[nodiscard]] static std::uint32_t size_key(float px);
  [[nodiscard]] static AtlasKey key_for(const AtlasGlyph& g, std::uint32_t size_key);
  // Where a w × h bitmap would go, moving to a new shelf when the row is full; none when it cannot fit.
  [[nodiscard]] std::optional<AtlasRect> place(std::uint32_t w, std::uint32_t h);
  void reset();
  // Makes sure every glyph of one text is cached, rasterising and uploading only new ones; resets at most
  // once per call (at 8192 entries or when a glyph does not fit) and then starts the text over.
  void prepare(std::span<const AtlasGlyph> glyphs, std::uint32_t size_key,
               const std::function<AtlasBitmap(const AtlasGlyph&)>& rasterise,
               const std::function<void(const AtlasBitmap&, const AtlasRect&)>& upload);

  [[nodiscard]] const AtlasEntry* find(const AtlasKey& k) const;
  [[nodiscard]] std::size_t entries() const { return cache_.size(); }
  [[nodiscard]] std::uint32_t cursor_x() const { return x_; }
  [[nodiscard]] std::uint32_t shelf_top() const { return shelf_y_; }
  [[nodiscard]] std::uint32_t shelf_height() const { return shelf_h_; }

 private:
  std::uint32_t x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  std::unordered_map<AtlasKey, AtlasEntry, AtlasKeyHash> cache_;
};

// The image textures of a canvas by (width, height, content hash), least recently used first out once
// more than 32 MiB of pixels are cached; the newest image is never evicted.
class ImageCache {
 public:
  static constexpr std::uint64_t kBudget = 33'554'432;
  using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint64_t>;

  // The texture under the key (now the most recently used), or 0.
  std::uint32_t touch(const Key& k);
  // Stores a new texture and returns the textures evicted to stay within the budget.
  std::vector<std::uint32_t> insert(const Key& k, std::uint32_t texture);
  // Every cached texture, emptying the cache.
  std::vector<std::uint32_t> take_all();
  [[nodiscard]] std::uint64_t total_bytes() const { return total_; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool contains(const Key& k) const { return entries_.contains(k); }

 private:
  std::map<Key, std::uint32_t> entries_;
  std::deque<Key> order_;
  std::uint64_t total_ = 0;
};

// The content hash of an image: its length and all bytes up to 16384, else its length and eight
// 512-byte windows spread over it.
[[nodiscard]] std::uint64_t image_hash(std::span<const std::uint8_t> bytes);
// SipHash-1-3 with zero keys of the byte length (64-bit little endian) and the bytes.
[[nodiscard]] std::uint64_t lut_hash(std::span<const std::uint8_t> bytes);
// Straight RGBA8 to premultiplied, rounding to nearest.
[[nodiscard]] std::vector<std::uint8_t> premultiply(std::span<const std::uint8_t> rgba);

class GlesCanvas {
 public:
  GlesCanvas(std::shared_ptr<const gles_render::GlFns> gl, bool gles3, std::uint32_t width,
             std::uint32_t height);
  ~GlesCanvas();
  GlesCanvas(GlesCanvas&&) noexcept;
  GlesCanvas& operator=(GlesCanvas&&) noexcept;
  GlesCanvas(const GlesCanvas&) = delete;
  GlesCanvas& operator=(const GlesCanvas&) = delete;

  // An offscreen canvas sharing this one's context and programs. A layer that is dropped is kept, with
  // its render target, glyph atlas and texture caches, through the next paint of the canvas it came from
  // (a paint ends with present), and a layer asked for meanwhile takes it up, resized when its size is
  // another. A clip asks for its layer at every paint: making the target and the 2048² atlas anew each
  // time would allocate megabytes and rasterise the clip's text again for pixels that come out the same.
  [[nodiscard]] GlesCanvas new_layer(std::uint32_t width, std::uint32_t height) const;
  // Dropped layers kept for reuse (tests).
  [[nodiscard]] std::size_t spare_layers() const;
  void resize(std::uint32_t width, std::uint32_t height);
  void bind() const;
  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }
  [[nodiscard]] bool gles3() const { return gles3_; }
  [[nodiscard]] std::uint32_t color_texture() const { return color_tex_; }

  void set_clip(std::span<const Rect> rects);
  void reset_clip();
  [[nodiscard]] std::vector<Rect> clip_rects() const;
  // The scissor in force, in canvas pixels (y downward), when one is.
  [[nodiscard]] std::optional<Rect> scissor() const;

  void clear_transparent();
  void fill(Color color);
  void clear_rects(std::span<const Rect> rects);
  void fill_rounded_rect(Rect rect, Color color, CornerRadii radii);
  void stroke_rounded_rect(Rect rect, Color color, CornerRadii radii, float line_width);
  void stroke_line(Color color, float x0, float y0, float x1, float y1, float line_width);
  void fill_linear(Rect rect, const theme::Paint::Linear& g, CornerRadii radii);
  void fill_radial(Rect rect, const theme::Paint::Radial& g, CornerRadii radii);
  void drop_shadow(Rect rect, const theme::Shadow& s, CornerRadii radii);
  void inset_shadow(Rect rect, const theme::Shadow& s, CornerRadii radii);
  // The lookup texture of a gradient's stops: one per distinct table, each gradient's table built once.
  [[nodiscard]] std::uint32_t gradient_texture(std::span<const theme::ColorStop> stops,
                                               theme::GradientSpace space);
  // Distinct tables uploaded (tests).
  [[nodiscard]] std::size_t gradient_textures() const { return gradients_.size(); }

  void draw_text(std::string_view text, Color color, const FontRef& font, float x, float baseline_y,
                 float size);
  [[nodiscard]] float shape_text(std::string_view text, const FontRef& font, float size);
  [[nodiscard]] float measure_text(std::string_view text, const FontRef& font, float size) {
    return shape_text(text, font, size);
  }
  // Where the text's glyphs put ink when drawn at (0, 0), 0 being the baseline: in canvas pixels, y down.
  [[nodiscard]] std::optional<Rect> text_ink(std::string_view text, const FontRef& font, float size);
  [[nodiscard]] FontRef font_for(std::string_view family, std::uint16_t weight, FontStyle style) const;
  [[nodiscard]] FontRef font_for_char(char32_t c) const;
  // The font text without a font of its own is drawn in; line spacing comes from it.
  [[nodiscard]] const FontRef& primary_font() const { return primary_font_; }
  void set_font_registry(std::shared_ptr<const FontLookup> registry);
  [[nodiscard]] const GlyphAtlas& atlas() const { return atlas_; }

  void draw_image(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, Rect dest,
                  float opacity);
  // The same for a shared image, whose texture is found by the image's identity: its pixels are hashed
  // on its first draw only. The identity is held weakly: once the image is gone its entry is stale and
  // dropped, so a new image at a reused address is hashed afresh.
  void draw_image(const ImageRef& image, Rect dest, float opacity);
  // Images whose content key is remembered by identity (tests).
  [[nodiscard]] std::size_t known_images() const { return image_keys_.size(); }
  // Draws a texture the canvas does not own. The target, blending and scissor are set afresh first, so
  // GL calls made by application code since the last draw cannot leak into this one.
  void draw_texture(std::uint32_t texture, Rect dest, float opacity);
  void blit(const GlesCanvas& source, std::int32_t x, std::int32_t y, float fade_height);
  // Copies the canvas to the window framebuffer; the caller swaps buffers next.
  void present();
  // Premultiplied RGBA of the canvas, rows top to bottom (tests and diagnostics).
  [[nodiscard]] std::vector<std::uint8_t> read_pixels() const;
  [[nodiscard]] const ImageCache& image_cache() const { return images_; }

  [[nodiscard]] std::optional<std::pair<float, float>> viewport_override() const {
    return viewport_override_;
  }
  void set_viewport_override(std::optional<std::pair<float, float>> v) { viewport_override_ = v; }
  [[nodiscard]] float device_scale() const { return device_scale_; }
  void set_device_scale(float s) { device_scale_ = s; }
  [[nodiscard]] float opacity() const { return opacity_; }
  void set_opacity(float o) { opacity_ = o; }
  // The EGL context the canvas's GL context belongs to, handed to application GL painting; null when
  // none was given. Not owned: the runtime's context outlives every canvas it draws.
  [[nodiscard]] const egl_context::EglContext* egl_context() const { return egl_; }
  void set_egl_context(const egl_context::EglContext* egl) { egl_ = egl; }

 private:
  GlesCanvas() = default;
  void release();
  [[nodiscard]] bool culled(Rect quad) const;
  // The rectangle program: a fill when `stroke` is 0, else a ring of that width.
  void draw_rounded_rect(Rect rect, Color color, CornerRadii radii, float stroke);
  void apply_scissor() const;
  std::uint32_t lut_texture(std::span<const std::uint8_t> lut);
  void draw_gradient(Rect rect, std::uint32_t lut, CornerRadii radii, bool radial, float a, float b, float c);
  void draw_inset(Rect rect, const theme::Shadow& s, CornerRadii radii, bool overlay);
  void textured_quad(std::uint32_t texture, Rect dest, float opacity);
  void draw_keyed(const std::tuple<std::uint32_t, std::uint32_t, std::uint64_t>& key,
                  std::span<const std::uint8_t> rgba, Rect dest, float opacity);

  struct KnownImage {
    std::weak_ptr<const Image> owner;
    std::tuple<std::uint32_t, std::uint32_t, std::uint64_t> key;
  };

  std::shared_ptr<const gles_render::GlFns> gl_;
  std::shared_ptr<const gles_render::Programs> programs_;
  bool gles3_ = false;
  std::uint32_t width_ = 0, height_ = 0;
  std::uint32_t fbo_ = 0, color_tex_ = 0;
  std::uint32_t atlas_tex_ = 0;
  GlyphAtlas atlas_;
  std::unordered_map<std::uint64_t, std::uint32_t> gradients_;
  // Gradients by their stops and space (as bytes) to their table's texture in `gradients_`, so that a
  // repaint finds the texture without building the table again.
  std::unordered_map<std::string, std::uint32_t> gradient_paints_;
  ImageCache images_;
  std::unordered_map<const Image*, KnownImage> image_keys_;
  std::uint32_t snapshot_fbo_ = 0, snapshot_tex_ = 0;
  FontRef primary_font_;
  std::shared_ptr<const FontLookup> font_registry_;
  float device_scale_ = 1.0f;
  float opacity_ = 1.0f;
  std::optional<std::pair<float, float>> viewport_override_;
  bool scissor_on_ = false;
  Rect scissor_;
  // Layers given back, for the next layer of this canvas or of its layers to take up (see new_layer).
  struct LayerPool;
  std::shared_ptr<LayerPool> pool_;
  bool layer_ = false;
  const egl_context::EglContext* egl_ = nullptr;
};

}  // namespace ovk::render
