#pragma once
// Real wl_surface proxies on a display whose far end no compositor reads: they carry listeners and user
// data like the loop's own, for tests of code that reads them. Requests go into the socket and stay there.
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>

namespace ovk::test {

class OfflineDisplay {
 public:
  OfflineDisplay() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0 ||
        !(display_ = wl_display_connect_to_fd(fds_[0]))) {
      std::fputs("OfflineDisplay: no socket pair\n", stderr);
      std::abort();
    }
    registry_ = wl_display_get_registry(display_);
    // Bound by a made-up global name: nothing on the far end answers.
    compositor_ = static_cast<wl_compositor*>(wl_registry_bind(registry_, 1, &wl_compositor_interface, 1));
  }
  OfflineDisplay(const OfflineDisplay&) = delete;
  OfflineDisplay& operator=(const OfflineDisplay&) = delete;
  ~OfflineDisplay() {
    wl_compositor_destroy(compositor_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);  // closes fds_[0]
    close(fds_[1]);
  }

  // The caller destroys it (wl_surface_destroy, or a SurfacePtr) before this display goes.
  [[nodiscard]] wl_surface* make_surface() { return wl_compositor_create_surface(compositor_); }
  // A seat of another made-up global name; the caller destroys it (wl_seat_destroy) likewise.
  [[nodiscard]] wl_seat* make_seat() {
    return static_cast<wl_seat*>(wl_registry_bind(registry_, 2, &wl_seat_interface, 1));
  }

 private:
  int fds_[2] = {-1, -1};
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
};

}  // namespace ovk::test
