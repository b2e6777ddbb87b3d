// Images and layer blits on the software canvas.
#include <cairo.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>

#include "ovk/render/saturate.hpp"
#include "ovk/render/software_canvas.hpp"
#include "render/prepared_image.hpp"

namespace ovk::render {
namespace {

// Premultiplied copies of images being drawn at a fade, kept per thread so a draw does not allocate
// once the largest image has been seen. Only the part of a copy that the draw can show is written:
// the buffer is not filled first, so the pages of the rest are never touched.
struct Scratch {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;

  std::uint8_t* get(std::size_t n) {
    if (n > size) {
      bytes = std::make_unique_for_overwrite<std::uint8_t[]>(n);
      size = n;
    }
    return bytes.get();
  }
};

Scratch& image_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

bool well_formed(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t expected = saturating_mul(saturating_mul(width, height), 4);
  if (width != 0 && height != 0 && rgba.size() == expected) return true;
  fmt::print(stderr,
             "[ovk] SoftwareCanvas::draw_image_data: refusing draw \u2014 {}\u00d7{} declared, {} bytes provided, "
             "expected {}\n",
             width, height, rgba.size(), expected);
  return false;
}

// Stretched pictures a canvas remembers at once, counting those seen only once.
constexpr std::size_t kResampledKept = 4;

// Source columns (or rows) [first, last) that bilinear sampling reads for the destination pixels
// [d0, d1) of an image of `n` pixels placed at `origin` with `scale` destination pixels per source
// pixel. A pixel's centre maps to u = (d + 0.5 − origin) / scale and reads floor(u − 0.5) and the next;
// one more on each side covers the rasteriser's fixed-point rounding.
std::pair<std::uint32_t, std::uint32_t> source_span(std::int64_t d0, std::int64_t d1, std::int64_t origin,
                                                    double scale, std::uint32_t n) {
  const double lo = std::floor((double(d0 - origin) + 0.5) / scale - 0.5) - 1;
  const double hi = std::floor((double(d1 - origin) - 0.5) / scale - 0.5) + 3;
  const std::uint32_t first = std::uint32_t(std::clamp(lo, 0.0, double(n)));
  const std::uint32_t last = std::uint32_t(std::clamp(hi, 0.0, double(n)));
  return {first, std::max(first, last)};
}

}  // namespace

struct SoftwareCanvas::ImageSource {
  std::span<const std::uint8_t> straight;  // the caller's bytes
  const ImageRef* image = nullptr;         // its identity, when it has one
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

void SoftwareCanvas::draw_image(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                Rect dest, float opacity) {
  if (!well_formed(rgba, width, height)) return;
  draw_image_source(ImageSource{rgba, nullptr, width, height}, dest, opacity);
}

void SoftwareCanvas::draw_image(const ImageRef& image, Rect dest, float opacity) {
  if (!image) return;
  if (!well_formed(image->rgba, image->width, image->height)) return;
  draw_image_source(ImageSource{image->rgba, &image, image->width, image->height}, dest, opacity);
}

void SoftwareCanvas::draw_image_source(const ImageSource& src, Rect dest, float opacity) {
  const std::uint32_t width = src.width, height = src.height;
  const std::int32_t dx = round_saturate<std::int32_t>(dest.x), dy = round_saturate<std::int32_t>(dest.y);
  const std::int32_t dw = round_saturate<std::int32_t>(dest.width),
                     dh = round_saturate<std::int32_t>(dest.height);
  // A zero-sized destination draws nothing (and would leave the rasteriser without an inverse).
  if (width > kMaxCanvasWidth || dw == 0 || dh == 0) return;

  // The destination pixels that can change: the image's rectangle cut to the canvas and to the clip's
  // bounds. Only the source pixels that those sample are converted.
  std::int64_t vl = 0, vt = 0, vr = width_, vb = height_;
  if (clip_mask_) {
    if (clip_boxes_.empty()) return;
    std::int64_t cl = vr, ct = vb, cr = 0, cb = 0;
    for (const ClipBox& b : clip_boxes_) {
      cl = std::min<std::int64_t>(cl, b.left), ct = std::min<std::int64_t>(ct, b.top);
      cr = std::max<std::int64_t>(cr, b.right), cb = std::max<std::int64_t>(cb, b.bottom);
    }
    vl = cl, vt = ct, vr = cr, vb = cb;
  }
  std::uint32_t sx0 = 0, sy0 = 0, sx1 = width, sy1 = height;
  // A mirrored destination (negative size) keeps the whole source; it is rare and small.
  if (dw > 0 && dh > 0) {
    vl = std::max<std::int64_t>(vl, dx), vt = std::max<std::int64_t>(vt, dy);
    vr = std::min<std::int64_t>(vr, std::int64_t(dx) + dw), vb = std::min<std::int64_t>(vb, std::int64_t(dy) + dh);
    if (vl >= vr || vt >= vb) return;
    std::tie(sx0, sx1) = source_span(vl, vr, dx, double(dw) / double(width), width);
    std::tie(sy0, sy1) = source_span(vt, vb, dy, double(dh) / double(height), height);
    if (sx0 >= sx1 || sy0 >= sy1) return;
  }
  const std::size_t stride = std::size_t(width) * 4;

  const float k = opacity * opacity_;
  PreparedImage prepared;
  const std::uint8_t* data = nullptr;
  cairo_format_t format = CAIRO_FORMAT_ARGB32;
  if (src.image && k == 1.0f) {
    // Drawn as it is: the premultiplied form made once for the image, or its own bytes when opaque.
    prepared = prepare_image(*src.image);
    data = prepared.pixels.data();
    if (prepared.opaque) format = CAIRO_FORMAT_RGB24;
    if (draw_resampled(*src.image, prepared.pixels, prepared.opaque, dx, dy, dw, dh)) return;
  } else {
    std::uint8_t* scratch = image_scratch().get(src.straight.size());
    const std::size_t offset = std::size_t(sy0) * stride + std::size_t(sx0) * 4;
    for (std::uint32_t y = sy0; y < sy1; ++y) {
      const std::size_t row = offset + std::size_t(y - sy0) * stride;
      premultiply(src.straight.data() + row, scratch + row, sx1 - sx0, k);
    }
    data = scratch;
  }

  using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
  // The source keeps the image's full size and origin even where only a part of it was converted, so
  // the rasteriser samples with exactly the transform of a whole-image draw. The margin of
  // source_span keeps every pixel that is drawn inside the converted part. The rasteriser only reads
  // the source; the const is cast away for its interface.
  Surface image(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(data), format, int(width),
                                                    int(height), int(stride)));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return;
  ContextPtr cr = begin_draw();
  if (!cr) return;
  cairo_translate(cr.get(), dx, dy);
  cairo_scale(cr.get(), double(dw) / double(width), double(dh) / double(height));
  cairo_set_source_surface(cr.get(), image.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
  // The image covers its destination rectangle and nothing beyond: edge pixels are sampled as if
  // repeated outwards instead of fading into transparent.
  cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr.get(), 0, 0, width, height);
  cairo_fill(cr.get());
  end_draw(std::move(cr));
}

bool SoftwareCanvas::draw_resampled(const ImageRef& image, std::span<const std::uint8_t> premultiplied, bool opaque,
                                    std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh) {
  const std::uint32_t width = image->width, height = image->height;
  // Only a stretched picture that stays within a canvas's worth of pixels.
  if (dw <= 0 || dh <= 0 || (std::uint32_t(dw) == width && std::uint32_t(dh) == height)) return false;
  if (std::uint64_t(dw) * std::uint64_t(dh) > std::uint64_t(width_) * height_) return false;

  std::erase_if(resampled_, [](const Resampled& r) { return r.owner.expired(); });
  auto it = std::find_if(resampled_.begin(), resampled_.end(), [&](const Resampled& r) {
    return r.image == image.get() && r.width == dw && r.height == dh;
  });
  if (it == resampled_.end()) {
    // The first draw at this size resamples as it draws; the oldest entry makes room.
    if (resampled_.size() >= kResampledKept) {
      resampled_.erase(std::min_element(resampled_.begin(), resampled_.end(), [](const auto& a, const auto& b) {
        return a.last_use < b.last_use;
      }));
    }
    resampled_.push_back(Resampled{image, image.get(), dw, dh, nullptr, ++resample_clock_});
    return false;
  }
  it->last_use = ++resample_clock_;

  const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
  if (!it->copy) {
    // The copy is the picture drawn alone into its own rectangle with the transform and filter of a
    // direct draw, so each of its pixels is the sample a direct draw blends at the same place.
    auto copy = std::make_shared<std::vector<std::uint8_t>>(std::size_t(dw) * std::size_t(dh) * 4);
    Surface from(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(premultiplied.data()), format,
                                                     int(width), int(height), int(width * 4)));
    Surface to(cairo_image_surface_create_for_data(copy->data(), format, dw, dh, dw * 4));
    if (cairo_surface_status(from.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(to.get()) != CAIRO_STATUS_SUCCESS)
      return false;
    ContextPtr cr(cairo_create(to.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_scale(cr.get(), double(dw) / double(width), double(dh) / double(height));
    cairo_set_source_surface(cr.get(), from.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr.get(), 0, 0, width, height);
    cairo_fill(cr.get());
    cr.reset();
    cairo_surface_flush(to.get());
    it->copy = std::move(copy);
  }

  Surface copy(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(it->copy->data()), format, dw, dh,
                                                   dw * 4));
  if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return false;
  ContextPtr cr = begin_draw();
  if (!cr) return true;
  cairo_set_source_surface(cr.get(), copy.get(), dx, dy);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr.get(), dx, dy, dw, dh);
  cairo_fill(cr.get());
  end_draw(std::move(cr));
  return true;
}

void SoftwareCanvas::blit(const SoftwareCanvas& source, std::int32_t x, std::int32_t y,
                          float /*fade_height*/) {
  if (&source == this || !source.surface_) return;
  ContextPtr cr = begin_draw();
  if (!cr) return;
  cairo_set_source_surface(cr.get(), source.surface_.get(), x, y);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
  cairo_paint(cr.get());
  end_draw(std::move(cr));
}

}  // namespace ovk::render
