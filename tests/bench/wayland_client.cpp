/*
 * Wraps libwayland's client calls so that waiting for the compositor ends at a time point given by
 * the caller. `roundtrip` queues a sync request and lets `dispatch_until` flush, poll, read and
 * dispatch until its callback has fired. `SeatConnection::open` builds on these: it finds the
 * socket, connects, and binds the seat and one manager from the registry during a single round
 * trip. Failures come back as text, with the system error where there is one.
 */
#include "wayland_client.hpp"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

namespace bench::wayland {
namespace {

// Time left as a `poll` timeout. It stops at 0 because a negative timeout would make `poll` wait
// without limit.
int remaining_ms(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string os_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::expected<std::string, std::string> socket_of(const Env& client_env) {
  const auto dir = client_env.find("XDG_RUNTIME_DIR");
  const auto display = client_env.find("WAYLAND_DISPLAY");
  if (dir == client_env.end() || display == client_env.end())
    return std::unexpected("no XDG_RUNTIME_DIR or WAYLAND_DISPLAY in the client environment");
  return dir->second + "/" + display->second;
}

// Tries at least once, even when `end` has passed, then every 20 ms. The caller owns the returned
// display and must disconnect it.
std::expected<wl_display*, std::string> connect(const std::string& socket, Clock::time_point end) {
  for (;;) {
    if (wl_display* d = wl_display_connect(socket.c_str())) return d;
    if (Clock::now() >= end) return std::unexpected(os_error("cannot connect to " + socket));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Result flush(wl_display* d, Clock::time_point end) {
  for (;;) {
    if (wl_display_flush(d) >= 0) return {};
    if (errno != EAGAIN) return std::unexpected(os_error("wayland flush"));
    // EAGAIN means the socket is full and requests remain queued, so wait until it can be written
    // and flush again. An interrupted `poll` also loops, with the timeout worked out anew.
    pollfd p{wl_display_get_fd(d), POLLOUT, 0};
    const int r = ::poll(&p, 1, remaining_ms(end));
    if (r == 0) return std::unexpected("wayland flush: the compositor took nothing before the deadline");
    if (r < 0 && errno != EINTR) return std::unexpected(os_error("poll"));
  }
}

Result dispatch_until(wl_display* d, const std::function<bool()>& done, Clock::time_point end) {
  while (!done()) {
    // Nonzero means events are already queued. They must be dispatched first, and `done` asked
    // again, since one of them may be the awaited one and `poll` would not see it.
    if (wl_display_prepare_read(d) != 0) {
      if (wl_display_dispatch_pending(d) < 0) return std::unexpected(os_error("wayland dispatch"));
      continue;
    }
    // Requests still in the buffer must go out before waiting, or the compositor would have
    // nothing to answer.
    if (auto f = flush(d, end); !f) {
      // A successful prepare must be followed by a read or a cancel, so each exit before the read
      // cancels it.
      wl_display_cancel_read(d);
      return f;
    }
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    const int r = ::poll(&p, 1, remaining_ms(end));
    if (r <= 0) {
      wl_display_cancel_read(d);
      if (r < 0 && errno == EINTR) continue;
      return std::unexpected(r == 0 ? std::string("no answer from the compositor before the deadline")
                                    : os_error("poll"));
    }
    // Reading ends the prepared state even on failure, so no cancel is needed. It only queues the
    // events; the next call runs their listeners.
    if (wl_display_read_events(d) != 0) return std::unexpected(os_error("wayland read"));
    if (wl_display_dispatch_pending(d) < 0) return std::unexpected(os_error("wayland dispatch"));
  }
  return {};
}

Result roundtrip(wl_display* d, Clock::time_point end) {
  bool done = false;
  // Static because libwayland keeps the pointer to the listener rather than a copy. It destroys
  // the callback itself, which fires only once.
  static const wl_callback_listener listener{.done = [](void* data, wl_callback* cb, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(cb);
  }};
  wl_callback* cb = wl_display_sync(d);
  if (!cb) return std::unexpected(os_error("wl_display_sync"));
  wl_callback_add_listener(cb, &listener, &done);
  Result r = dispatch_until(
      d, [&] { return done; }, end);
  // Until `done` the callback is ours to destroy on the way out; its listener then no longer runs.
  if (!r && !done) wl_callback_destroy(cb);
  return r;
}

namespace {

// Carries both the connection to fill and the interface to look for through the listener's single
// data pointer.
struct Wanted {
  SeatConnection* connection;
  const wl_interface* manager;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto& w = *static_cast<Wanted*>(data);
  SeatConnection& c = *w.connection;
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c.seat) {
    // Version 1 is valid whatever version the compositor announces. The null checks keep the first
    // global of each kind.
    c.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, w.manager->name) == 0 && !c.manager) {
    c.manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, w.manager, 1));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{.global = on_global, .global_remove = on_global_remove};

}  // namespace

// The null checks let this run after an `open` that failed halfway. The seat goes first, as it
// belongs to the connection.
SeatConnection::~SeatConnection() {
  if (seat) wl_seat_destroy(seat);
  if (display) {
    wl_display_flush(display);
    wl_display_disconnect(display);
  }
}

// `end` covers connecting and the round trip together. After a failure the members already set
// stay set: the destructor closes the connection, but a bound `manager` is still the owner's to
// destroy.
Result SeatConnection::open(const Env& client_env, const wl_interface& manager_interface, const std::string& what,
                            Clock::time_point end) {
  const auto socket = socket_of(client_env);
  if (!socket) return std::unexpected(what + ": " + socket.error());
  auto connected = connect(*socket, end);
  if (!connected) return std::unexpected(what + ": " + connected.error());
  display = *connected;
  Wanted wanted{this, &manager_interface};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &wanted);
  auto r = roundtrip(display, end);
  // Destroyed before the result is looked at, so that on every path the registry is gone before
  // `wanted`, which its listener points to.
  wl_registry_destroy(registry);
  if (!r) return std::unexpected(what + ": " + r.error());
  if (!seat) return std::unexpected(what + ": the compositor offers no wl_seat");
  if (!manager) return std::unexpected(what + ": the compositor offers no " + manager_interface.name);
  return {};
}

}  // namespace bench::wayland
