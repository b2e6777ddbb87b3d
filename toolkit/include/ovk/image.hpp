#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace ovk {

// Straight-alpha RGBA8 pixels, row after row without padding.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Images are shared between caches and view trees and never change once made.
using ImageRef = std::shared_ptr<const Image>;

}  // namespace ovk
