// Making, resizing and presenting software canvases.
#include <cairo.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ovk/render/software_canvas.hpp"
#include "system_fonts.hpp"

namespace ovk::render {

static_assert(std::endian::native == std::endian::little,
              "the rasteriser's 32-bit pixels are read as RGBA bytes only on little-endian machines");

void CanvasPixelsDeleter::operator()(std::uint8_t* p) const {
  if (owned) std::free(p);
}

std::unique_ptr<std::uint8_t[], SoftwareCanvas::FreeDeleter> SoftwareCanvas::zeroed_pixels(std::size_t bytes) {
  auto* p = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  if (!p) {
    std::fprintf(stderr, "[ovk] SoftwareCanvas: out of memory for %zu bytes of pixels\n", bytes);
    std::abort();
  }
  return std::unique_ptr<std::uint8_t[], FreeDeleter>(p);
}

void SoftwareCanvas::CairoDeleter::operator()(cairo_surface_t* s) const {
  cairo_surface_destroy(s);
}
void SoftwareCanvas::CairoDeleter::operator()(cairo_t* c) const {
  cairo_destroy(c);
}

std::size_t GlyphKeyHash::operator()(const GlyphKey& k) const {
  std::size_t h = std::hash<const void*>{}(k.font);
  h ^= (std::size_t(k.px_bits) << 16 | k.glyph_id) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

namespace {

void check_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxCanvasWidth) {
    std::fprintf(stderr, "[ovk] SoftwareCanvas: invalid size %ux%u\n", width, height);
    std::abort();
  }
}

}  // namespace

SoftwareCanvas::SoftwareCanvas(std::uint32_t width, std::uint32_t height)
    : SoftwareCanvas(width, height, system_fonts::system_library()) {}

SoftwareCanvas::SoftwareCanvas(std::uint32_t width, std::uint32_t height, system_fonts::FontLibrary& fonts)
    : width_(width), height_(height), primary_font_(fonts.primary_font()), fonts_(&fonts) {
  check_size(width, height);
  pixel_bytes_ = std::size_t(width) * height * 4;
  pixels_ = zeroed_pixels(pixel_bytes_);
  make_surface();
}

SoftwareCanvas::~SoftwareCanvas() = default;
SoftwareCanvas::SoftwareCanvas(SoftwareCanvas&&) noexcept = default;
SoftwareCanvas& SoftwareCanvas::operator=(SoftwareCanvas&&) noexcept = default;

void SoftwareCanvas::make_surface() {
  // The rasteriser draws into our own bytes. It is handed colours with red and blue exchanged, so its
  // native-endian ARGB words come out as R, G, B, A in memory: the layout this canvas promises.
  surface_.reset(cairo_image_surface_create_for_data(pixels_.get(), CAIRO_FORMAT_ARGB32, int(width_),
                                                     int(height_), int(width_ * 4)));
}

SoftwareCanvas SoftwareCanvas::new_layer(std::uint32_t width, std::uint32_t height) const {
  SoftwareCanvas layer(width, height, *fonts_);
  layer.primary_font_ = primary_font_;
  layer.font_registry_ = font_registry_;
  layer.device_scale_ = device_scale_;
  layer.opacity_ = opacity_;
  layer.viewport_override_ =
      viewport_override_ ? viewport_override_ : std::optional(std::pair(float(width_), float(height_)));
  return layer;
}

void SoftwareCanvas::resize(std::uint32_t width, std::uint32_t height) {
  check_size(width, height);
  surface_.reset();
  width_ = width;
  height_ = height;
  pixels_.reset();
  pixel_bytes_ = std::size_t(width) * height * 4;
  pixels_ = zeroed_pixels(pixel_bytes_);
  untouched_ = true;
  make_surface();
  resampled_.clear();
  spare_mask_ = {};
  spare_boxes_.clear();
  // The clip stays set: rebuild its mask for the new size from the rects as given.
  if (clip_mask_) {
    std::vector<Rect> rects = std::move(clip_rects_);
    clip_mask_.reset();
    clip_boxes_.clear();
    set_clip(rects);
  }
}

void SoftwareCanvas::draw_into(std::span<std::uint8_t> target, bool zeroed) {
  if (target.size() != pixel_bytes_ || !target.data()) {
    std::fprintf(stderr, "[ovk] SoftwareCanvas::draw_into: %zu bytes given for a %ux%u canvas\n", target.size(),
                 width_, height_);
    std::abort();
  }
  untouched_ = zeroed;
  if (pixels_.get() == target.data()) return;
  surface_.reset();
  pixels_ = std::unique_ptr<std::uint8_t[], FreeDeleter>(target.data(), FreeDeleter{false});
  make_surface();
}

SoftwareCanvas::ContextPtr SoftwareCanvas::begin_draw() const {
  if (!surface_ || cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  if (clip_mask_ && clip_boxes_.empty()) return nullptr;  // a clip that admits no pixel
  ContextPtr cr(cairo_create(surface_.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  untouched_ = false;
  if (clip_mask_) {
    // The mask is a union of whole-pixel boxes, so clipping to those boxes is exactly drawing through it.
    for (const ClipBox& b : clip_boxes_) {
      cairo_rectangle(cr.get(), b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
    cairo_clip(cr.get());
  }
  return cr;
}

void SoftwareCanvas::end_draw(ContextPtr cr) const {
  cr.reset();
  cairo_surface_flush(surface_.get());
}

void SoftwareCanvas::clear_transparent() {
  // A canvas not drawn on since it was made or resized is transparent already; clearing it again
  // would be a second full pass before the first frame.
  if (untouched_) return;
  if (surface_) cairo_surface_flush(surface_.get());
  std::memset(pixels_.get(), 0, pixel_bytes_);
  if (surface_) cairo_surface_mark_dirty(surface_.get());
}

void SoftwareCanvas::copy_to_buffer(std::span<std::uint8_t> dest, bool swap_red_blue) const {
  const std::size_t n = std::min(pixel_bytes_, dest.size());
  if (!swap_red_blue) {
    std::memcpy(dest.data(), pixels_.get(), n);
    return;
  }
  const std::uint8_t* src = pixels_.get();
  std::uint8_t* out = dest.data();
  const std::size_t whole = n / 4;
  std::size_t i = 0;
  // Two pixels per step: bytes 0 and 2 of each exchanged, 1 and 3 kept.
  for (; i + 2 <= whole; i += 2) {
    std::uint64_t v;
    std::memcpy(&v, src + 4 * i, 8);
    v = (v & 0xFF00FF00FF00FF00ull) | ((v >> 16) & 0x000000FF000000FFull) | ((v & 0x000000FF000000FFull) << 16);
    std::memcpy(out + 4 * i, &v, 8);
  }
  for (; i < whole; ++i) {
    std::uint32_t v;
    std::memcpy(&v, src + 4 * i, 4);
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(out + 4 * i, &v, 4);
  }
}

}  // namespace ovk::render
