#pragma once
// The launcher's screen for a viewport: the search row, the results or the sections, the action strip in
// landscape, over the wallpaper. The settled launcher overlay and the sliding drawer show the same tree.
#include <cstdint>

#include "ovk/element.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::overlays {

// `width` x `height` is the launcher's viewport (the wallpaper is cut for it); portrait or landscape is
// decided by the main surface's size.
[[nodiscard]] ovk::Element launcher_screen(state::Halvoris& s, std::uint32_t width, std::uint32_t height);

// The launcher overlay's height: the screen below the status strip, max(H' - 28·S, 1) with H' = 720
// before the first size is known.
[[nodiscard]] std::uint32_t launcher_height(const state::Halvoris& s);

}  // namespace halvoris::overlays
