#pragma once
// The CPU canvas: premultiplied RGBA bytes drawn with a 2-D anti-aliasing rasteriser, either in pixels
// of its own (copied into a shared-memory buffer for presentation) or straight into the buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ovk/color.hpp"
#include "ovk/font_handle.hpp"
#include "ovk/geometry.hpp"
#include "ovk/image.hpp"
#include "ovk/render/font_registry.hpp"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace ovk::system_fonts {
class FontLibrary;
}

namespace ovk::render {

// The widest canvas: width × 4 bytes must fit a signed 32-bit row stride.
inline constexpr std::uint32_t kMaxCanvasWidth = 536'870'911;

// A rasterised glyph: its coverage bitmap (width × height bytes, rows top to bottom) and where it sits.
// The top row lands at baseline − (height + ymin) + 1 and the left column at pen + xmin.
struct RasterGlyph {
  std::int32_t xmin = 0;
  std::int32_t ymin = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float advance = 0;
  std::vector<std::uint8_t> coverage;
};

struct GlyphKey {
  const FontHandle* font;
  std::uint32_t px_bits;
  std::uint16_t glyph_id;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const;
};
struct CachedGlyph {
  FontRef font;  // keeps the keyed font alive, so its address is not reused while the entry exists
  RasterGlyph glyph;
};
using GlyphCache = std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash>;
// When a miss finds this many entries, half of them go.
inline constexpr std::size_t kGlyphCacheLimit = 8192;

// Frees pixels a canvas allocated; leaves alone those it was given to draw into.
struct CanvasPixelsDeleter {
  bool owned = true;
  void operator()(std::uint8_t* p) const;
};

class SoftwareCanvas {
 public:
  // Transparent pixels, no clip, the process's primary font. Width 1 to kMaxCanvasWidth, height ≥ 1.
  SoftwareCanvas(std::uint32_t width, std::uint32_t height);
  // The same, with the fonts of another filesystem (tests only).
  SoftwareCanvas(std::uint32_t width, std::uint32_t height, system_fonts::FontLibrary& fonts);
  ~SoftwareCanvas();
  SoftwareCanvas(SoftwareCanvas&&) noexcept;
  SoftwareCanvas& operator=(SoftwareCanvas&&) noexcept;
  SoftwareCanvas(const SoftwareCanvas&) = delete;
  SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

  // An offscreen canvas that inherits this one's fonts, device scale and opacity; its viewport is this
  // canvas's override, else this canvas's size.
  [[nodiscard]] SoftwareCanvas new_layer(std::uint32_t width, std::uint32_t height) const;
  void resize(std::uint32_t width, std::uint32_t height);

  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }
  // Premultiplied RGBA, rows top to bottom without padding.
  [[nodiscard]] std::span<const std::uint8_t> pixels() const { return {pixels_.get(), pixel_bytes_}; }

  // From now on the canvas draws into `target` (exactly width × height × 4 bytes, rows without padding,
  // in the canvas's byte order) instead of pixels of its own, which are released: presenting needs no
  // copy and the frame's pixels are written once. The canvas then shows whatever the target holds. The
  // caller keeps the target mapped while anything draws and hands over the next one before drawing
  // again; a resize returns to pixels of the canvas's own. `zeroed` says the target is all zero, so
  // clearing it to transparent can be skipped.
  void draw_into(std::span<std::uint8_t> target, bool zeroed = false);
  // True while the canvas draws into memory it was given (draw_into) rather than its own.
  [[nodiscard]] bool draws_into_target() const { return !pixels_.get_deleter().owned; }

  void set_clip(std::span<const Rect> rects);
  void reset_clip();
  // The rects last given to set_clip while a clip is in force, else none.
  [[nodiscard]] std::vector<Rect> clip_rects() const;
  // One byte per pixel, non-zero inside the clip; absent when nothing is clipped.
  [[nodiscard]] const std::optional<std::vector<std::uint8_t>>& clip_mask() const { return clip_mask_; }

  void clear_transparent();
  void fill(Color color);
  void clear_rects(std::span<const Rect> rects);
  void fill_rounded_rect(Rect rect, Color color, CornerRadii radii);
  void stroke_rounded_rect(Rect rect, Color color, CornerRadii radii, float line_width);
  void stroke_line(Color color, float x0, float y0, float x1, float y1, float line_width);

  // `font` empty means the canvas's own choice (the primary font and the fallbacks).
  void draw_text(std::string_view text, Color color, const FontRef& font, float x, float baseline_y,
                 float size);
  // The advance width in canvas pixels.
  [[nodiscard]] float shape_text(std::string_view text, const FontRef& font, float size);
  [[nodiscard]] float measure_text(std::string_view text, const FontRef& font, float size) {
    return shape_text(text, font, size);
  }
  // Where the text's glyphs put ink when drawn at (0, 0), 0 being the baseline: in canvas pixels, y down.
  [[nodiscard]] std::optional<Rect> text_ink(std::string_view text, const FontRef& font, float size);
  [[nodiscard]] FontRef font_for(std::string_view family, std::uint16_t weight, FontStyle style) const;
  [[nodiscard]] FontRef font_for_char(char32_t c) const;
  void set_font_registry(std::shared_ptr<const FontLookup> registry);
  [[nodiscard]] const FontRef& primary_font() const { return primary_font_; }
  [[nodiscard]] const GlyphCache& glyph_cache() const { return glyph_cache_; }

  // Straight RGBA8 pixels, exactly width × height × 4 bytes, scaled into `dest`.
  void draw_image(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, Rect dest,
                  float opacity);
  // The same for a shared image. Its premultiplied form is made on its first draw and reused by every
  // later one (an opaque image is read as it is), so drawing it again at full opacity converts nothing.
  void draw_image(const ImageRef& image, Rect dest, float opacity);
  // The fade height is a GPU effect; here it is ignored.
  void blit(const SoftwareCanvas& source, std::int32_t x, std::int32_t y, float fade_height);

  // Copies min(pixel bytes, dest length) bytes; with `swap_red_blue` every whole pixel goes out as
  // blue, green, red, alpha (what ARGB8888 and XRGB8888 buffers hold in memory).
  void copy_to_buffer(std::span<std::uint8_t> dest, bool swap_red_blue) const;

  [[nodiscard]] std::optional<std::pair<float, float>> viewport_override() const {
    return viewport_override_;
  }
  void set_viewport_override(std::optional<std::pair<float, float>> v) { viewport_override_ = v; }
  [[nodiscard]] float device_scale() const { return device_scale_; }
  void set_device_scale(float s) { device_scale_ = s; }
  [[nodiscard]] float opacity() const { return opacity_; }
  void set_opacity(float o) { opacity_ = o; }

 private:
  using FreeDeleter = CanvasPixelsDeleter;
  // Zeroed bytes from the allocator: a large block comes as untouched zero pages, so a new canvas is
  // transparent without a pass over it and the first frame's fill is the only write.
  static std::unique_ptr<std::uint8_t[], FreeDeleter> zeroed_pixels(std::size_t bytes);
  struct CairoDeleter {
    void operator()(cairo_surface_t* s) const;
    void operator()(cairo_t* c) const;
  };
  using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
  using ContextPtr = std::unique_ptr<cairo_t, CairoDeleter>;
  struct ClipBox {
    std::int32_t left, top, right, bottom;  // whole pixels, right and bottom exclusive
  };
  // Writes the clip boxes into the mask kept from the last clip, clearing only what that clip set, so
  // clipping costs the area of the boxes and not a pass over the whole canvas.
  void write_mask(std::vector<ClipBox> boxes);

  struct ImageSource;
  void draw_image_source(const ImageSource& src, Rect dest, float opacity);
  // Draws a stretched picture from its kept resampled copy (made on its second draw at the size); false
  // when it is not kept, and the caller resamples as it draws.
  bool draw_resampled(const ImageRef& image, std::span<const std::uint8_t> premultiplied, bool opaque,
                      std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh);
  // A picture this canvas draws stretched to one size (a wallpaper cut for its viewport, frame after
  // frame): seen once, then with its resampled copy from the second draw on. Kept while the canvas
  // lives at its size, the latest few, so a surface's copies go with the surface.
  struct Resampled {
    std::weak_ptr<const Image> owner;
    const Image* image = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> copy;  // premultiplied width × height × 4
    std::uint64_t last_use = 0;
  };
  void make_surface();
  // A drawing context for one operation, clipped to the clip boxes; null when the rasteriser cannot
  // draw on this canvas (it refuses surfaces wider or taller than it supports).
  ContextPtr begin_draw() const;
  void end_draw(ContextPtr cr) const;
  void paint_shape(Rect rect, Color color, CornerRadii radii, std::optional<float> line_width);
  const RasterGlyph* glyph(const FontRef& font, float px, std::uint16_t glyph_id,
                           const std::vector<GlyphKey>& keep);

  std::unique_ptr<std::uint8_t[], FreeDeleter> pixels_;
  std::size_t pixel_bytes_ = 0;
  // Nothing has been drawn since the pixels were allocated, so they are all still zero.
  mutable bool untouched_ = true;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<Rect> clip_rects_;
  std::optional<std::vector<std::uint8_t>> clip_mask_;
  std::vector<ClipBox> clip_boxes_;
  // The mask's storage while no clip is in force, and the boxes still set in it (clip_boxes_ while a
  // clip is in force).
  std::vector<std::uint8_t> spare_mask_;
  std::vector<ClipBox> spare_boxes_;
  FontRef primary_font_;
  std::shared_ptr<const FontLookup> font_registry_;
  GlyphCache glyph_cache_;
  std::optional<std::pair<float, float>> viewport_override_;
  float device_scale_ = 1.0f;
  float opacity_ = 1.0f;
  system_fonts::FontLibrary* fonts_ = nullptr;
  std::vector<Resampled> resampled_;
  std::uint64_t resample_clock_ = 0;
  SurfacePtr surface_;
};

}  // namespace ovk::render
