#include "event_loop/outgoing.hpp"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "event_loop/app_data.hpp"
#include "event_loop/connection_error.hpp"
#include "event_loop/sources.hpp"

namespace ovk::event_loop::outgoing {

using Clock = std::chrono::steady_clock;

std::expected<Drained, int> drain(wl_display* display, Clock::duration limit, int stop_fd) {
  const Clock::time_point deadline = Clock::now() + limit;
  const int fd = wl_display_get_fd(display);
  // Reading makes room at the far end; its events wait in their queues for the loop's next dispatch.
  // The preparation names a queue of its own that never holds an event, since the loop's own queue may.
  std::unique_ptr<wl_event_queue, decltype(&wl_event_queue_destroy)> reading(nullptr, wl_event_queue_destroy);
  for (;;) {
    // A broken display reports its error on every flush: waiting for the socket would not change it.
    if (const int broken = wl_display_get_error(display)) return std::unexpected(broken);
    if (wl_display_flush(display) >= 0) return Drained::Sent;
    if (errno != EAGAIN) return std::unexpected(errno);
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Drained::Stalled;
    pollfd fds[2] = {{fd, POLLOUT | POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int n = ::poll(fds, 2, platform::wait_millis(deadline - now));
    if (n < 0 && errno != EINTR) return std::unexpected(errno);
    if (n <= 0) continue;
    if (fds[1].revents & POLLIN) return Drained::Stopped;
    if (fds[0].revents & POLLIN) {
      if (!reading) reading.reset(wl_display_create_queue(display));
      if (!reading || wl_display_prepare_read_queue(display, reading.get()) != 0) return std::unexpected(errno);
      if (wl_display_read_events(display) < 0) return std::unexpected(errno);
    }
  }
}

bool make_room(AppData& data) {
  if (!data.display) return true;  // a loop state built by hand, without a connection
  if (data.failure) return false;
  // Requests made on the way out may be lost; the loop ends before it would notice.
  if (data.exit) return true;
  auto r = drain(data.display, data.stall_limit, data.signal_fd);
  if (!r) {
    connection_failed(data, r.error());
    return false;
  }
  switch (*r) {
    case Drained::Sent:
      return true;
    case Drained::Stopped:
      on_signal_pipe(data, data.signal_fd);
      return true;
    case Drained::Stalled:
      break;
  }
  char text[96];
  std::snprintf(text, sizeof text, "the compositor took none of the pending requests for %g s",
                std::chrono::duration<double>(data.stall_limit).count());
  loop_failed(data, text);
  return false;
}

}  // namespace ovk::event_loop::outgoing
