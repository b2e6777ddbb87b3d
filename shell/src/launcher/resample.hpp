#pragma once
// Resizing of decoded icons with a Lanczos3 filter (three lobes), on straight-alpha RGBA8 pixels.
#include <cstdint>

#include "ovk/image.hpp"

namespace halvoris::launcher::icon_cache {

struct FitSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool operator==(const FitSize&) const = default;
};

// The largest size with the image's aspect ratio inside bound × bound: each side rounded to the nearest
// pixel and at least 1. An empty image fits as bound × bound.
[[nodiscard]] FitSize fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t bound);

// The image resampled to width × height (both at least 1). Colours are filtered premultiplied by their
// alpha, so transparent pixels do not bleed their (invisible) colour into the edges.
[[nodiscard]] ovk::Image resize_lanczos3(const ovk::Image& src, std::uint32_t width, std::uint32_t height);

}  // namespace halvoris::launcher::icon_cache
