/*
 * Decodes a whole PNG into 8-bit RGBA with libspng for pixel lookups and tolerance checks; a
 * failed read or decode gives nullopt, not a partial image.
 */
#include "png_probe.hpp"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "process.hpp"

namespace bench {

// Pixels lie row by row, four bytes each: with width 10, (3, 2) starts at byte (2 * 10 + 3) * 4 =
// 92. The caller keeps x and y inside the image.
Rgba Png::at(std::uint32_t x, std::uint32_t y) const {
  const std::size_t i = (std::size_t{y} * width + x) * 4;
  return Rgba{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<Png> read_png(const std::string& path) {
  std::string bytes = read_file(path);
  if (bytes.empty()) return std::nullopt;
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  // The context reads from `bytes` without copying, so the string has to outlive the decoding.
  spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  std::size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
  Png p;
  p.width = ihdr.width;
  p.height = ihdr.height;
  p.rgba.resize(size);
  if (spng_decode_image(ctx.get(), p.rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) return std::nullopt;
  return p;
}

bool near(Rgba got, Rgba want, int tol) {
  return std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
         std::abs(got.b - want.b) <= tol && std::abs(got.a - want.a) <= tol;
}

}  // namespace bench
