// ovk-testcomp --socket NAME [--size WxH] [--seat-caps N] [--quiet] --global IFACE:VERSION ...
//
// Offers exactly the listed globals. Every request is answered generically (new objects are created,
// destructor requests destroy) and printed on standard output, one line each:
//   bind IFACE VERSION
//   req IFACE.REQUEST ARG...
// (--quiet leaves out the req lines: a whole shell drawing makes far too many of them.)
// Just enough is sent back for a client to come up: shm formats, seat capabilities (--seat-caps, 0 by
// default), one output, a configure for each window (and another after its decoration's mode, server-side
// unless a command says otherwise), and one for each layer surface at its first commit and whenever a
// commit asks for another size. Every xdg_toplevel whose surface shows a buffer is
// announced to the foreign toplevel lists with its title and app id (and the changes of both); it is
// closed there when the toplevel or its client goes. Lines on standard input drive it:
//   close              send xdg_toplevel.close to every window
//   popup-done         send xdg_popup.popup_done to every popup
//   error IFACE        post protocol error 0 "injected by test" on the first object of IFACE
//   garbage            write an event no client can decode (wl_display has no event 9) to every client
//   toplevel APP_ID    announce a foreign toplevel (title, app_id, identifier, done)
//   toplevel-close     close the oldest announced foreign toplevel
//   output             add one more wl_output global
//   output-remove      remove the most recently added wl_output global
//   output-remove-first remove the first wl_output global
//   seat-caps N        announce seat capabilities N on every seat
//   layer-closed       send zwlr_layer_surface_v1.closed to every layer surface
//   pointer-click X Y  enter the client's first surface at (X, Y), press and release the left button
//   touch-tap X Y      touch down on the client's first surface at (X, Y) and up, with no frame after the up
//   drag-drop MIME     a drag of one MIME type enters the first surface at (10, 20) (printed as
//                      "drag-enter SERIAL") and is dropped; the descriptor of a receive is kept
//   drag-data TEXT     write TEXT into the kept receive descriptor and close it
//   pointer-down-layer SEL X Y   the pointer enters (or moves over) the layer surface SEL at (X, Y) and
//                      presses the left button; SEL is a namespace (the newest live surface of it) or
//                      NAMESPACE#K (the K-th oldest live one, from 0)
//   pointer-click-layer SEL X Y  the same, then releases the button
//   pointer-down-app APP_ID X Y  as pointer-down-layer, on the surface of the toplevel of APP_ID
//   pointer-click-app APP_ID X Y
//   pointer-move X Y   motion to (X, Y) on the surface that has the pointer (a held button keeps it there)
//   pointer-up         releases the left button
//   Each of these prints "pointer SEL" once sent, or "pointer-missing SEL" when nothing matches.
//   touch-down-layer SEL X Y     touch point 0 goes down on the layer surface SEL at (X, Y), then a frame;
//                      prints "touch SEL", or "touch-missing SEL" when nothing matches
//   touch-move X Y     touch point 0 moves to (X, Y) on the surface it went down on, then a frame
//   touch-up           touch point 0 lifts, then a frame
//   touch-cancel       wl_touch.cancel: the compositor takes the touch sequence over
//   Each of these prints "touch moved", "touch up" or "touch cancelled" once sent, or "touch-missing
//   focus" when no touch point is down
//   snapshot-layer SEL PATH      writes the buffer last committed on that surface as a PNG (straight
//                      alpha) and prints "snapshot PATH WxH", or "snapshot-failed PATH REASON"
//   snapshot-app APP_ID PATH     the same for the toplevel of APP_ID
//   close-app APP_ID   send xdg_toplevel.close to every toplevel of APP_ID; prints "close-app APP_ID N"
//                      with the number of toplevels asked
//   decoration-mode M  from now on decorations are M (1 client-side, 2 server-side, the first mode):
//                      every toplevel decoration is configured with it, then its window; prints
//                      "decoration-mode M N" with the number of decorations told
//   quit               exit
#include <spng.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cursor-shape-v1-server-protocol.h"
#include "ext-foreign-toplevel-list-v1-server-protocol.h"
#include "text-input-unstable-v3-server-protocol.h"
#include "wlr-layer-shell-unstable-v1-server-protocol.h"
#include "xdg-decoration-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

namespace {

wl_display* g_display = nullptr;
int g_width = 720;
int g_height = 1280;
std::uint32_t g_serial = 1;
// Interface copies whose version was raised above what the generated code knows.
std::deque<wl_interface> g_raised;
std::vector<wl_resource*> g_resources;
std::map<wl_resource*, std::vector<wl_resource*>> g_frame_callbacks;  // surface -> callbacks
// Per surface: the buffer attached since the last commit, and the one being shown.
std::map<wl_resource*, wl_resource*> g_attached;
std::map<wl_resource*, wl_resource*> g_shown;
std::vector<wl_resource*> g_toplevel_lists;
std::deque<wl_resource*> g_foreign_toplevels;
std::vector<wl_global*> g_added_outputs;
std::vector<wl_global*> g_outputs;  // every wl_output global still offered, in creation order
int g_receive_fd = -1;              // the last wl_data_offer.receive descriptor, kept for drag-data
bool g_quiet = false;
std::uint32_t g_seat_caps = 0;

// A shm pool's descriptor, kept while the pool or one of its buffers lives so snapshots can read it.
struct Pool {
  int fd = -1;
  std::int32_t size = 0;
  Pool(int f, std::int32_t s) : fd(f), size(s) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    if (fd >= 0) close(fd);
  }
};
struct ShmBuffer {
  std::shared_ptr<Pool> pool;
  std::int32_t offset, width, height, stride;
  std::uint32_t format;
};
std::map<wl_resource*, std::shared_ptr<Pool>> g_pools;
std::map<wl_resource*, ShmBuffer> g_buffers;

struct Layer {
  wl_resource* surface = nullptr;
  std::string name_space;
  std::uint32_t width = 0, height = 0, anchor = 0;  // as last asked for
  bool configured = false;
  std::uint32_t configured_width = 0, configured_height = 0;
};
std::map<wl_resource*, Layer> g_layers;   // by zwlr_layer_surface_v1
std::vector<wl_resource*> g_layer_order;  // live layer surfaces, oldest first

// A client's window, mirrored to the foreign toplevel lists once its surface shows a buffer.
struct Window {
  wl_resource* surface = nullptr;
  wl_resource* xdg_surface = nullptr;
  std::string app_id, title;
  bool mapped = false;
  std::uint32_t number = 0;
  std::vector<wl_resource*> handles;
};
std::map<wl_resource*, Window> g_windows;                 // by xdg_toplevel
std::vector<wl_resource*> g_window_order;                 // live toplevels, oldest first
std::map<wl_resource*, wl_resource*> g_xdg_surfaces;      // xdg_surface -> wl_surface
std::uint32_t g_window_number = 0;
// Toplevel decorations with the toplevel each decorates, and the mode they are all configured with.
std::map<wl_resource*, wl_resource*> g_decorations;
std::uint32_t g_decoration_mode = ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;

wl_resource* g_pointer_focus = nullptr;  // the surface the pointer is over
wl_resource* g_touch_focus = nullptr;    // the surface touch point 0 went down on, while it is down

int dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* msg, wl_argument* args);

bool is_surface(wl_resource* r) { return std::strcmp(wl_resource_get_class(r), "wl_surface") == 0; }

void on_destroy(wl_resource* r) {
  std::erase(g_resources, r);
  g_frame_callbacks.erase(r);
  g_attached.erase(r);
  g_shown.erase(r);
  for (auto* m : {&g_attached, &g_shown}) {
    for (auto& [surface, buffer] : *m) {
      if (buffer == r) buffer = nullptr;
    }
  }
  for (auto& [s, cbs] : g_frame_callbacks) std::erase(cbs, r);
  std::erase(g_toplevel_lists, r);
  std::erase(g_foreign_toplevels, r);
  g_pools.erase(r);
  g_buffers.erase(r);
  g_xdg_surfaces.erase(r);
  g_decorations.erase(r);
  for (auto& [d, t] : g_decorations) {
    if (t == r) t = nullptr;
  }
  for (auto& [t, w] : g_windows) {
    if (w.xdg_surface == r) w.xdg_surface = nullptr;
  }
  if (g_layers.erase(r)) std::erase(g_layer_order, r);
  if (auto w = g_windows.find(r); w != g_windows.end()) {
    // The window's client may be going as a whole; only the other clients' handles hear of it.
    for (wl_resource* h : w->second.handles) {
      if (wl_resource_get_client(h) != wl_resource_get_client(r)) ext_foreign_toplevel_handle_v1_send_closed(h);
    }
    g_windows.erase(w);
    std::erase(g_window_order, r);
  }
  for (auto& [t, w] : g_windows) std::erase(w.handles, r);
  if (g_pointer_focus == r) g_pointer_focus = nullptr;
  if (g_touch_focus == r) g_touch_focus = nullptr;
  if (is_surface(r)) {
    for (auto it = g_layers.begin(); it != g_layers.end();) {
      if (it->second.surface == r) {
        std::erase(g_layer_order, it->first);
        it = g_layers.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [t, w] : g_windows) {
      if (w.surface == r) w.surface = nullptr;
    }
  }
}

wl_resource* track(wl_client* c, const wl_interface* iface, int version, std::uint32_t id) {
  wl_resource* r = wl_resource_create(c, iface, version, id);
  wl_resource_set_dispatcher(r, dispatch, nullptr, nullptr, on_destroy);
  g_resources.push_back(r);
  return r;
}

bool is(const wl_resource* r, const char* iface) {
  return std::strcmp(wl_resource_get_class(const_cast<wl_resource*>(r)), iface) == 0;
}

void announce(wl_resource* list, Window& w) {
  wl_resource* h = track(wl_resource_get_client(list), &ext_foreign_toplevel_handle_v1_interface, 1, 0);
  ext_foreign_toplevel_list_v1_send_toplevel(list, h);
  ext_foreign_toplevel_handle_v1_send_title(h, w.title.c_str());
  ext_foreign_toplevel_handle_v1_send_app_id(h, w.app_id.c_str());
  ext_foreign_toplevel_handle_v1_send_identifier(h, ("window-" + std::to_string(w.number)).c_str());
  ext_foreign_toplevel_handle_v1_send_done(h);
  w.handles.push_back(h);
}

// A decoration's mode, then a new configure of its window, which applies it.
void configure_decoration(wl_resource* decoration) {
  zxdg_toplevel_decoration_v1_send_configure(decoration, g_decoration_mode);
  auto w = g_windows.find(g_decorations[decoration]);
  if (w == g_windows.end() || !w->second.xdg_surface) return;
  wl_array states;
  wl_array_init(&states);
  xdg_toplevel_send_configure(w->first, 0, 0, &states);
  wl_array_release(&states);
  xdg_surface_send_configure(w->second.xdg_surface, g_serial++);
}

void after_create(wl_resource* parent, const wl_message* msg, wl_resource* child, wl_argument* args) {
  if (is(child, "zxdg_toplevel_decoration_v1")) {
    g_decorations[child] = reinterpret_cast<wl_resource*>(args[1].o);
    configure_decoration(child);
  } else if (is(child, "xdg_toplevel")) {
    wl_array states;
    wl_array_init(&states);
    xdg_toplevel_send_configure(child, 0, 0, &states);
    wl_array_release(&states);
    xdg_surface_send_configure(parent, g_serial++);
    Window w;
    w.surface = g_xdg_surfaces.count(parent) ? g_xdg_surfaces[parent] : nullptr;
    w.xdg_surface = parent;
    w.number = ++g_window_number;
    g_windows[child] = std::move(w);
    g_window_order.push_back(child);
  } else if (is(child, "xdg_surface")) {
    g_xdg_surfaces[child] = reinterpret_cast<wl_resource*>(args[1].o);
  } else if (is(child, "zwlr_layer_surface_v1")) {
    // Configured at its first commit, once its size and anchors are known.
    Layer l;
    l.surface = reinterpret_cast<wl_resource*>(args[1].o);
    l.name_space = args[4].s ? args[4].s : "";
    g_layers[child] = std::move(l);
    g_layer_order.push_back(child);
  } else if (is(child, "wl_shm_pool")) {
    g_pools[child] = std::make_shared<Pool>(args[1].h, args[2].i);
  } else if (is(child, "wl_buffer") && is(parent, "wl_shm_pool")) {
    if (auto p = g_pools.find(parent); p != g_pools.end())
      g_buffers[child] = ShmBuffer{p->second, args[1].i, args[2].i, args[3].i, args[4].i, args[5].u};
  } else if (is(child, "wl_callback") && std::strcmp(msg->name, "frame") == 0) {
    g_frame_callbacks[parent].push_back(child);
  }
}

// At a commit: the layer surfaces of this wl_surface get a configure when they have none yet or asked
// for another size.
void configure_layers(wl_resource* surface) {
  for (auto& [res, l] : g_layers) {
    if (l.surface != surface) continue;
    const bool wide = (l.anchor & 12) == 12, tall = (l.anchor & 3) == 3;
    std::uint32_t w = l.width ? l.width : (wide || !l.anchor ? static_cast<std::uint32_t>(g_width) : 0);
    std::uint32_t h = l.height ? l.height : (tall || !l.anchor ? static_cast<std::uint32_t>(g_height) : 0);
    if (!w) w = static_cast<std::uint32_t>(g_width);
    if (!h) h = static_cast<std::uint32_t>(g_height);
    if (l.configured && l.configured_width == w && l.configured_height == h) continue;
    l.configured = true;
    l.configured_width = w;
    l.configured_height = h;
    zwlr_layer_surface_v1_send_configure(res, g_serial++, w, h);
  }
}

// A window whose surface now shows a buffer is announced to every list.
void map_windows(wl_resource* surface) {
  if (!g_shown[surface]) return;
  for (wl_resource* t : g_window_order) {
    Window& w = g_windows[t];
    if (w.surface != surface || w.mapped) continue;
    w.mapped = true;
    for (wl_resource* list : g_toplevel_lists) announce(list, w);
  }
}

int dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* msg, wl_argument* args) {
  auto* res = static_cast<wl_resource*>(target);
  (void)opcode;
  std::string line = std::string("req ") + wl_resource_get_class(res) + "." + msg->name;
  std::vector<std::pair<const wl_interface*, std::uint32_t>> created;
  int i = 0;
  for (const char* s = msg->signature; *s; ++s) {
    if (*s == '?' || (*s >= '0' && *s <= '9')) continue;
    char buf[64];
    switch (*s) {
      case 'i':
        line += " " + std::to_string(args[i].i);
        break;
      case 'u':
        line += " " + std::to_string(args[i].u);
        break;
      case 'f':
        std::snprintf(buf, sizeof buf, " %.2f", wl_fixed_to_double(args[i].f));
        line += buf;
        break;
      case 's':
        line += std::string(" ") + (args[i].s ? args[i].s : "(null)");
        break;
      case 'o':
        line += args[i].o
                    ? std::string(" ") + wl_resource_get_class(reinterpret_cast<wl_resource*>(args[i].o))
                    : std::string(" (null)");
        break;
      case 'n':
        created.emplace_back(msg->types[i], args[i].n);
        line += " new";
        break;
      case 'a':
        line += " array";
        break;
      case 'h':
        line += " fd";
        if (is(res, "wl_data_offer")) {
          if (g_receive_fd >= 0) close(g_receive_fd);
          g_receive_fd = args[i].h;
        } else if (is(res, "wl_shm") && std::strcmp(msg->name, "create_pool") == 0) {
          // Kept by the pool (after_create) for snapshots.
        } else {
          close(args[i].h);
        }
        break;
    }
    ++i;
  }
  if (!g_quiet) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  wl_client* client = wl_resource_get_client(res);
  for (auto& [iface, id] : created) {
    wl_resource* child = track(client, iface, wl_resource_get_version(res), id);
    after_create(res, msg, child, args);
  }
  if (is(res, "wl_shm_pool") && std::strcmp(msg->name, "resize") == 0) {
    if (auto p = g_pools.find(res); p != g_pools.end()) p->second->size = args[0].i;
  }
  if (is(res, "zwlr_layer_surface_v1")) {
    if (auto l = g_layers.find(res); l != g_layers.end()) {
      if (std::strcmp(msg->name, "set_size") == 0) {
        l->second.width = args[0].u;
        l->second.height = args[1].u;
      } else if (std::strcmp(msg->name, "set_anchor") == 0) {
        l->second.anchor = args[0].u;
      }
    }
  }
  if (is(res, "xdg_toplevel")) {
    if (auto w = g_windows.find(res); w != g_windows.end()) {
      const bool app_id = std::strcmp(msg->name, "set_app_id") == 0;
      if (app_id || std::strcmp(msg->name, "set_title") == 0) {
        (app_id ? w->second.app_id : w->second.title) = args[0].s ? args[0].s : "";
        for (wl_resource* h : w->second.handles) {
          if (app_id) ext_foreign_toplevel_handle_v1_send_app_id(h, w->second.app_id.c_str());
          else ext_foreign_toplevel_handle_v1_send_title(h, w->second.title.c_str());
          ext_foreign_toplevel_handle_v1_send_done(h);
        }
      }
    }
  }
  if (is(res, "wl_surface") && std::strcmp(msg->name, "attach") == 0) {
    g_attached[res] = reinterpret_cast<wl_resource*>(args[0].o);
  }
  if (is(res, "wl_surface") && std::strcmp(msg->name, "commit") == 0) {
    if (auto a = g_attached.find(res); a != g_attached.end()) {
      wl_resource* previous = g_shown[res];
      if (previous && previous != a->second) wl_buffer_send_release(previous);
      g_shown[res] = a->second;
      g_attached.erase(a);
    }
    configure_layers(res);
    map_windows(res);
    auto it = g_frame_callbacks.find(res);
    if (it != g_frame_callbacks.end()) {
      auto cbs = std::move(it->second);
      g_frame_callbacks.erase(it);
      for (wl_resource* cb : cbs) {
        wl_callback_send_done(cb, 0);
        wl_resource_destroy(cb);
      }
    }
  }
  if (std::strcmp(msg->name, "destroy") == 0 || std::strcmp(msg->name, "release") == 0)
    wl_resource_destroy(res);
  return 0;
}

void bind(wl_client* c, void* data, std::uint32_t version, std::uint32_t id) {
  const auto* iface = static_cast<const wl_interface*>(data);
  std::printf("bind %s %u\n", iface->name, version);
  std::fflush(stdout);
  wl_resource* r = track(c, iface, static_cast<int>(version), id);
  if (is(r, "wl_shm")) {
    wl_shm_send_format(r, WL_SHM_FORMAT_ARGB8888);
    wl_shm_send_format(r, WL_SHM_FORMAT_XRGB8888);
  } else if (is(r, "wl_seat")) {
    wl_seat_send_capabilities(r, g_seat_caps);
  } else if (is(r, "wl_output")) {
    wl_output_send_geometry(r, 0, 0, 60, 120, 0, "ovk", "testcomp", 0);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, g_width, g_height, 60000);
    if (version >= 2) {
      wl_output_send_scale(r, 1);
      wl_output_send_done(r);
    }
  } else if (is(r, "ext_foreign_toplevel_list_v1")) {
    g_toplevel_lists.push_back(r);
    for (wl_resource* t : g_window_order) {
      if (g_windows[t].mapped) announce(r, g_windows[t]);
    }
  }
}

const wl_interface* known(const std::string& name) {
  static const wl_interface* all[] = {
      &wl_compositor_interface,
      &wl_shm_interface,
      &wl_subcompositor_interface,
      &wl_seat_interface,
      &wl_output_interface,
      &wl_data_device_manager_interface,
      &xdg_wm_base_interface,
      &zwlr_layer_shell_v1_interface,
      &ext_foreign_toplevel_list_v1_interface,
      &wp_cursor_shape_manager_v1_interface,
      &zxdg_decoration_manager_v1_interface,
      &zwp_text_input_manager_v3_interface,
  };
  for (const wl_interface* i : all) {
    if (name == i->name) return i;
  }
  return nullptr;
}

wl_resource* first_surface(wl_client* client) {
  for (wl_resource* r : g_resources) {
    if (is(r, "wl_surface") && wl_resource_get_client(r) == client) return r;
  }
  return nullptr;
}

// The surface of a layer selector: "NAMESPACE" is the newest live layer surface of it, "NAMESPACE#K" the
// K-th oldest.
wl_resource* layer_surface(const std::string& selector) {
  std::string ns = selector;
  long k = -1;
  if (auto hash = selector.rfind('#'); hash != std::string::npos) {
    ns = selector.substr(0, hash);
    k = std::atol(selector.c_str() + hash + 1);
  }
  std::vector<wl_resource*> found;
  for (wl_resource* r : g_layer_order) {
    if (g_layers[r].name_space == ns && g_layers[r].surface) found.push_back(g_layers[r].surface);
  }
  if (found.empty()) return nullptr;
  if (k < 0) return found.back();
  return static_cast<std::size_t>(k) < found.size() ? found[static_cast<std::size_t>(k)] : nullptr;
}

// The surface of the newest mapped toplevel of the app id.
wl_resource* app_surface(const std::string& app_id) {
  for (auto it = g_window_order.rbegin(); it != g_window_order.rend(); ++it) {
    const Window& w = g_windows[*it];
    if (w.app_id == app_id && w.surface) return w.surface;
  }
  return nullptr;
}

void reply(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::vector<wl_resource*> pointers_of(wl_resource* surface) {
  std::vector<wl_resource*> out;
  for (wl_resource* r : g_resources) {
    if (is(r, "wl_pointer") && wl_resource_get_client(r) == wl_resource_get_client(surface)) out.push_back(r);
  }
  return out;
}

void pointer_frame(wl_resource* p) {
  if (wl_resource_get_version(p) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(p);
}

// Moves the pointer onto `surface` at (x, y): a leave and an enter when it was elsewhere, else a motion.
void pointer_to(wl_resource* surface, double x, double y) {
  const wl_fixed_t fx = wl_fixed_from_double(x), fy = wl_fixed_from_double(y);
  if (g_pointer_focus != surface) {
    if (g_pointer_focus) {
      const std::uint32_t serial = g_serial++;
      for (wl_resource* p : pointers_of(g_pointer_focus)) {
        wl_pointer_send_leave(p, serial, g_pointer_focus);
        pointer_frame(p);
      }
    }
    g_pointer_focus = surface;
    const std::uint32_t serial = g_serial++;
    for (wl_resource* p : pointers_of(surface)) {
      wl_pointer_send_enter(p, serial, surface, fx, fy);
      pointer_frame(p);
    }
    return;
  }
  for (wl_resource* p : pointers_of(surface)) {
    wl_pointer_send_motion(p, 0, fx, fy);
    pointer_frame(p);
  }
}

void pointer_button(bool pressed) {
  if (!g_pointer_focus) return;
  const std::uint32_t serial = g_serial++;
  for (wl_resource* p : pointers_of(g_pointer_focus)) {
    wl_pointer_send_button(p, serial, 0, 0x110,
                           pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    pointer_frame(p);
  }
}

std::vector<wl_resource*> touches_of(wl_resource* surface) {
  std::vector<wl_resource*> out;
  for (wl_resource* r : g_resources) {
    if (is(r, "wl_touch") && wl_resource_get_client(r) == wl_resource_get_client(surface)) out.push_back(r);
  }
  return out;
}

// "touch-down-layer SEL X Y" and the moves, lift and cancel of that touch point; true when the command
// was one of them.
bool touch_command(const std::string& cmd) {
  const std::string down = "touch-down-layer ";
  if (cmd.rfind(down, 0) == 0) {
    char sel[256] = {};
    double x = 0, y = 0;
    wl_resource* surface = nullptr;
    if (std::sscanf(cmd.c_str() + down.size(), "%255s %lf %lf", sel, &x, &y) == 3)
      surface = layer_surface(sel);
    if (!surface || g_touch_focus) {
      reply(std::string("touch-missing ") + sel);
      return true;
    }
    g_touch_focus = surface;
    const std::uint32_t serial = g_serial++;
    for (wl_resource* t : touches_of(surface)) {
      wl_touch_send_down(t, serial, 0, surface, 0, wl_fixed_from_double(x), wl_fixed_from_double(y));
      wl_touch_send_frame(t);
    }
    reply(std::string("touch ") + sel);
    return true;
  }
  const bool move = cmd.rfind("touch-move ", 0) == 0;
  const bool up = cmd == "touch-up";
  const bool cancel = cmd == "touch-cancel";
  if (!move && !up && !cancel) return false;
  if (!g_touch_focus) {
    reply("touch-missing focus");
    return true;
  }
  double x = 0, y = 0;
  if (move) std::sscanf(cmd.c_str() + 11, "%lf %lf", &x, &y);
  const std::uint32_t serial = g_serial++;
  for (wl_resource* t : touches_of(g_touch_focus)) {
    if (move) {
      wl_touch_send_motion(t, 0, 0, wl_fixed_from_double(x), wl_fixed_from_double(y));
      wl_touch_send_frame(t);
    } else if (up) {
      wl_touch_send_up(t, serial, 0, 0);
      wl_touch_send_frame(t);
    } else {
      wl_touch_send_cancel(t);
    }
  }
  if (!move) g_touch_focus = nullptr;
  reply(move ? "touch moved" : up ? "touch up" : "touch cancelled");
  return true;
}

// "pointer-down-layer SEL X Y" and its kin; true when the command was one of them.
bool pointer_command(const std::string& cmd) {
  struct Form {
    const char* prefix;
    bool app;
    bool release;
  };
  static const Form forms[] = {{"pointer-down-layer ", false, false},
                               {"pointer-click-layer ", false, true},
                               {"pointer-down-app ", true, false},
                               {"pointer-click-app ", true, true}};
  for (const Form& f : forms) {
    if (cmd.rfind(f.prefix, 0) != 0) continue;
    char sel[256] = {};
    double x = 0, y = 0;
    if (std::sscanf(cmd.c_str() + std::strlen(f.prefix), "%255s %lf %lf", sel, &x, &y) != 3) {
      reply(std::string("pointer-missing ") + sel);
      return true;
    }
    wl_resource* surface = f.app ? app_surface(sel) : layer_surface(sel);
    if (!surface) {
      reply(std::string("pointer-missing ") + sel);
      return true;
    }
    pointer_to(surface, x, y);
    pointer_button(true);
    if (f.release) pointer_button(false);
    reply(std::string("pointer ") + sel);
    return true;
  }
  if (cmd.rfind("pointer-move ", 0) == 0) {
    double x = 0, y = 0;
    std::sscanf(cmd.c_str() + 13, "%lf %lf", &x, &y);
    if (g_pointer_focus) pointer_to(g_pointer_focus, x, y);
    reply(g_pointer_focus ? "pointer moved" : "pointer-missing focus");
    return true;
  }
  if (cmd == "pointer-up") {
    pointer_button(false);
    reply(g_pointer_focus ? "pointer up" : "pointer-missing focus");
    return true;
  }
  return false;
}

// Writes the buffer shown on `surface` as an RGBA PNG with straight alpha; empty on success, else why not.
std::string snapshot(wl_resource* surface, const std::string& path, std::string& size) {
  if (!surface) return "no-surface";
  auto shown = g_shown.find(surface);
  if (shown == g_shown.end() || !shown->second) return "no-buffer";
  auto b = g_buffers.find(shown->second);
  if (b == g_buffers.end()) return "not-shm";
  const ShmBuffer& buf = b->second;
  if (buf.format != WL_SHM_FORMAT_ARGB8888 && buf.format != WL_SHM_FORMAT_XRGB8888) return "format";
  if (buf.width <= 0 || buf.height <= 0 || buf.stride < buf.width * 4 ||
      std::int64_t{buf.offset} + std::int64_t{buf.stride} * buf.height > buf.pool->size)
    return "bounds";
  void* map = mmap(nullptr, static_cast<std::size_t>(buf.pool->size), PROT_READ, MAP_SHARED, buf.pool->fd, 0);
  if (map == MAP_FAILED) return "mmap";
  const auto w = static_cast<std::size_t>(buf.width), h = static_cast<std::size_t>(buf.height);
  std::vector<std::uint8_t> rgba(w * h * 4);
  const auto* base = static_cast<const std::uint8_t*>(map) + buf.offset;
  for (std::size_t y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + y * static_cast<std::size_t>(buf.stride));
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t px = row[x];
      const std::uint32_t a = buf.format == WL_SHM_FORMAT_XRGB8888 ? 255 : px >> 24;
      std::uint32_t c[3] = {(px >> 16) & 255, (px >> 8) & 255, px & 255};
      for (auto& v : c) v = a == 0 ? 0 : std::min<std::uint32_t>(255, (v * 255 + a / 2) / a);
      std::uint8_t* out = &rgba[(y * w + x) * 4];
      out[0] = static_cast<std::uint8_t>(c[0]);
      out[1] = static_cast<std::uint8_t>(c[1]);
      out[2] = static_cast<std::uint8_t>(c[2]);
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
  munmap(map, static_cast<std::size_t>(buf.pool->size));

  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!ctx || !file) return "open";
  spng_set_png_file(ctx.get(), file.get());
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(w);
  ihdr.height = static_cast<std::uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
    return "encode";
  size = std::to_string(w) + "x" + std::to_string(h);
  return {};
}

bool snapshot_command(const std::string& cmd) {
  const bool layer = cmd.rfind("snapshot-layer ", 0) == 0;
  if (!layer && cmd.rfind("snapshot-app ", 0) != 0) return false;
  const std::string rest = cmd.substr(layer ? 15 : 13);
  const auto space = rest.find(' ');
  const std::string sel = rest.substr(0, space);
  const std::string path = space == std::string::npos ? std::string() : rest.substr(space + 1);
  std::string size;
  const std::string why = path.empty() ? "no-path" : snapshot(layer ? layer_surface(sel) : app_surface(sel), path, size);
  reply(why.empty() ? "snapshot " + path + " " + size : "snapshot-failed " + path + " " + why);
  return true;
}

void command(const std::string& cmd) {
  if (pointer_command(cmd) || touch_command(cmd) || snapshot_command(cmd)) {
    wl_display_flush_clients(g_display);
    return;
  }
  if (cmd.rfind("decoration-mode ", 0) == 0) {
    g_decoration_mode = static_cast<std::uint32_t>(std::atoi(cmd.c_str() + 16));
    for (auto& [d, t] : g_decorations) configure_decoration(d);
    reply("decoration-mode " + std::to_string(g_decoration_mode) + " " +
          std::to_string(g_decorations.size()));
  } else if (cmd.rfind("close-app ", 0) == 0) {
    const std::string app_id = cmd.substr(10);
    int n = 0;
    for (wl_resource* t : g_window_order) {
      if (g_windows[t].app_id != app_id) continue;
      xdg_toplevel_send_close(t);
      ++n;
    }
    reply("close-app " + app_id + " " + std::to_string(n));
  } else if (cmd == "quit") {
    wl_display_terminate(g_display);
  } else if (cmd == "close") {
    for (wl_resource* r : g_resources) {
      if (is(r, "xdg_toplevel")) xdg_toplevel_send_close(r);
    }
  } else if (cmd == "popup-done") {
    for (wl_resource* r : g_resources) {
      if (is(r, "xdg_popup")) xdg_popup_send_popup_done(r);
    }
  } else if (cmd.rfind("error ", 0) == 0) {
    const std::string iface = cmd.substr(6);
    for (wl_resource* r : g_resources) {
      if (iface == wl_resource_get_class(r)) {
        wl_resource_post_error(r, 0, "injected by test");
        break;
      }
    }
  } else if (cmd == "garbage") {
    // Straight into each client's socket, after everything buffered for it, so it lands on a message edge.
    std::vector<wl_client*> clients;
    for (wl_resource* r : g_resources) {
      wl_client* c = wl_resource_get_client(r);
      if (std::find(clients.begin(), clients.end(), c) == clients.end()) clients.push_back(c);
    }
    const std::uint32_t event[2] = {1, (8u << 16) | 9u};
    for (wl_client* c : clients) {
      wl_client_flush(c);
      if (write(wl_client_get_fd(c), event, sizeof event) != static_cast<ssize_t>(sizeof event)) std::perror("garbage");
    }
  } else if (cmd.rfind("toplevel ", 0) == 0) {
    const std::string app_id = cmd.substr(9);
    for (wl_resource* list : g_toplevel_lists) {
      wl_resource* h = track(wl_resource_get_client(list), &ext_foreign_toplevel_handle_v1_interface, 1, 0);
      ext_foreign_toplevel_list_v1_send_toplevel(list, h);
      ext_foreign_toplevel_handle_v1_send_title(h, app_id.c_str());
      ext_foreign_toplevel_handle_v1_send_app_id(h, app_id.c_str());
      ext_foreign_toplevel_handle_v1_send_identifier(h, app_id.c_str());
      ext_foreign_toplevel_handle_v1_send_done(h);
      g_foreign_toplevels.push_back(h);
    }
  } else if (cmd == "output") {
    g_added_outputs.push_back(wl_global_create(g_display, &wl_output_interface, 3,
                                               const_cast<wl_interface*>(&wl_output_interface), bind));
    g_outputs.push_back(g_added_outputs.back());
  } else if (cmd == "output-remove" && !g_added_outputs.empty()) {
    std::erase(g_outputs, g_added_outputs.back());
    wl_global_destroy(g_added_outputs.back());
    g_added_outputs.pop_back();
  } else if (cmd == "output-remove-first" && !g_outputs.empty()) {
    std::erase(g_added_outputs, g_outputs.front());
    wl_global_destroy(g_outputs.front());
    g_outputs.erase(g_outputs.begin());
  } else if (cmd == "toplevel-close" && !g_foreign_toplevels.empty()) {
    ext_foreign_toplevel_handle_v1_send_closed(g_foreign_toplevels.front());
  } else if (cmd.rfind("seat-caps ", 0) == 0) {
    const auto caps = static_cast<std::uint32_t>(std::atoi(cmd.c_str() + 10));
    for (wl_resource* r : g_resources) {
      if (is(r, "wl_seat")) wl_seat_send_capabilities(r, caps);
    }
  } else if (cmd == "layer-closed") {
    for (wl_resource* r : g_resources) {
      if (is(r, "zwlr_layer_surface_v1")) zwlr_layer_surface_v1_send_closed(r);
    }
  } else if (cmd.rfind("drag-drop ", 0) == 0) {
    const std::string mime = cmd.substr(10);
    const std::vector<wl_resource*> resources = g_resources;
    for (wl_resource* dev : resources) {
      if (!is(dev, "wl_data_device")) continue;
      wl_resource* surface = first_surface(wl_resource_get_client(dev));
      if (!surface) continue;
      wl_resource* offer =
          track(wl_resource_get_client(dev), &wl_data_offer_interface, wl_resource_get_version(dev), 0);
      wl_data_device_send_data_offer(dev, offer);
      wl_data_offer_send_offer(offer, mime.c_str());
      const std::uint32_t serial = g_serial++;
      std::printf("drag-enter %u\n", serial);
      std::fflush(stdout);
      wl_data_device_send_enter(dev, serial, surface, wl_fixed_from_int(10), wl_fixed_from_int(20), offer);
      wl_data_device_send_drop(dev);
      wl_data_device_send_leave(dev);
    }
  } else if (cmd.rfind("drag-data ", 0) == 0 && g_receive_fd >= 0) {
    const std::string text = cmd.substr(10);
    if (write(g_receive_fd, text.data(), text.size()) < 0) std::perror("drag-data");
    close(g_receive_fd);
    g_receive_fd = -1;
  } else if (cmd.rfind("pointer-click ", 0) == 0 || cmd.rfind("touch-tap ", 0) == 0) {
    const bool touch = cmd[0] == 't';
    double x = 0, y = 0;
    std::sscanf(cmd.c_str() + (touch ? 10 : 14), "%lf %lf", &x, &y);
    const std::vector<wl_resource*> resources = g_resources;
    for (wl_resource* r : resources) {
      if (!is(r, touch ? "wl_touch" : "wl_pointer")) continue;
      wl_resource* surface = first_surface(wl_resource_get_client(r));
      if (!surface) continue;
      const wl_fixed_t fx = wl_fixed_from_double(x), fy = wl_fixed_from_double(y);
      if (touch) {
        wl_touch_send_down(r, g_serial++, 0, surface, 0, fx, fy);
        wl_touch_send_frame(r);
        wl_touch_send_up(r, g_serial++, 1, 0);
        continue;
      }
      const bool frames = wl_resource_get_version(r) >= WL_POINTER_FRAME_SINCE_VERSION;
      wl_pointer_send_enter(r, g_serial++, surface, fx, fy);
      if (frames) wl_pointer_send_frame(r);
      wl_pointer_send_button(r, g_serial++, 0, 0x110, WL_POINTER_BUTTON_STATE_PRESSED);
      if (frames) wl_pointer_send_frame(r);
      wl_pointer_send_button(r, g_serial++, 1, 0x110, WL_POINTER_BUTTON_STATE_RELEASED);
      if (frames) wl_pointer_send_frame(r);
    }
  }
  wl_display_flush_clients(g_display);
}

int on_stdin(int fd, std::uint32_t, void*) {
  static std::string buffer;
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) {
    wl_display_terminate(g_display);
    return 0;
  }
  buffer.append(buf, static_cast<std::size_t>(n));
  std::size_t pos;
  while ((pos = buffer.find('\n')) != std::string::npos) {
    std::string line = buffer.substr(0, pos);
    buffer.erase(0, pos + 1);
    command(line);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* socket = nullptr;
  std::vector<std::pair<std::string, int>> globals;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--quiet") {
      g_quiet = true;
      continue;
    }
    if (i + 1 >= argc) break;
    const std::string val = argv[++i];
    if (opt == "--socket") {
      socket = argv[i];
    } else if (opt == "--size") {
      std::sscanf(val.c_str(), "%dx%d", &g_width, &g_height);
    } else if (opt == "--seat-caps") {
      g_seat_caps = static_cast<std::uint32_t>(std::atoi(val.c_str()));
    } else if (opt == "--global") {
      auto colon = val.find(':');
      globals.emplace_back(val.substr(0, colon),
                           colon == std::string::npos ? 1 : std::atoi(val.c_str() + colon + 1));
    }
  }
  if (!socket) {
    std::fputs("usage: ovk-testcomp --socket NAME [--size WxH] [--seat-caps N] [--quiet] --global IFACE:VERSION ...\n", stderr);
    return 2;
  }
  g_display = wl_display_create();
  if (wl_display_add_socket(g_display, socket) != 0) {
    std::fprintf(stderr, "ovk-testcomp: cannot add socket %s\n", socket);
    return 1;
  }
  for (auto& [name, version] : globals) {
    const wl_interface* iface = known(name);
    if (!iface) {
      std::fprintf(stderr, "ovk-testcomp: unknown global %s\n", name.c_str());
      return 2;
    }
    if (version > iface->version) {
      // Offer more than our generated code knows: the name on the wire is all a client sees.
      g_raised.push_back(*iface);
      g_raised.back().version = version;
      iface = &g_raised.back();
    }
    wl_global* g = wl_global_create(g_display, iface, version, const_cast<wl_interface*>(iface), bind);
    if (name == "wl_output") g_outputs.push_back(g);
  }
  wl_event_loop_add_fd(wl_display_get_event_loop(g_display), 0, WL_EVENT_READABLE, on_stdin, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  wl_display_run(g_display);
  wl_display_destroy_clients(g_display);
  wl_display_destroy(g_display);
  return 0;
}
