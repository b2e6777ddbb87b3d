#pragma once
// The pointer's cursor shape over a surface: resize shapes on window edges, grabbing while a slider is
// dragged, no-drop during the application's drag, else the hovered widget's shape. Sent only on change,
// through the compositor's cursor shapes where offered, else as an image of the user's cursor theme.
#include <optional>

#include "input/fwd.hpp"
#include "ovk/element/types.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::cursor {

// The shape the pointer should show over `key` now.
[[nodiscard]] CursorShape cursor_shape_for(Context& data, SurfaceKey key);
// The shape over `s` (the main surface when `main`) for the pointer where it is, with no drag under way
// that refuses the drop.
[[nodiscard]] CursorShape shape_over(const event_loop::SurfaceState& s, bool main,
                                     const pointer::PointerState& pointer);
void update_cursor_shape(Context& data, SurfaceKey key);

}  // namespace ovk::input::cursor
