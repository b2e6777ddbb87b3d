#pragma once
// Seat capabilities: one keyboard, pointer and touch object for the whole program, created when a seat
// announces the capability and dropped when it loses it.
#include <wayland-client.h>

#include <cstdint>

#include "input/context.hpp"
#include "platform/wl.hpp"

namespace ovk::input::seat {

// One bound wl_seat with the capabilities it last announced.
struct Seat {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
  platform::WlProxy<wl_seat> seat;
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
