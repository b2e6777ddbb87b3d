#pragma once
// A decoded background image with a solid-colour fallback and a cached crop for portrait viewports.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "ovk/image.hpp"

namespace ovk::wallpaper {

class Wallpaper {
 public:
  // Never fails: a missing or undecodable file gives 1 × 1 pixel of `fallback` (and a line on stderr).
  static Wallpaper load(const std::optional<std::filesystem::path>& path,
                        std::array<std::uint8_t, 3> fallback);

  // A wallpaper of pixels decoded elsewhere (for example a rasterised SVG).
  static Wallpaper from_image(ImageRef pixels) { return Wallpaper(std::move(pixels)); }

  // The whole image for landscape and square viewports; for portrait ones the leftmost columns that
  // match the viewport's aspect ratio, remembered for the last portrait size asked for.
  [[nodiscard]] ImageRef for_viewport(std::uint32_t width, std::uint32_t height) const;

  [[nodiscard]] const ImageRef& pixels() const { return pixels_; }
  [[nodiscard]] std::uint32_t width() const { return pixels_->width; }
  [[nodiscard]] std::uint32_t height() const { return pixels_->height; }

 private:
  struct CropCache {
    std::mutex lock;
    std::uint32_t viewport_w = 0;
    std::uint32_t viewport_h = 0;
    ImageRef image;  // null while empty
  };

  explicit Wallpaper(ImageRef pixels) : pixels_(std::move(pixels)), crop_(std::make_unique<CropCache>()) {}

  ImageRef pixels_;
  std::unique_ptr<CropCache> crop_;
};

}  // namespace ovk::wallpaper
