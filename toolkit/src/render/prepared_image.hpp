#pragma once
// What the software rasteriser reads for an image drawn at full opacity. Images never change once made,
// so the premultiplied form is computed once per image and shared by every canvas and frame; an image
// whose pixels are all opaque is already premultiplied and is read in place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ovk/image.hpp"

namespace ovk::render {

struct PreparedImage {
  // Premultiplied RGBA bytes, width × height × 4 (the image's own bytes when it is opaque).
  std::span<const std::uint8_t> pixels;
  // Every alpha byte is 255: the rasteriser may treat the source as having no alpha.
  bool opaque = false;
  // Keeps the bytes alive while they are drawn, even if the cache drops them meanwhile.
  std::shared_ptr<const void> keep;
};

// Premultiplied copies kept above this many bytes are dropped, least recently drawn first. Opaque
// images cost nothing here.
inline constexpr std::size_t kPreparedImageBudget = 64ull * 1024 * 1024;

// The prepared form of `image`, computed on first use. The cache holds the image weakly: an entry
// whose image is gone is stale and never handed out, so a new image at a reused address is prepared
// afresh. Safe to call from any thread. `image` must be non-null with width × height × 4 bytes.
[[nodiscard]] PreparedImage prepare_image(const ImageRef& image);

// Straight RGBA to premultiplied for `count` pixels with the factor k (image opacity × canvas
// opacity): t = alpha / 255 × k, colour × t and 255 × t, each clamped and truncated to a byte.
void premultiply(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, float k);

// True when every pixel's alpha byte is 255.
[[nodiscard]] bool all_opaque(std::span<const std::uint8_t> rgba);

// Drops every premultiplied copy; draws under way keep theirs until they end. For when nothing has been
// drawn for a while: the copies double the memory of every translucent picture on screen (each icon of
// the home grid and the launcher), and making them again at the next paint costs a fifth of a
// millisecond for a screen of icons.
void release_prepared_images();

// Bytes of premultiplied copies the cache holds now (tests and benchmarks).
[[nodiscard]] std::size_t prepared_image_bytes();

}  // namespace ovk::render
