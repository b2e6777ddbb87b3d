#include "event_loop/handlers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "event_loop/data_device.hpp"
#include "event_loop/frame.hpp"
#include "event_loop/outputs.hpp"
#include "event_loop/overlays_reconcile.hpp"
#include "input/seat.hpp"

namespace ovk::event_loop::handlers {
namespace {

// --- surfaces and their outputs --------------------------------------------------------------------

SurfaceState* state_of(AppData& data, const wl_surface* ws) {
  if (data.main.surface() == ws) return &data.main;
  for (auto& [id, st] : data.overlays) {
    if (st.surface() == ws) return &st;
  }
  for (auto& sec : data.secondaries) {
    if (sec.state.surface() == ws) return &sec.state;
  }
  return nullptr;
}

// This compositor generation has no preferred buffer scale event: a surface takes the largest scale of
// the outputs it is shown on.
void update_scale(AppData& data, SurfaceState& st) {
  std::int32_t scale = 1;
  for (wl_output* o : st.entered_outputs) {
    for (const Output& out : data.globals.outputs) {
      if (out.output.get() == o) scale = std::max(scale, out.scale);
    }
  }
  if (wl_surface* ws = st.surface()) data.scale_factor_changed(ws, scale);
}

void surface_enter(void* d, wl_surface* ws, wl_output* o) {
  auto* data = static_cast<AppData*>(d);
  SurfaceState* st = state_of(*data, ws);
  if (!st) return;
  if (std::find(st->entered_outputs.begin(), st->entered_outputs.end(), o) == st->entered_outputs.end()) {
    st->entered_outputs.push_back(o);
  }
  update_scale(*data, *st);
}
void surface_leave(void* d, wl_surface* ws, wl_output* o) {
  auto* data = static_cast<AppData*>(d);
  SurfaceState* st = state_of(*data, ws);
  if (!st) return;
  std::erase(st->entered_outputs, o);
  if (!st->entered_outputs.empty()) update_scale(*data, *st);
}
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
// The scale follows the entered outputs; these hints are not needed for it.
void surface_preferred_buffer_scale(void*, wl_surface*, std::int32_t) {}
void surface_preferred_buffer_transform(void*, wl_surface*, std::uint32_t) {}
#endif
const wl_surface_listener kSurfaceListener{
    .enter = surface_enter,
    .leave = surface_leave,
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    .preferred_buffer_scale = surface_preferred_buffer_scale,
    .preferred_buffer_transform = surface_preferred_buffer_transform,
#endif
};

void rescale_surfaces_on(AppData& data, wl_output* o) {
  auto visit = [&](SurfaceState& st) {
    if (std::find(st.entered_outputs.begin(), st.entered_outputs.end(), o) != st.entered_outputs.end()) {
      update_scale(data, st);
    }
  };
  visit(data.main);
  for (auto& [id, st] : data.overlays) visit(st);
  for (auto& sec : data.secondaries) visit(sec.state);
}

// --- xdg_wm_base -------------------------------------------------------------------------------------

void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener{
    .ping = wm_base_ping,
};

// --- wl_shm ------------------------------------------------------------------------------------------

void shm_format(void* d, wl_shm*, std::uint32_t format) {
  auto* data = static_cast<AppData*>(d);
  auto& f = data->globals.shm_formats;
  if (std::find(f.begin(), f.end(), format) == f.end()) f.push_back(format);
}
const wl_shm_listener kShmListener{
    .format = shm_format,
};

// --- xdg windows -------------------------------------------------------------------------------------

WindowRole* main_window(AppData& data) {
  return std::get_if<WindowRole>(&data.main.role);
}

// An overlay window takes the compositor's size, or keeps the size it asked for (in buffer pixels).
// A window overlay declared without a size is 480 × 320.
std::uint32_t overlay_window_side(std::uint32_t proposed, std::uint32_t requested, std::int32_t scale,
                                  std::uint32_t fallback) {
  if (proposed > 0) return proposed;
  if (requested == 0) return fallback;
  const double current = std::round(static_cast<double>(requested) / scale);
  return static_cast<std::uint32_t>(std::min(std::max(current, 1.0), 4294967295.0));
}

void xdg_surface_configure(void* d, xdg_surface* xs, std::uint32_t serial) {
  auto* data = static_cast<AppData*>(d);
  xdg_surface_ack_configure(xs, serial);
  for (auto& [id, s] : data->overlays) {
    auto* w = std::get_if<WindowRole>(&s.role);
    if (!w || w->xdg.get() != xs) continue;
    const std::int32_t scale = s.effective_scale();
    const std::uint32_t width = overlay_window_side(w->proposed_width, s.applied_width, scale, 480);
    const std::uint32_t height = overlay_window_side(w->proposed_height, s.applied_height, scale, 320);
    xdg_surface_set_window_geometry(xs, 0, 0, static_cast<std::int32_t>(width),
                                    static_cast<std::int32_t>(height));
    on_configure(s, data->globals.shm.get(), width, height);
    return;
  }
  // The main window, or a window nothing owns: each side the compositor leaves open takes the default.
  std::uint32_t width = 800, height = 600;
  if (WindowRole* w = main_window(*data)) {
    if (w->proposed_width > 0) width = w->proposed_width;
    if (w->proposed_height > 0) height = w->proposed_height;
  }
  xdg_surface_set_window_geometry(xs, 0, 0, static_cast<std::int32_t>(width),
                                  static_cast<std::int32_t>(height));
  data->configure_main_surface(width, height);
}
const xdg_surface_listener kXdgSurfaceListener{
    .configure = xdg_surface_configure,
};

void toplevel_configure(void* d, xdg_toplevel* t, std::int32_t w, std::int32_t h, wl_array*) {
  auto* data = static_cast<AppData*>(d);
  auto store = [&](WindowRole* win) {
    if (!win || win->toplevel.get() != t) return false;
    win->proposed_width = w > 0 ? static_cast<std::uint32_t>(w) : 0;
    win->proposed_height = h > 0 ? static_cast<std::uint32_t>(h) : 0;
    return true;
  };
  if (store(main_window(*data))) return;
  for (auto& [id, s] : data->overlays) {
    if (store(std::get_if<WindowRole>(&s.role))) return;
  }
}
void toplevel_close(void* d, xdg_toplevel* t) {
  auto* data = static_cast<AppData*>(d);
  for (auto& [id, s] : data->overlays) {
    auto* w = std::get_if<WindowRole>(&s.role);
    if (w && w->toplevel.get() == t) {
      // The surface stays until the application stops declaring the overlay.
      if (auto m = overlay_dismiss_message(*data, id)) data->pending.push_back(std::move(*m));
      return;
    }
  }
  data->exit = true;
}
void toplevel_configure_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevel_wm_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener{
    .configure = toplevel_configure,
    .close = toplevel_close,
#ifdef XDG_TOPLEVEL_CONFIGURE_BOUNDS_SINCE_VERSION
    .configure_bounds = toplevel_configure_bounds,
#endif
#ifdef XDG_TOPLEVEL_WM_CAPABILITIES_SINCE_VERSION
    .wm_capabilities = toplevel_wm_capabilities,
#endif
};

// --- popups ----------------------------------------------------------------------------------------

std::optional<OverlayId> popup_owner(const AppData& data, const void* object) {
  for (const auto& [id, s] : data.overlays) {
    const auto* p = std::get_if<PopupRole>(&s.role);
    if (p && (static_cast<const void*>(p->popup.get()) == object ||
              static_cast<const void*>(p->xdg.get()) == object))
      return id;
  }
  return std::nullopt;
}

void popup_configure(void* d, xdg_popup* popup, std::int32_t, std::int32_t, std::int32_t w, std::int32_t h) {
  auto* data = static_cast<AppData*>(d);
  // Where the compositor put the popup is its business; only the size matters here.
  if (auto id = popup_owner(*data, popup)) {
    auto& role = std::get<PopupRole>(data->overlays.at(*id).role);
    role.proposed_width = w;
    role.proposed_height = h;
  }
}
void popup_done(void* d, xdg_popup* popup) {
  auto* data = static_cast<AppData*>(d);
  if (auto id = popup_owner(*data, popup)) popup_dismissed(*data, *id);
}
void popup_repositioned(void*, xdg_popup*, std::uint32_t) {}
const xdg_popup_listener kPopupListener{
    .configure = popup_configure,
    .popup_done = popup_done,
#ifdef XDG_POPUP_REPOSITIONED_SINCE_VERSION
    .repositioned = popup_repositioned,
#endif
};

void xdg_surface_popup_configure(void* d, xdg_surface* xs, std::uint32_t serial) {
  auto* data = static_cast<AppData*>(d);
  xdg_surface_ack_configure(xs, serial);
  auto id = popup_owner(*data, xs);
  if (!id) return;
  SurfaceState& s = data->overlays.at(*id);
  const auto& role = std::get<PopupRole>(s.role);
  configure_popup(*data, s, role.proposed_width, role.proposed_height);
}
const xdg_surface_listener kXdgSurfacePopupListener{
    .configure = xdg_surface_popup_configure,
};

// --- layer surfaces ----------------------------------------------------------------------------------

void layer_configure(void* d, zwlr_layer_surface_v1* ls, std::uint32_t serial, std::uint32_t w,
                     std::uint32_t h) {
  auto* data = static_cast<AppData*>(d);
  zwlr_layer_surface_v1_ack_configure(ls, serial);
  w = std::max(w, 1u);
  h = std::max(h, 1u);
  auto owns = [ls](const SurfaceState& s) {
    auto* l = std::get_if<LayerRole>(&s.role);
    return l && l->layer.get() == ls;
  };
  if (owns(data->main)) {
    data->configure_main_surface(w, h);
    return;
  }
  for (auto& [id, s] : data->overlays) {
    if (owns(s)) {
      on_configure(s, data->globals.shm.get(), w, h);
      return;
    }
  }
  for (auto& sec : data->secondaries) {
    if (owns(sec.state)) {
      on_configure(sec.state, data->globals.shm.get(), w, h);
      return;
    }
  }
}
void layer_closed(void* d, zwlr_layer_surface_v1* ls) {
  auto* data = static_cast<AppData*>(d);
  auto owns = [ls](const SurfaceState& s) {
    auto* l = std::get_if<LayerRole>(&s.role);
    return l && l->layer.get() == ls;
  };
  if (std::erase_if(data->secondaries, [&](const SecondarySurface& sec) { return owns(sec.state); }) > 0)
    return;
  for (auto& [id, s] : data->overlays) {
    if (owns(s)) {
      remove_overlay_surface(*data, id);
      return;
    }
  }
  // The main surface, or one nothing owns: the shell cannot go on without its surface.
  data->exit = true;
}
const zwlr_layer_surface_v1_listener kLayerListener{
    .configure = layer_configure,
    .closed = layer_closed,
};

// --- outputs -----------------------------------------------------------------------------------------

void output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     const char*, const char*, std::int32_t) {}
void output_mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void output_done(void* d, wl_output* o) {
  auto* data = static_cast<AppData*>(d);
  new_output(*data, o);
  rescale_surfaces_on(*data, o);
}
void output_scale(void* d, wl_output* o, std::int32_t scale) {
  for (Output& out : static_cast<AppData*>(d)->globals.outputs) {
    if (out.output.get() == o) out.scale = scale;
  }
}
void output_name(void*, wl_output*, const char*) {}
void output_description(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{
    .geometry = output_geometry,
    .mode = output_mode,
#ifdef WL_OUTPUT_DONE_SINCE_VERSION
    .done = output_done,
#endif
#ifdef WL_OUTPUT_SCALE_SINCE_VERSION
    .scale = output_scale,
#endif
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
    .name = output_name,
#endif
#ifdef WL_OUTPUT_DESCRIPTION_SINCE_VERSION
    .description = output_description,
#endif
};

// --- frame callbacks ---------------------------------------------------------------------------------

void callback_done(void* d, wl_callback* cb, std::uint32_t) {
  auto* data = static_cast<AppData*>(d);
  auto it = data->frame_callbacks.find(cb);
  if (it == data->frame_callbacks.end()) return;
  SurfaceKey key = it->second;
  data->frame_callbacks.erase(it);
  wl_callback_destroy(cb);
  on_frame_done(*data, key);
}
const wl_callback_listener kCallbackListener{
    .done = callback_done,
};

}  // namespace

void attach_window_listeners(AppData& data, WindowRole& w) {
  wl_surface_add_listener(w.surface.get(), &kSurfaceListener, &data);
  xdg_surface_add_listener(w.xdg.get(), &kXdgSurfaceListener, &data);
  xdg_toplevel_add_listener(w.toplevel.get(), &kToplevelListener, &data);
}

void attach_popup_listeners(AppData& data, PopupRole& p) {
  wl_surface_add_listener(p.surface.get(), &kSurfaceListener, &data);
  xdg_surface_add_listener(p.xdg.get(), &kXdgSurfacePopupListener, &data);
  xdg_popup_add_listener(p.popup.get(), &kPopupListener, &data);
}

void popup_dismissed(AppData& data, OverlayId id) {
  if (auto m = overlay_dismiss_message(data, id)) data.pending.push_back(std::move(*m));
  remove_overlay_surface(data, id);
}

void configure_popup(AppData& data, SurfaceState& s, std::int32_t width, std::int32_t height) {
  on_configure(s, data.globals.shm.get(), static_cast<std::uint32_t>(std::max(width, 1)),
               static_cast<std::uint32_t>(std::max(height, 1)));
}

void attach_layer_listener(AppData& data, LayerRole& l) {
  wl_surface_add_listener(l.surface.get(), &kSurfaceListener, &data);
  zwlr_layer_surface_v1_add_listener(l.layer.get(), &kLayerListener, &data);
}

void attach_shm_listener(AppData& data) {
  wl_shm_add_listener(data.globals.shm.get(), &kShmListener, &data);
}

void attach_wm_base_listener(AppData& data) {
  if (data.globals.wm_base) xdg_wm_base_add_listener(data.globals.wm_base.get(), &kWmBaseListener, &data);
}

void bind_output(AppData& data, const GlobalInfo& g) {
  auto b = bind_entry(*data.registry, g, &wl_output_interface, 1, 4);
  if (!b) return;
  auto* o = static_cast<wl_output*>(b->proxy);
  data.globals.outputs.push_back(Output{g.name, b->version, Global<wl_output>(o)});
  wl_output_add_listener(o, &kOutputListener, &data);
}

void bind_seat(AppData& data, const GlobalInfo& g) {
  // The running library may know a newer seat than the headers the listeners were built with; the lower
  // of the two keeps every event the compositor may send inside the listener tables.
  const std::uint32_t highest = std::min<std::uint32_t>(10, kSeatVersionBuilt);
  auto b = bind_entry(*data.registry, g, &wl_seat_interface, 1, highest);
  if (!b) return;
  auto* s = static_cast<wl_seat*>(b->proxy);
  data.globals.seats.push_back(Seat{g.name, b->version, Global<wl_seat>(s), 0});
  input::seat::attach(data, data.globals.seats.back());
  data_device::create_for_seat(data, s);
}

void on_new_global(AppData& data, const GlobalInfo& g) {
  if (g.interface == wl_output_interface.name) bind_output(data, g);
  if (g.interface == wl_seat_interface.name) bind_seat(data, g);
}

void on_global_remove(AppData& data, std::uint32_t name) {
  auto& outs = data.globals.outputs;
  auto out = std::find_if(outs.begin(), outs.end(), [&](const Output& o) { return o.name == name; });
  if (out != outs.end()) {
    output_removed(data, out->output.get());
    outs.erase(out);
    return;
  }
  for (Seat& s : data.globals.seats) {
    if (s.name == name) input::seat::seat_removed(data, s);
  }
  std::erase_if(data.globals.seats, [&](const Seat& s) { return s.name == name; });
}

void request_frame_callback(AppData& data, wl_surface* surface, SurfaceKey key) {
  wl_callback* cb = wl_surface_frame(surface);
  wl_callback_add_listener(cb, &kCallbackListener, &data);
  data.frame_callbacks.emplace(cb, key);
}

}  // namespace ovk::event_loop::handlers
