#pragma once
// Seat capabilities: one keyboard, pointer and touch object for the whole program, created when a seat
// announces the capability and dropped when it loses it.
#include <wayland-client.h>

#include <cstdint>
#include <memory>

#include "cursor-shape-v1-client-protocol.h"
#include "input/fwd.hpp"
#include "platform/wl.hpp"

namespace ovk::input::seat {

struct CursorShapeDeviceDeleter {
  void operator()(wp_cursor_shape_device_v1* d) const { wp_cursor_shape_device_v1_destroy(d); }
};

// The pointer and touch devices: one of each kind for the whole program, with the seat that announced
// it, and the cursor-shape device made for the pointer. The keyboard's is in keyboard/state.hpp.
struct Devices {
  platform::PointerPtr pointer;
  wl_seat* pointer_seat = nullptr;
  platform::TouchPtr touch;
  wl_seat* touch_seat = nullptr;
  std::unique_ptr<wp_cursor_shape_device_v1, CursorShapeDeviceDeleter> cursor_shape_device;
};

// One bound wl_seat with the capabilities it last announced.
struct Seat {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
  platform::SeatPtr seat;
  std::uint32_t capabilities = 0;
  // The input state its devices feed; set by `attach`. The seat's listener reaches everything through it.
  Context* context = nullptr;
};

// Listens to the seat's capabilities; `seat` must stay where it is while it is bound.
void attach(Context& data, Seat& seat);

enum class Capability : std::uint8_t { Keyboard = 0, Pointer = 1, Touch = 2 };

// The seat announced `caps` (wl_seat bits: pointer 1, keyboard 2, touch 4); only changes act.
void capabilities_changed(Context& data, Seat& seat, std::uint32_t caps);
void new_capability(Context& data, wl_seat* seat, Capability capability);
// The seat's global was removed: its devices are dropped with their presses, holds and repeats.
void seat_removed(Context& data, Seat& seat);
// The seat lost a capability.
void capability_lost(Context& data, wl_seat* seat, Capability capability);

}  // namespace ovk::input::seat
