#pragma once
// The wl_pointer listener: events gather until their frame, then run in order on the surface under the
// pointer.
#include <wayland-client.h>

#include <vector>

#include "input/state.hpp"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::input::pointer::frame {

void attach(event_loop::AppData& data, wl_pointer* pointer);
// Handles the events of one pointer frame in order.
void pointer_frame(event_loop::AppData& data, const std::vector<PointerEvent>& events);

}  // namespace ovk::input::pointer::frame
