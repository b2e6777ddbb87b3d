#pragma once
// Pointer buttons: the left button drives the gesture recogniser (with window moves, resizes and the
// title-bar close button in window mode), the right button sends long presses and opens the text menu.
#include "input/fwd.hpp"
#include "input/pointer/state.hpp"

namespace ovk::input::pointer::press {

inline constexpr std::uint32_t kLeftButton = 0x110;
inline constexpr std::uint32_t kRightButton = 0x111;

// The xdg resize edge of a press in the border band of the main window, or none.
[[nodiscard]] std::optional<std::uint32_t> resize_edge(const event_loop::SurfaceState& main, Point p);

void button(Context& data, SurfaceKey key, const pointer_event::Button& e);

}  // namespace ovk::input::pointer::press
