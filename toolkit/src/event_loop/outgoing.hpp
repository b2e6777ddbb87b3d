#pragma once
// The requests the loop makes, on their way to the compositor. libwayland holds them in a buffer of a
// few kilobytes; a request that does not fit makes it write to the socket, and when the socket is full
// too (the compositor reads slower than the loop writes) that request is lost and the display stays
// broken for good. So before it makes more requests the loop sends out everything it holds, waiting for a
// slow compositor to take it, and between two such points a turn makes only a few requests.
#include <wayland-client.h>

#include <chrono>
#include <expected>

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::event_loop::outgoing {

// How long the compositor may go on taking none of the loop's requests before the loop gives up on it.
inline constexpr std::chrono::seconds kStallLimit{10};

enum class Drained {
  Sent,     // nothing is left unsent
  Stopped,  // the stop descriptor became readable first
  Stalled,  // the limit passed with requests still unsent
};

// Sends every buffered request; while the socket is full, waits for it to take more, `limit` in all, and
// reads the compositor's events meanwhile (queued, not dispatched): a compositor that cannot write to its
// client while it waits for it to read drops the connection. A readable `stop_fd` (ignored when
// negative) ends the wait. An error is the errno of a failed send or read, or the display's own error
// once it is broken.
[[nodiscard]] std::expected<Drained, int> drain(wl_display* display, std::chrono::steady_clock::duration limit,
                                                int stop_fd);

// Called before the loop makes a run of requests. True when it may go on: everything was sent, or the
// loop is ending anyway (a stop signal, seen here too, behaves as in the loop's wait: the turn runs on).
// False when the connection ended the loop (the failure table has run: a lost compositor or a protocol
// error end it cleanly, anything else with a RunError) or the compositor stalled past the limit (a
// RunError too); the turn then makes no more requests.
bool make_room(AppData& data);

}  // namespace ovk::event_loop::outgoing
