#pragma once
// Raster image decoding to straight RGBA8: PNG, JPEG and WebP, chosen by file extension or given.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "ovk/image.hpp"

namespace ovk::image_decode {

enum class Format { Png, Jpeg, Webp };

struct ImageError {
  std::string message;
};
inline const std::string& to_string(const ImageError& e) {
  return e.message;
}

// Images whose decoded pixels would take more than this are refused before anything is allocated.
inline constexpr std::uint64_t kMaxPixelBytes = 256ull * 1024 * 1024;

// True when width × height RGBA8 pixels fit the limit (and neither side is 0).
bool dimensions_allowed(std::uint64_t width, std::uint64_t height);

// "png"; "jpg" or "jpeg"; "webp"; in any case.
std::optional<Format> format_for_extension(const std::filesystem::path& path);

std::expected<Image, ImageError> decode(std::span<const std::uint8_t> bytes, Format format);
std::expected<Image, ImageError> decode_file(const std::filesystem::path& path);

}  // namespace ovk::image_decode
