#pragma once
// The first frame of a GIF, composed on its logical screen, as straight-alpha RGBA8.
#include <cstdint>
#include <optional>
#include <span>

#include "ovk/image.hpp"

namespace halvoris::launcher::icon_cache {

// None when the data is not a GIF, has no image, or its sizes exceed the icon limits (checked before any
// pixel buffer is allocated).
[[nodiscard]] std::optional<ovk::Image> decode_gif_first_frame(std::span<const std::uint8_t> bytes);

}  // namespace halvoris::launcher::icon_cache
