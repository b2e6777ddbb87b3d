// Images and layer blits on the software canvas.
#include <cairo.h>
#include <fmt/core.h>

#include <cstdio>

#include "ovk/render/saturate.hpp"
#include "ovk/render/software_canvas.hpp"

namespace ovk::render {
namespace {

// Premultiplied copies of images being drawn; kept per thread so a draw does not allocate.
std::vector<std::uint8_t>& image_scratch() {
  thread_local std::vector<std::uint8_t> scratch;
  return scratch;
}

}  // namespace

void SoftwareCanvas::draw_image(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                Rect dest, float opacity) {
  const std::uint64_t expected = saturating_mul(saturating_mul(width, height), 4);
  if (width == 0 || height == 0 || rgba.size() != expected) {
    fmt::print(
        stderr,
        "[ovk] SoftwareCanvas::draw_image_data: refusing draw \u2014 {}\u00d7{} declared, {} bytes provided, "
        "expected {}\n",
        width, height, rgba.size(), expected);
    return;
  }
  const std::int32_t dx = round_saturate<std::int32_t>(dest.x), dy = round_saturate<std::int32_t>(dest.y);
  const std::int32_t dw = round_saturate<std::int32_t>(dest.width),
                     dh = round_saturate<std::int32_t>(dest.height);

  std::vector<std::uint8_t>& scratch = image_scratch();
  scratch.resize(rgba.size());
  const float k = opacity * opacity_;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const float t = (float(rgba[i + 3]) / 255.0f) * k;
    scratch[i] = clamp_to_byte(float(rgba[i]) * t);
    scratch[i + 1] = clamp_to_byte(float(rgba[i + 1]) * t);
    scratch[i + 2] = clamp_to_byte(float(rgba[i + 2]) * t);
    scratch[i + 3] = clamp_to_byte(255.0f * t);
  }
  // A zero-sized destination draws nothing (and would leave the rasteriser without an inverse).
  if (width > kMaxCanvasWidth || dw == 0 || dh == 0) return;

  using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
  Surface image(cairo_image_surface_create_for_data(scratch.data(), CAIRO_FORMAT_ARGB32, int(width),
                                                    int(height), int(width * 4)));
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
