#pragma once
// One home page as its own layer for the page subsurfaces of a pan: the wallpaper as it shows with that
// page current, and the page's grid.
#include <cstddef>

#include "ovk/element.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::overlays {

[[nodiscard]] ovk::Element page_layer_view(state::Halvoris& s, std::size_t page);

}  // namespace halvoris::overlays
