#pragma once
// Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V in the focused text field.
#include <cstdint>

#include "input/fwd.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::keyboard {

// True for a, c, v and x in either case: the keys that are shortcuts with Ctrl held.
[[nodiscard]] bool is_shortcut_key(std::uint32_t keysym);
// Select all, copy, paste or cut; nothing unless the focused widget is a text field.
void run_shortcut(Context& data, SurfaceKey key, std::uint32_t keysym);

}  // namespace ovk::input::keyboard
