// Feeds arbitrary bytes to each image decoder (PNG, JPEG, WebP). A decoded image must hold exactly
// width × height RGBA pixels within the size limit; a refusal must say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ovk/image_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ovk::image_decode::Format;
  const std::span<const std::uint8_t> bytes(data, size);
  for (Format f : {Format::Png, Format::Jpeg, Format::Webp}) {
    auto img = ovk::image_decode::decode(bytes, f);
    if (!img) {
      if (img.error().message.empty()) std::abort();
      continue;
    }
    if (!ovk::image_decode::dimensions_allowed(img->width, img->height)) std::abort();
    if (img->rgba.size() != std::size_t{img->width} * img->height * 4) std::abort();
  }
  return 0;
}
