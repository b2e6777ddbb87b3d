#pragma once
// Where seat handling hands a keyboard over to keyboard handling: a seat gained or lost its keyboard.
#include <wayland-client.h>

#include "input/fwd.hpp"

namespace ovk::input::keyboard {

void keyboard_added(Context& data, wl_seat* seat);
void keyboard_removed(Context& data, wl_seat* seat);

}  // namespace ovk::input::keyboard
