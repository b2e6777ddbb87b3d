#pragma once
// A Wayland connection whose far end reads nothing until it is told to, like a compositor that has
// fallen behind its client: the client's requests fill the socket and stay there. The far end never
// answers a request; it can only be made to read, and to write events before it reads.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace ovk::test {

class SlowCompositor {
 public:
  SlowCompositor() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0 ||
        !(display_ = wl_display_connect_to_fd(fds_[0]))) {
      std::fputs("SlowCompositor: no socket pair\n", stderr);
      std::abort();
    }
    registry_ = wl_display_get_registry(display_);
  }
  SlowCompositor(const SlowCompositor&) = delete;
  SlowCompositor& operator=(const SlowCompositor&) = delete;
  ~SlowCompositor() {
    stop_ = true;
    if (far_end_.joinable()) far_end_.join();
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);  // closes fds_[0]
    close(fds_[1]);
  }

  [[nodiscard]] wl_display* display() const { return display_; }

  // A global bound by a made-up name; the caller destroys the proxy before this goes.
  template <class T>
  [[nodiscard]] T* bind(const wl_interface* iface, std::uint32_t version) {
    return static_cast<T*>(wl_registry_bind(registry_, ++names_, iface, version));
  }

  // Makes requests until the socket is full: the flush after the last one could not send everything.
  void fill() {
    do {
      wl_callback_destroy(wl_display_sync(display_));
    } while (wl_display_flush(display_) >= 0);
  }

  // After `delay`, on a thread of its own: writes `event_bytes` of events to the client (as many
  // wl_display.delete_id as fit, however long the client takes to read them), then reads and drops
  // everything the client sends, until this goes.
  void start_reading(std::chrono::milliseconds delay, std::size_t event_bytes = 0) {
    far_end_ = std::thread([this, delay, event_bytes] {
      std::this_thread::sleep_for(delay);
      std::vector<std::uint32_t> events;
      for (std::size_t i = 0; i < event_bytes / 12; ++i) events.insert(events.end(), {1u, (12u << 16) | 1u, 0x7fffu});
      const auto* bytes = reinterpret_cast<const char*>(events.data());
      std::size_t done = 0, total = events.size() * sizeof(std::uint32_t);
      while (!stop_ && done < total) {
        pollfd p{fds_[1], POLLOUT, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = ::write(fds_[1], bytes + done, std::min<std::size_t>(total - done, 4096));
        if (n > 0) done += static_cast<std::size_t>(n);
      }
      char buf[65536];
      while (!stop_) {
        pollfd p{fds_[1], POLLIN, 0};
        if (::poll(&p, 1, 10) > 0 && ::read(fds_[1], buf, sizeof buf) == 0) return;
      }
    });
  }

 private:
  int fds_[2] = {-1, -1};
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  std::uint32_t names_ = 0;
  std::atomic<bool> stop_{false};
  std::thread far_end_;
};

}  // namespace ovk::test
