#pragma once
// A decoded background image with a solid-colour fallback and cached crops of the viewports' aspect.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ovk/image.hpp"

namespace ovk::wallpaper {

class Wallpaper {
 public:
  // Never fails: a missing or undecodable file gives 1 × 1 pixel of `fallback` (and a line on stderr).
  static Wallpaper load(const std::optional<std::filesystem::path>& path,
                        std::array<std::uint8_t, 3> fallback);

  // A wallpaper of pixels decoded elsewhere (for example a rasterised SVG).
  static Wallpaper from_image(ImageRef pixels) { return Wallpaper(std::move(pixels)); }

  // The part of the image that matches the viewport's aspect ratio, so that a view which stretches it
  // over the viewport keeps its shapes: its leftmost columns when the image is wider, its topmost rows
  // when it is taller. The crops of the last few shapes asked for are remembered, so that outputs of
  // different shapes painted in turn each find theirs; a viewport of the image's own aspect gets the image.
  [[nodiscard]] ImageRef for_viewport(std::uint32_t width, std::uint32_t height) const;

  [[nodiscard]] const ImageRef& pixels() const { return pixels_; }
  [[nodiscard]] std::uint32_t width() const { return pixels_->width; }
  [[nodiscard]] std::uint32_t height() const { return pixels_->height; }

 private:
  struct CropCache {
    struct Entry {
      std::uint32_t width = 0;  // the crop's size: every viewport of its aspect shares it
      std::uint32_t height = 0;
      ImageRef image;
    };
    // A phone and the outputs beside it; a window being resized asks at a new shape every step, and
    // only the latest of those are kept.
    static constexpr std::size_t kMaxCrops = 4;
    std::mutex lock;
    std::vector<Entry> crops;  // the most recently asked first
  };

  explicit Wallpaper(ImageRef pixels) : pixels_(std::move(pixels)), crop_(std::make_unique<CropCache>()) {}

  ImageRef pixels_;
  std::unique_ptr<CropCache> crop_;
};

}  // namespace ovk::wallpaper
