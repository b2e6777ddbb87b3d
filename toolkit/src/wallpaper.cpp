#include "ovk/wallpaper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ovk/image_decode.hpp"
#include "platform/pixel_memory.hpp"

namespace ovk::wallpaper {

namespace {

// The leftmost columns of the image whose width over its height is the viewport's aspect (the whole
// image when it is not wider than that), so that drawing it over the viewport keeps its shapes round.
ImageRef crop_to_aspect(const ImageRef& pixels, std::uint32_t vw, std::uint32_t vh) {
  const Image& src = *pixels;
  if (src.width == 0 || src.height == 0) return pixels;
  const float cw_f = std::round(static_cast<float>(vw) / static_cast<float>(vh) * static_cast<float>(src.height));
  std::uint32_t cw = cw_f >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max()
                     : cw_f > 0            ? static_cast<std::uint32_t>(cw_f)
                                           : 0;
  cw = std::max<std::uint32_t>(std::min(cw, src.width), 1);
  if (cw == src.width) return pixels;
  auto crop = std::make_shared<Image>();
  crop->width = cw;
  crop->height = src.height;
  crop->rgba = platform::make_pixels(static_cast<std::size_t>(cw) * src.height * 4);
  for (std::uint32_t y = 0; y < src.height; ++y) {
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
