#pragma once
// What the bench's own Wayland clients (the virtual pointer, the input method) share: a connection to the
// compositor named by a client environment, and flushing, dispatching and round trips that each end at a
// deadline instead of blocking.
#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "process.hpp"

struct wl_display;
struct wl_interface;
struct wl_proxy;
struct wl_seat;

namespace bench::wayland {

using Clock = std::chrono::steady_clock;
using Result = std::expected<void, std::string>;

// The full path of the compositor's socket in a client environment as `Sway::client_env` gives it.
std::expected<std::string, std::string> socket_of(const Env& client_env);
// Connects to the socket, trying until `end` (the compositor may still be making it).
std::expected<wl_display*, std::string> connect(const std::string& socket, Clock::time_point end);

// Writes out every queued request; a full socket is waited on.
Result flush(wl_display* d, Clock::time_point end);
// Reads and dispatches events until `done` holds (it is asked before each wait).
Result dispatch_until(wl_display* d, const std::function<bool()>& done, Clock::time_point end);
// A sync callback, and events dispatched until it fires: the compositor has handled every request
// before it.
Result roundtrip(wl_display* d, Clock::time_point end);

// A connection of the bench's own with the compositor's first seat bound and the first global of one more
// interface, both at version 1: what a device or an input method made on that seat starts from. Its end
// sends whatever is still queued (the destroy requests of what was made on it, so the compositor drops
// those at once) and disconnects.
struct SeatConnection {
  wl_display* display = nullptr;
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;  // the owner's to destroy before this ends

  SeatConnection() = default;
  SeatConnection(const SeatConnection&) = delete;
  SeatConnection& operator=(const SeatConnection&) = delete;
  ~SeatConnection();

  // Connects to the compositor named by a client environment and binds both; `what` names the caller
  // in the errors.
  Result open(const Env& client_env, const wl_interface& manager_interface, const std::string& what,
              Clock::time_point end);
};

}  // namespace bench::wayland
