#include "input/keyboard/seat_keyboard.hpp"

#include <cstdio>

#include "input/context.hpp"

namespace ovk::input::keyboard {

void keyboard_added(Context& data, wl_seat* seat) {
  // The first keyboard stays: a second seat or a repeated announcement does not replace it.
  if (data.keyboard) return;
  auto xkb = Xkb::create();
  if (!xkb) {
    std::fprintf(stderr, "[ovk] keyboard: %s — no keyboard\n", xkb.error().c_str());
    return;
  }
  xkb->set_compose(xkb->compose_for_locale(compose_locale()));
  WlKeyboardPtr k(wl_seat_get_keyboard(seat));
  if (!k) return;
  // Without repeat_info (before version 4) the compositor's settings are these.
  if (wl_keyboard_get_version(k.get()) < WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION) {
    data.repeat_rate = kLegacyRepeatRate;
    data.repeat_delay = kLegacyRepeatDelay;
  }
  attach_listener(data, k.get());
  data.keyboard = KeyboardDevice{std::move(k), std::move(*xkb), false, seat};
  data.keyboard_arrived(seat);
}

void keyboard_removed(Context& data, wl_seat* seat) {
  // Another seat losing its keyboard leaves ours alone.
  if (!data.keyboard || data.keyboard->seat != seat) return;
  // A key held on a keyboard that vanished never gets its release: its repeat ends with the keyboard.
  data.cancel_key_repeat();
  if (data.keyboard) data.keyboard->entered = false;
  data.keyboard.reset();
}

}  // namespace ovk::input::keyboard
