#pragma once
// Auto-repeat of held buttons: the press message again after the keyboard repeat delay, then every 120 ms.
#include "draw/records.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::input::repeat {

void start_button_repeat(event_loop::AppData& data, SurfaceKey key, draw::NodeIndex node);
void cancel_button_repeat(event_loop::AppData& data);

}  // namespace ovk::input::repeat
