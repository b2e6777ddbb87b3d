#include "ovk/wallpaper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ovk/image_decode.hpp"
#include "platform/pixel_memory.hpp"

namespace ovk::wallpaper {

namespace {

// round(a / b × c) in 32-bit floats, saturated into the unsigned range, limited to `limit` and at least 1.
std::uint32_t scaled_side(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t limit) {
  const float f = std::round(static_cast<float>(a) / static_cast<float>(b) * static_cast<float>(c));
  const std::uint32_t n = f >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max()
                          : f > 0            ? static_cast<std::uint32_t>(f)
                                             : 0;
  return std::max<std::uint32_t>(std::min(n, limit), 1);
}

// The part of the image whose width over its height is the viewport's aspect, so that drawing it over
// the viewport keeps its shapes round: the leftmost columns of an image wider than that, the topmost rows
// of one taller than that (a desktop output wider than the picture), else the whole image.
ImageRef crop_to_aspect(const ImageRef& pixels, std::uint32_t vw, std::uint32_t vh) {
  const Image& src = *pixels;
  if (src.width == 0 || src.height == 0) return pixels;
  const std::uint32_t cw = scaled_side(vw, vh, src.height, src.width);
  const std::uint32_t ch = cw < src.width ? src.height : scaled_side(vh, vw, src.width, src.height);
  if (cw == src.width && ch == src.height) return pixels;
  auto crop = std::make_shared<Image>();
  crop->width = cw;
  crop->height = ch;
  crop->rgba = platform::make_pixels(static_cast<std::size_t>(cw) * ch * 4);
  for (std::uint32_t y = 0; y < ch; ++y) {
    const std::uint8_t* from = src.rgba.data() + static_cast<std::size_t>(y) * src.width * 4;
    std::copy(from, from + static_cast<std::size_t>(cw) * 4, crop->rgba.data() + static_cast<std::size_t>(y) * cw * 4);
  }
  return crop;
}

}  // namespace

Wallpaper Wallpaper::load(const std::optional<std::filesystem::path>& path,
                          std::array<std::uint8_t, 3> fallback) {
  if (path) {
    auto decoded = image_decode::decode_file(*path);
    if (decoded) return Wallpaper(std::make_shared<const Image>(std::move(*decoded)));
    std::fprintf(stderr, "ovk: failed to load wallpaper %s: %s \xE2\x80\x94 falling back to solid colour\n",
                 path->c_str(), decoded.error().message.c_str());
  }
  return Wallpaper(std::make_shared<const Image>(Image{1, 1, {fallback[0], fallback[1], fallback[2], 255}}));
}

ImageRef Wallpaper::for_viewport(std::uint32_t vw, std::uint32_t vh) const {
  // A viewport without a height has no aspect to keep.
  if (vw == 0 || vh == 0) return pixels_;
  std::lock_guard lock(crop_->lock);
  // Portrait and landscape keep one crop each, so a phone turned or a desktop with a portrait output
  // beside it does not copy the image again on every paint.
  CropCache::Entry& entry = vw < vh ? crop_->portrait : crop_->landscape;
  if (entry.image && entry.viewport_w == vw && entry.viewport_h == vh) return entry.image;
  entry.viewport_w = vw;
  entry.viewport_h = vh;
  entry.image = crop_to_aspect(pixels_, vw, vh);
  return entry.image;
}

}  // namespace ovk::wallpaper
