/*
 * Turns the capability bits a seat announces into the program's keyboard, pointer and touch
 * objects. The listener reaches `capabilities_changed`, which compares the new bits with the
 * stored ones and calls `new_capability` or `capability_lost` for each difference. Pointer and
 * touch are shared by all seats: the first seat to offer one supplies it, and `pointer_seat` and
 * `touch_seat` record which seat that was, so that another seat's loss leaves it alone. Removing a
 * seat takes the same path with no bits set.
 */
#include "input/seat.hpp"

#include <cstdio>

#include "input/context.hpp"
#include "input/keyboard/seat_keyboard.hpp"
#include "input/pointer/frame.hpp"
#include "input/touch.hpp"

namespace ovk::input::seat {
namespace {

// The enum's values do not follow the order of the protocol bits, so they are mapped by name and
// not by shifting.
std::uint32_t bit(Capability c) {
  switch (c) {
    case Capability::Keyboard:
      return WL_SEAT_CAPABILITY_KEYBOARD;
    case Capability::Pointer:
      return WL_SEAT_CAPABILITY_POINTER;
    case Capability::Touch:
      return WL_SEAT_CAPABILITY_TOUCH;
  }
  return 0;
}

void on_capabilities(void* d, wl_seat*, std::uint32_t caps) {
  Seat& seat = *static_cast<Seat*>(d);
  if (seat.context) capabilities_changed(*seat.context, seat, caps);
}
void on_name(void*, wl_seat*, const char*) {}
// libwayland keeps the pointer to this table, not a copy, so it must live as long as the seats do.
const wl_seat_listener kSeatListener{.capabilities = on_capabilities, .name = on_name};

}  // namespace

void attach(Context& data, Seat& seat) {
  seat.context = &data;
  wl_seat_add_listener(seat.seat.get(), &kSeatListener, &seat);
}

void capabilities_changed(Context& data, Seat& seat, std::uint32_t caps) {
  const std::uint32_t before = seat.capabilities;
  seat.capabilities = caps;
  // Going from 3 (pointer, keyboard) to 5 (pointer, touch) loses the keyboard, leaves the pointer
  // alone and adds touch.
  for (Capability c : {Capability::Keyboard, Capability::Pointer, Capability::Touch}) {
    const bool had = (before & bit(c)) != 0, has = (caps & bit(c)) != 0;
    if (has && !had) new_capability(data, seat.seat.get(), c);
    if (had && !has) capability_lost(data, seat.seat.get(), c);
  }
}

void new_capability(Context& data, wl_seat* seat, Capability capability) {
  Devices& in = data.devices;
  switch (capability) {
    case Capability::Keyboard:
      keyboard::keyboard_added(data, seat);
      return;
    case Capability::Pointer: {
      if (in.pointer) return;
      wl_pointer* p = wl_seat_get_pointer(seat);
      if (!p) return;
      in.pointer.reset(p);
      in.pointer_seat = seat;
      pointer::frame::attach(data, p);
      // Without the manager no shape device is made. Otherwise the new device replaces, and so
      // destroys, one kept from an earlier pointer.
      if (auto* manager = data.seat_globals().cursor_shape_manager) {
        in.cursor_shape_device.reset(wp_cursor_shape_manager_v1_get_pointer(manager, p));
      }
      return;
    }
    case Capability::Touch: {
      if (in.touch) return;
      if (touch::reset_touch_state(data)) {
        std::fputs("[ovk] touch capability re-added — cleared touch state stranded across the gap\n", stderr);
      }
      wl_touch* t = wl_seat_get_touch(seat);
      if (!t) return;
      in.touch.reset(t);
      in.touch_seat = seat;
      touch::attach(data, t);
      return;
    }
  }
}

void seat_removed(Context& data, Seat& seat) {
  // The devices of a seat that is gone would never send another event, and requests naming them would
  // name a dead seat: they go as if the seat had lost every capability.
  capabilities_changed(data, seat, 0);
  // Ownership is decided by comparing seat addresses, so no stale one may remain: a later seat
  // could be allocated at the same address.
  if (data.devices.pointer_seat == seat.seat.get()) data.devices.pointer_seat = nullptr;
  if (data.devices.touch_seat == seat.seat.get()) data.devices.touch_seat = nullptr;
}

void capability_lost(Context& data, wl_seat* seat, Capability capability) {
  Devices& in = data.devices;
  switch (capability) {
    case Capability::Keyboard:
      keyboard::keyboard_removed(data, seat);
      return;
    case Capability::Pointer:
      // Another seat's pointer stays; the shape device stays until a new pointer replaces it.
      if (in.pointer_seat != seat && in.pointer) return;
      in.pointer.reset();
      in.pointer_seat = nullptr;
      pointer::frame::pointer_lost(data);
      return;
    case Capability::Touch:
      if (in.touch_seat != seat && in.touch) return;
      in.touch.reset();
      in.touch_seat = nullptr;
      // `reset_touch_state` does not empty the queue. Finger ids left there would keep a later
      // last lift from completing its frame at once.
      touch::drop_frame(data.touch);
      if (touch::reset_touch_state(data)) {
        std::fputs("[ovk] touch capability removed mid-gesture — reset stale touch state\n", stderr);
      }
      return;
  }
}

}  // namespace ovk::input::seat
