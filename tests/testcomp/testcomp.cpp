// ovk-testcomp --socket NAME [--size WxH] --global IFACE:VERSION ...
//
// Offers exactly the listed globals. Every request is answered generically (new objects are created,
// destructor requests destroy) and printed on standard output, one line each:
//   bind IFACE VERSION
//   req IFACE.REQUEST ARG...
// Just enough is sent back for a client to come up: shm formats, seat capabilities, one output, and a
// configure for each window and layer surface. Lines on standard input drive it:
//   close              send xdg_toplevel.close to every window
//   popup-done         send xdg_popup.popup_done to every popup
//   error IFACE        post protocol error 0 "injected by test" on the first object of IFACE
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
//   quit               exit
#include <unistd.h>
#include <wayland-server.h>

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
#include "wlr-layer-shell-unstable-v1-server-protocol.h"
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

int dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* msg, wl_argument* args);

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

void after_create(wl_resource* parent, const wl_message* msg, wl_resource* child) {
  if (is(child, "xdg_toplevel")) {
    wl_array states;
    wl_array_init(&states);
    xdg_toplevel_send_configure(child, 0, 0, &states);
    wl_array_release(&states);
    xdg_surface_send_configure(parent, g_serial++);
  } else if (is(child, "zwlr_layer_surface_v1")) {
    zwlr_layer_surface_v1_send_configure(child, g_serial++, static_cast<std::uint32_t>(g_width),
                                         static_cast<std::uint32_t>(g_height));
  } else if (is(child, "wl_callback") && std::strcmp(msg->name, "frame") == 0) {
    g_frame_callbacks[parent].push_back(child);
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
        } else {
          close(args[i].h);
        }
        break;
    }
    ++i;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);

  wl_client* client = wl_resource_get_client(res);
  for (auto& [iface, id] : created) {
    wl_resource* child = track(client, iface, wl_resource_get_version(res), id);
    after_create(res, msg, child);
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
    wl_seat_send_capabilities(r, 0);
  } else if (is(r, "wl_output")) {
    wl_output_send_geometry(r, 0, 0, 60, 120, 0, "ovk", "testcomp", 0);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, g_width, g_height, 60000);
    if (version >= 2) {
      wl_output_send_scale(r, 1);
      wl_output_send_done(r);
    }
  } else if (is(r, "ext_foreign_toplevel_list_v1")) {
    g_toplevel_lists.push_back(r);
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

void command(const std::string& cmd) {
  if (cmd == "quit") {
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
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    std::string val = argv[i + 1];
    if (opt == "--socket") {
      socket = argv[i + 1];
    } else if (opt == "--size") {
      std::sscanf(val.c_str(), "%dx%d", &g_width, &g_height);
    } else if (opt == "--global") {
      auto colon = val.find(':');
      globals.emplace_back(val.substr(0, colon),
                           colon == std::string::npos ? 1 : std::atoi(val.c_str() + colon + 1));
    }
  }
  if (!socket) {
    std::fputs("usage: ovk-testcomp --socket NAME [--size WxH] --global IFACE:VERSION ...\n", stderr);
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
