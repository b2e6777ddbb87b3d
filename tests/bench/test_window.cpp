// ovk-test-window --app-id ID [--title TEXT] [--size WxH] [--colour RRGGBB] [--refuse-close]
//
// The smallest real Wayland application: one xdg_toplevel with the given app id and title, showing one
// shm buffer of a flat colour. It prints "mapped" once its first buffer is committed. A close request
// from the compositor ends it with status 0 and the line "closed" after it has destroyed its window;
// with --refuse-close it prints "close refused" and stays, like an application asking to save first.
// It ends by itself when the compositor goes, and after at most two minutes in any case.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "xdg-shell-client-protocol.h"

namespace {

// Each proxy is destroyed before the display is disconnected, on every way out, so that the leak check
// of a sanitized build sees none of them.
template <auto destroy>
struct ProxyDeleter {
  template <class T>
  void operator()(T* proxy) const {
    destroy(proxy);
  }
};
template <class T, auto destroy>
using Proxy = std::unique_ptr<T, ProxyDeleter<destroy>>;

struct Globals {
  Proxy<wl_compositor, wl_compositor_destroy> compositor;
  Proxy<wl_shm, wl_shm_destroy> shm;
  Proxy<xdg_wm_base, xdg_wm_base_destroy> wm_base;
};

struct Window {
  bool configured = false;
  bool close_requested = false;
};

void on_global(void* data, wl_registry* reg, std::uint32_t name, const char* iface, std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(iface, wl_compositor_interface.name) == 0)
    g->compositor.reset(static_cast<wl_compositor*>(wl_registry_bind(reg, name, &wl_compositor_interface, 1)));
  else if (std::strcmp(iface, wl_shm_interface.name) == 0)
    g->shm.reset(static_cast<wl_shm*>(wl_registry_bind(reg, name, &wl_shm_interface, 1)));
  else if (std::strcmp(iface, xdg_wm_base_interface.name) == 0)
    g->wm_base.reset(static_cast<xdg_wm_base*>(wl_registry_bind(reg, name, &xdg_wm_base_interface, 1)));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry{on_global, on_global_remove};

void on_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBase{on_ping};

void on_surface_configure(void* data, xdg_surface* s, std::uint32_t serial) {
  xdg_surface_ack_configure(s, serial);
  static_cast<Window*>(data)->configured = true;
}
const xdg_surface_listener kSurface{on_surface_configure};

void on_toplevel_configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void on_toplevel_close(void* data, xdg_toplevel*) { static_cast<Window*>(data)->close_requested = true; }
const xdg_toplevel_listener kToplevel{on_toplevel_configure, on_toplevel_close};

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// A buffer of one colour; its pool's memory and descriptor go once the buffer exists.
wl_buffer* solid_buffer(wl_shm* shm, int w, int h, std::uint32_t xrgb) {
  const int stride = w * 4, size = stride * h;
  const int fd = memfd_create("ovk-test-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* map = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto* px = static_cast<std::uint32_t*>(map);
  for (int i = 0; i < w * h; ++i) px[i] = 0xff000000u | xrgb;
  munmap(map, static_cast<std::size_t>(size));
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string app_id, title;
  int width = 320, height = 240;
  std::uint32_t colour = 0x4060a0;
  bool refuse = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--refuse-close") {
      refuse = true;
    } else if (i + 1 < argc && a == "--app-id") {
      app_id = argv[++i];
    } else if (i + 1 < argc && a == "--title") {
      title = argv[++i];
    } else if (i + 1 < argc && a == "--size") {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    } else if (i + 1 < argc && a == "--colour") {
      colour = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 16));
    }
  }
  if (app_id.empty()) {
    std::fputs("usage: ovk-test-window --app-id ID [--title TEXT] [--size WxH] [--colour RRGGBB] [--refuse-close]\n",
                stderr);
    return 2;
  }
  if (title.empty()) title = app_id;

  std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(wl_display_connect(nullptr),
                                                                        wl_display_disconnect);
  if (!display) {
    std::fputs("ovk-test-window: no Wayland display\n", stderr);
    return 1;
  }
  Globals g;
  Proxy<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
  wl_registry_add_listener(registry.get(), &kRegistry, &g);
  wl_display_roundtrip(display.get());
  if (!g.compositor || !g.shm || !g.wm_base) {
    std::fputs("ovk-test-window: wl_compositor, wl_shm and xdg_wm_base are needed\n", stderr);
    return 1;
  }
  xdg_wm_base_add_listener(g.wm_base.get(), &kWmBase, nullptr);

  Window win;
  Proxy<wl_buffer, wl_buffer_destroy> buffer;
  Proxy<wl_surface, wl_surface_destroy> surface(wl_compositor_create_surface(g.compositor.get()));
  Proxy<xdg_surface, xdg_surface_destroy> xs(xdg_wm_base_get_xdg_surface(g.wm_base.get(), surface.get()));
  xdg_surface_add_listener(xs.get(), &kSurface, &win);
  Proxy<xdg_toplevel, xdg_toplevel_destroy> top(xdg_surface_get_toplevel(xs.get()));
  xdg_toplevel_add_listener(top.get(), &kToplevel, &win);
  xdg_toplevel_set_app_id(top.get(), app_id.c_str());
  xdg_toplevel_set_title(top.get(), title.c_str());
  wl_surface_commit(surface.get());

  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool mapped = false;
  while (std::chrono::steady_clock::now() < end) {
    if (win.configured && !mapped) {
      buffer.reset(solid_buffer(g.shm.get(), width, height, colour));
      if (!buffer) return 1;
      wl_surface_attach(surface.get(), buffer.get(), 0, 0);
      wl_surface_damage(surface.get(), 0, 0, width, height);
      wl_surface_commit(surface.get());
      wl_display_flush(display.get());
      mapped = true;
      say("mapped");
    }
    if (win.close_requested) {
      win.close_requested = false;
      if (refuse) {
        say("close refused");
      } else {
        top.reset();
        xs.reset();
        surface.reset();
        wl_display_roundtrip(display.get());
        say("closed");
        return 0;
      }
    }
    wl_display_flush(display.get());
    pollfd p{wl_display_get_fd(display.get()), POLLIN, 0};
    if (poll(&p, 1, 200) > 0 && wl_display_dispatch(display.get()) < 0) return 0;  // the compositor went
    wl_display_dispatch_pending(display.get());
  }
  return 0;
}
