#pragma once
// Seat capabilities: one keyboard, pointer and touch object for the whole program, created when a seat
// announces the capability and dropped when it loses it.
#include <wayland-client.h>

#include <cstdint>

namespace ovk::event_loop {
struct AppData;
struct Seat;
}  // namespace ovk::event_loop

namespace ovk::input::seat {

enum class Capability : std::uint8_t { Keyboard = 0, Pointer = 1, Touch = 2 };

// The seat announced `caps` (wl_seat bits: pointer 1, keyboard 2, touch 4); only changes act.
void capabilities_changed(event_loop::AppData& data, event_loop::Seat& seat, std::uint32_t caps);
void new_capability(event_loop::AppData& data, wl_seat* seat, Capability capability);
// The seat's global was removed: its devices are dropped with their presses, holds and repeats.
void seat_removed(event_loop::AppData& data, event_loop::Seat& seat);
// The seat lost a capability.
void capability_lost(event_loop::AppData& data, wl_seat* seat, Capability capability);

}  // namespace ovk::input::seat
