#include "input/keyboard/seat_keyboard.hpp"

namespace ovk::input::keyboard {

// Seam: keyboard handling (keymap, keys, repeat) fills these in.
void keyboard_added(event_loop::AppData&, wl_seat*) {}
void keyboard_removed(event_loop::AppData&, wl_seat*) {}

}  // namespace ovk::input::keyboard
