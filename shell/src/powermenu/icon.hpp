#pragma once
// The power menu's row icons: built-in monochrome drawings rendered once, white, at 72 px.
#include <string_view>

#include "ovk/image.hpp"

namespace halvoris::powermenu {

// The drawing rasterised so that its longer side is 72 px and recoloured opaque white; null when it
// does not render.
[[nodiscard]] ovk::ImageRef render_icon(std::string_view svg);

}  // namespace halvoris::powermenu
