#pragma once
// Where seat handling hands a keyboard over to keyboard handling: a seat gained or lost its keyboard.
#include <wayland-client.h>

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::input::keyboard {

void keyboard_added(event_loop::AppData& data, wl_seat* seat);
void keyboard_removed(event_loop::AppData& data, wl_seat* seat);

}  // namespace ovk::input::keyboard
