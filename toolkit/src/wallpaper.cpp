#include "ovk/wallpaper.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "ovk/image_decode.hpp"
#include "platform/pixel_memory.hpp"

namespace ovk::wallpaper {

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
  if (vw == 0 || vw >= vh) return pixels_;
  std::lock_guard lock(crop_->lock);
  if (crop_->image && crop_->viewport_w == vw && crop_->viewport_h == vh) return crop_->image;
  const Image& src = *pixels_;
  ImageRef result = pixels_;
  if (src.width != 0 && src.height != 0) {
    float cw_f = std::round(static_cast<float>(vw) / static_cast<float>(vh) * static_cast<float>(src.height));
    std::uint32_t cw = cw_f >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max()
                       : cw_f > 0            ? static_cast<std::uint32_t>(cw_f)
                                             : 0;
    cw = std::max<std::uint32_t>(std::min(cw, src.width), 1);
    if (cw != src.width) {
      auto crop = std::make_shared<Image>();
      crop->width = cw;
      crop->height = src.height;
      crop->rgba = platform::make_pixels(static_cast<std::size_t>(cw) * src.height * 4);
      for (std::uint32_t y = 0; y < src.height; ++y) {
        const std::uint8_t* from = src.rgba.data() + static_cast<std::size_t>(y) * src.width * 4;
        std::copy(from, from + static_cast<std::size_t>(cw) * 4,
                  crop->rgba.data() + static_cast<std::size_t>(y) * cw * 4);
      }
      result = std::move(crop);
    }
  }
  crop_->viewport_w = vw;
  crop_->viewport_h = vh;
  crop_->image = result;
  return result;
}

}  // namespace ovk::wallpaper
