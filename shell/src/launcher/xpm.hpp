#pragma once
// The shell's own reader of XPM icons: the C-array text format with a colour table keyed by one or more
// characters per pixel.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ovk/image.hpp"

namespace halvoris::launcher::icon_cache {

// R, G, B, A.
using XpmColor = std::array<std::uint8_t, 4>;

// "None", "#rgb", "#rrggbb", "#rrrrggggbbbb" or one of a few colour names (spaces and case ignored).
[[nodiscard]] std::optional<XpmColor> parse_xpm_color(std::string_view text);

// The image at the file's own size, or none when the text is not valid UTF-8 or its header, colour table
// or rows do not agree with each other or with the size limits.
[[nodiscard]] std::optional<ovk::Image> decode_xpm(std::string_view text);

}  // namespace halvoris::launcher::icon_cache
