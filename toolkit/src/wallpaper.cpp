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

struct Shape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Shape&) const = default;
};

// The size of the part of the image whose width over its height is the viewport's aspect, so that drawing
// it over the viewport keeps its shapes round: the leftmost columns of an image wider than that, the
// topmost rows of one taller than that (a desktop output wider than the picture), else the whole image.
Shape crop_shape(const Image& src, std::uint32_t vw, std::uint32_t vh) {
  if (src.width == 0 || src.height == 0) return {src.width, src.height};
  const std::uint32_t cw = scaled_side(vw, vh, src.height, src.width);
  const std::uint32_t ch = cw < src.width ? src.height : scaled_side(vh, vw, src.width, src.height);
  return {cw, ch};
}

ImageRef copy_top_left(const Image& src, Shape shape) {
  auto crop = std::make_shared<Image>();
  crop->width = shape.width;
  crop->height = shape.height;
  crop->rgba = platform::make_pixels(static_cast<std::size_t>(shape.width) * shape.height * 4);
  for (std::uint32_t y = 0; y < shape.height; ++y) {
    const std::uint8_t* from = src.rgba.data() + static_cast<std::size_t>(y) * src.width * 4;
    std::copy(from, from + static_cast<std::size_t>(shape.width) * 4,
              crop->rgba.data() + static_cast<std::size_t>(y) * shape.width * 4);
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
  const Shape shape = crop_shape(*pixels_, vw, vh);
  if (shape == Shape{pixels_->width, pixels_->height}) return pixels_;
  std::lock_guard lock(crop_->lock);
  // Viewports of one aspect share a crop, and each output beside the main one asks at its own size on
  // every paint: a crop stays for every shape asked lately, so that none of them copies the image again.
  std::vector<CropCache::Entry>& crops = crop_->crops;
  const auto hit = std::find_if(crops.begin(), crops.end(), [&](const CropCache::Entry& e) {
    return e.width == shape.width && e.height == shape.height;
  });
  if (hit != crops.end()) {
    std::rotate(crops.begin(), hit, hit + 1);
    return crops.front().image;
  }
  if (crops.size() == CropCache::kMaxCrops) crops.pop_back();
  crops.insert(crops.begin(), CropCache::Entry{shape.width, shape.height, copy_top_left(*pixels_, shape)});
  return crops.front().image;
}

}  // namespace ovk::wallpaper
