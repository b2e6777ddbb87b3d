/*
 * Turns Wayland events into changes of the loop state. Each listener gets its record as user data:
 * a SurfaceLink for a surface's objects, the Output for an output, the FrameCallback for a frame
 * callback. Sizes and decoration modes are only stored when they arrive; the xdg_surface configure
 * that follows acknowledges the serial and applies them. An output is likewise announced only when
 * its description is complete. The functions in the last part bind globals, make the links and
 * hang the static listener tables on the proxies, so the records they pass must keep their
 * addresses while those proxies can deliver events.
 */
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

// Every listener of a surface's objects gets the surface's link. Until the state has taken its place
// the link points nowhere, and the event has nothing to change.
SurfaceLink& link_from(void* d) { return *static_cast<SurfaceLink*>(d); }

// This compositor generation has no preferred buffer scale event: a surface takes the largest scale of
// the outputs it is shown on.
void update_scale(const SurfaceLink& link) {
  // Starts at 1, so entered outputs with scales 1 and 2 give 2, and an entered output that has no
  // record in the list adds nothing.
  std::int32_t scale = 1;
  for (wl_output* o : link.state->entered_outputs) {
    for (const Output& out : link.data->globals.outputs) {
      if (out.output.get() == o) scale = std::max(scale, out.scale);
    }
  }
  if (link.state->surface()) link.data->scale_factor_changed(link, scale);
}

// An output is listed once, however often it is entered. The pointer is kept for comparison only
// and is not dereferenced here.
void surface_enter(void* d, wl_surface*, wl_output* o) {
  SurfaceLink& link = link_from(d);
  if (!link.state) return;
  auto& entered = link.state->entered_outputs;
  if (std::find(entered.begin(), entered.end(), o) == entered.end()) entered.push_back(o);
  update_scale(link);
}
void surface_leave(void* d, wl_surface*, wl_output* o) {
  SurfaceLink& link = link_from(d);
  if (!link.state) return;
  std::erase(link.state->entered_outputs, o);
  // When the last output is left the scale stays as it was. Recomputing over an empty list would
  // give 1, so a surface hidden on an output of scale 2 would be rescaled down and then up again
  // at the next enter.
  if (!link.state->entered_outputs.empty()) update_scale(link);
}
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
// The scale follows the entered outputs; these hints are not needed for it.
void surface_preferred_buffer_scale(void*, wl_surface*, std::int32_t) {}
void surface_preferred_buffer_transform(void*, wl_surface*, std::uint32_t) {}
#endif

// The address of this table also serves as a mark: link_of takes a surface for the loop's own only
// if its listener is exactly this one.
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
    if (std::find(st.entered_outputs.begin(), st.entered_outputs.end(), o) == st.entered_outputs.end()) return;
    // The link is used only if it already points at this very state; otherwise update_scale would
    // follow a null pointer or change another state.
    if (const SurfaceLink* link = st.link(); link && link->state == &st) update_scale(*link);
  };
  visit(data.main);
  for (auto& [id, st] : data.overlays) visit(st);
  for (auto& sec : data.secondaries) visit(sec.state);
}

// --- xdg_wm_base -------------------------------------------------------------------------------------

// The ping needs only the proxy it came on.
void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
  // The serial goes back unchanged; a client that leaves pings unanswered may be treated as
  // unresponsive.
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener{
    .ping = wm_base_ping,
};

// --- wl_shm ------------------------------------------------------------------------------------------

// Gets the format list it fills.
void shm_format(void* d, wl_shm*, std::uint32_t format) {
  auto& f = *static_cast<std::vector<std::uint32_t>*>(d);
  // A format announced again is not listed twice.
  if (std::find(f.begin(), f.end(), format) == f.end()) f.push_back(format);
}
const wl_shm_listener kShmListener{
    .format = shm_format,
};

// --- xdg windows -------------------------------------------------------------------------------------

WindowRole* main_window(AppData& data) {
  // Null when the main surface has another role, such as a layer surface.
  return std::get_if<WindowRole>(&data.main.role);
}

// An overlay window takes the compositor's size, or keeps the size it asked for (in buffer pixels).
// A window overlay declared without a size is 480 × 320.
std::uint32_t overlay_window_side(std::uint32_t proposed, std::uint32_t requested, std::int32_t scale,
                                  std::uint32_t fallback) {
  // Zero means that the compositor leaves this side to the client.
  if (proposed > 0) return proposed;
  if (requested == 0) return fallback;
  // From buffer pixels to logical size: 961 at scale 2 is 480.5 and becomes 481. The lower bound
  // turns 1 pixel at scale 3, which rounds to 0, into 1; the upper bound keeps the cast within 32
  // bits.
  const double current = std::round(static_cast<double>(requested) / scale);
  return static_cast<std::uint32_t>(std::min(std::max(current, 1.0), 4294967295.0));
}

void xdg_surface_configure(void* d, xdg_surface* xs, std::uint32_t serial) {
  SurfaceLink& link = link_from(d);
  AppData& data = *link.data;
  // Acknowledged before the overlay branch can return early, so the serial is answered even while
  // the link has no state yet.
  xdg_surface_ack_configure(xs, serial);
  if (link.key && !link.key->is_main()) {
    if (!link.state) return;
    SurfaceState& s = *link.state;
    const std::int32_t scale = s.effective_scale();
    // With another role both proposals count as 0, and the size already applied decides.
    auto* w = std::get_if<WindowRole>(&s.role);
    const std::uint32_t width = overlay_window_side(w ? w->proposed_width : 0, s.applied_width, scale, 480);
    const std::uint32_t height = overlay_window_side(w ? w->proposed_height : 0, s.applied_height, scale, 320);
    // Window geometry is in logical units, the same as the sides just worked out, not in buffer
    // pixels.
    xdg_surface_set_window_geometry(xs, 0, 0, static_cast<std::int32_t>(width),
                                    static_cast<std::int32_t>(height));
    on_configure(s, data.globals.shm.get(), width, height);
    return;
  }
  // The main window: each side the compositor leaves open takes the default.
  std::uint32_t width = 800, height = 600;
  bool server_side = false;
  if (WindowRole* w = main_window(data)) {
    // The sides are judged separately: a proposal of 1024 × 0 gives 1024 × 600.
    if (w->proposed_width > 0) width = w->proposed_width;
    if (w->proposed_height > 0) height = w->proposed_height;
    server_side = w->server_side;
  }
  // Settles the title bar height first, so that it is in place when the main surface is
  // configured.
  apply_decoration_mode(data, server_side);
  xdg_surface_set_window_geometry(xs, 0, 0, static_cast<std::int32_t>(width),
                                  static_cast<std::int32_t>(height));
  data.configure_main_surface(width, height);
}
const xdg_surface_listener kXdgSurfaceListener{
    .configure = xdg_surface_configure,
};

void toplevel_configure(void* d, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
  SurfaceLink& link = link_from(d);
  if (!link.state) return;
  if (auto* win = std::get_if<WindowRole>(&link.state->role)) {
    // Stored only, until the xdg_surface configure that closes the sequence. Zero and negative
    // values both become 0, which the reader takes as an open side; a cast negative would be a
    // huge width.
    win->proposed_width = w > 0 ? static_cast<std::uint32_t>(w) : 0;
    win->proposed_height = h > 0 ? static_cast<std::uint32_t>(h) : 0;
  }
}
void toplevel_close(void* d, xdg_toplevel*) {
  SurfaceLink& link = link_from(d);
  AppData& data = *link.data;
  if (link.key && !link.key->is_main()) {
    // The surface stays until the application stops declaring the overlay.
    if (auto m = overlay_dismiss_message(data, link.key->id)) data.pending.push_back(std::move(*m));
    return;
  }
  // Closing the main window only raises the flag; nothing is torn down during the dispatch.
  data.exit = true;
}
// libwayland aborts when an event meets a null listener entry, so events without use here still
// get an empty handler.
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

// The compositor's choice of who draws the title bar; it takes effect at the xdg_surface configure.
void decoration_configure(void* d, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
  SurfaceLink& link = link_from(d);
  if (!link.state) return;
  // Any mode other than server-side clears the flag, which gives the main window its own title bar
  // again.
  if (auto* win = std::get_if<WindowRole>(&link.state->role))
    win->server_side = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
}
const zxdg_toplevel_decoration_v1_listener kDecorationListener{
    .configure = decoration_configure,
};

// --- popups ----------------------------------------------------------------------------------------

// Popups are always overlays.
std::optional<OverlayId> popup_owner(const SurfaceLink& link) {
  // A value also promises that link.state is set, and the popup handlers dereference it on that
  // ground without a further check.
  if (!link.state || !link.key || link.key->is_main()) return std::nullopt;
  return link.key->id;
}

void popup_configure(void* d, xdg_popup*, std::int32_t, std::int32_t, std::int32_t w, std::int32_t h) {
  SurfaceLink& link = link_from(d);
  // Where the compositor put the popup is its business; only the size matters here.
  if (!popup_owner(link)) return;
  // Kept signed and unchecked here; configure_popup raises the sides to at least 1 when they are
  // applied.
  if (auto* role = std::get_if<PopupRole>(&link.state->role)) {
    role->proposed_width = w;
    role->proposed_height = h;
  }
}
void popup_done(void* d, xdg_popup*) {
  SurfaceLink& link = link_from(d);
  // The id is a copy, so it does not depend on the link, which belongs to the surface that
  // popup_dismissed removes.
  if (auto id = popup_owner(link)) popup_dismissed(*link.data, *id);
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
  SurfaceLink& link = link_from(d);
  xdg_surface_ack_configure(xs, serial);
  if (!popup_owner(link)) return;
  SurfaceState& s = *link.state;
  // Reads the size that popup_configure stored earlier in the same sequence.
  const auto* role = std::get_if<PopupRole>(&s.role);
  if (!role) return;
  configure_popup(*link.data, s, role->proposed_width, role->proposed_height);
}
const xdg_surface_listener kXdgSurfacePopupListener{
    .configure = xdg_surface_popup_configure,
};

// --- layer surfaces ----------------------------------------------------------------------------------

void layer_configure(void* d, zwlr_layer_surface_v1* ls, std::uint32_t serial, std::uint32_t w,
                     std::uint32_t h) {
  SurfaceLink& link = link_from(d);
  AppData& data = *link.data;
  zwlr_layer_surface_v1_ack_configure(ls, serial);
  // A layer configure may carry 0 for a side left to the client. It becomes 1 here, so 1920 × 0 is
  // applied as 1920 × 1 and no empty size goes further.
  w = std::max(w, 1u);
  h = std::max(h, 1u);
  if (link.key && link.key->is_main()) {
    data.configure_main_surface(w, h);
    return;
  }
  // Overlays and the wallpapers of further outputs, which have no key, both end here.
  if (link.state) on_configure(*link.state, data.globals.shm.get(), w, h);
}
void layer_closed(void* d, zwlr_layer_surface_v1*) {
  SurfaceLink& link = link_from(d);
  AppData& data = *link.data;
  if (!link.key) {
    // A further output's wallpaper; erasing it frees this link, so nothing reads it after.
    const SurfaceState* gone = link.state;
    // The entry is recognised by the address of the state inside it. A link whose state is still
    // null matches none.
    std::erase_if(data.secondaries, [gone](const SecondarySurface& sec) { return &sec.state == gone; });
    return;
  }
  if (!link.key->is_main()) {
    remove_overlay_surface(data, link.key->id);
    return;
  }
  // The main surface: the shell cannot go on without its surface.
  data.exit = true;
}
const zwlr_layer_surface_v1_listener kLayerListener{
    .configure = layer_configure,
    .closed = layer_closed,
};

// --- outputs -----------------------------------------------------------------------------------------

void output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     const char*, const char*, std::int32_t) {}
void output_mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
// The toolkit hears of an output once its description is complete, and again after every change.
void output_described(Output& out) {
  // Both parts of the description must be in. Without an output manager bind_output does not set
  // awaiting_xdg, and the wl_output's own done is enough.
  if (out.awaiting_output_done || out.awaiting_xdg) return;
  new_output(*out.data, out.output.get());
  // A changed scale reaches the surfaces here, after the toolkit has been told of the output.
  rescale_surfaces_on(*out.data, out.output.get());
}

// Each gets the output's own record.
void output_done(void* d, wl_output*) {
  Output& out = *static_cast<Output*>(d);
  out.awaiting_output_done = false;
  // From version 3 on, the wl_output's done also ends the xdg-output's description. A done that
  // comes before any xdg-output event covers the wl_output alone: awaiting_xdg stays true and
  // nothing is announced. Once a position or size has set xdg_heard, the next done clears the wait
  // and announces the output.
  if (out.xdg && out.xdg_heard && zxdg_output_v1_get_version(out.xdg.get()) >= 3) {
    out.awaiting_xdg = false;
    out.xdg_heard = false;
  }
  output_described(out);
}
void output_scale(void* d, wl_output*, std::int32_t scale) {
  // Only stored; no surface is rescaled before the description is complete.
  static_cast<Output*>(d)->scale = scale;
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

// The logical geometry and the names are not used; they only tell that the xdg-output has spoken.
void xdg_output_heard(Output& out) {
  out.xdg_heard = true;
}
void xdg_output_position(void* d, zxdg_output_v1*, std::int32_t, std::int32_t) {
  xdg_output_heard(*static_cast<Output*>(d));
}
void xdg_output_size(void* d, zxdg_output_v1*, std::int32_t, std::int32_t) {
  xdg_output_heard(*static_cast<Output*>(d));
}
void xdg_output_text(void* d, zxdg_output_v1*, const char*) {
  xdg_output_heard(*static_cast<Output*>(d));
}
// Sent only before version 3.
void xdg_output_done(void* d, zxdg_output_v1*) {
  Output& out = *static_cast<Output*>(d);
  out.awaiting_xdg = false;
  out.xdg_heard = false;
  output_described(out);
}
const zxdg_output_v1_listener kXdgOutputListener{
    .logical_position = xdg_output_position,
    .logical_size = xdg_output_size,
    .done = xdg_output_done,
    .name = xdg_output_text,
    .description = xdg_output_text,
};

// --- frame callbacks ---------------------------------------------------------------------------------

// Gets the callback's record; erasing it from the loop's list frees the record, so it is read first.
void callback_done(void* d, wl_callback* cb, std::uint32_t) {
  const FrameCallback f = *static_cast<FrameCallback*>(d);
  // The entry goes before the proxy does, because a destroyed callback's address may come back as
  // the key of a later request. on_frame_done runs last, so a request made from there finds the
  // old callback already gone.
  f.data->frame_callbacks.erase(cb);
  wl_callback_destroy(cb);
  on_frame_done(*f.data, f.key);
}
const wl_callback_listener kCallbackListener{
    .done = callback_done,
};

}  // namespace

}  // namespace ovk::event_loop::handlers

namespace ovk::event_loop {

// Null for no surface and for one with a foreign listener. A link returned from here can still
// have a null state, so callers have to check it.
const SurfaceLink* link_of(const wl_surface* surface) {
  if (!surface) return nullptr;
  auto* proxy = reinterpret_cast<wl_proxy*>(const_cast<wl_surface*>(surface));
  // Only a surface with the loop's own listener carries a link; any other user data is not ours to read.
  if (wl_proxy_get_listener(proxy) != static_cast<const void*>(&handlers::kSurfaceListener)) return nullptr;
  return static_cast<const SurfaceLink*>(wl_proxy_get_user_data(proxy));
}

}  // namespace ovk::event_loop

namespace ovk::event_loop::handlers {

SurfaceLink* link_surface(AppData& data, wl_surface* surface, std::optional<SurfaceKey> key,
                          std::unique_ptr<SurfaceLink>& slot) {
  // The link sits on the heap, so the pointer given to the listeners stays valid when the role
  // that owns the slot is moved. Assigning frees any link the slot held before, so no live
  // listener may still use that one.
  slot = std::make_unique<SurfaceLink>(SurfaceLink{&data, nullptr, key});
  wl_surface_add_listener(surface, &kSurfaceListener, slot.get());
  return slot.get();
}

void attach_window_listeners(AppData& data, WindowRole& w, SurfaceKey key) {
  // One link serves the surface, the xdg_surface, the toplevel and the decoration, so setting its
  // state once makes it visible to all their handlers.
  SurfaceLink* link = link_surface(data, w.surface.get(), key, w.link);
  xdg_surface_add_listener(w.xdg.get(), &kXdgSurfaceListener, link);
  xdg_toplevel_add_listener(w.toplevel.get(), &kToplevelListener, link);
  if (w.decoration) zxdg_toplevel_decoration_v1_add_listener(w.decoration.get(), &kDecorationListener, link);
}

void apply_decoration_mode(AppData& data, bool server_side) {
  const float inset = server_side ? 0.0f : data.main.configured_title_bar_height;
  // Configures come often, at every step of a resize for instance; an unchanged height must not
  // cause a relayout and a new view each time. The exact comparison works because the height is
  // only ever copied here, not calculated.
  if (inset == data.main.title_bar_height) return;
  data.main.title_bar_height = inset;
  data.main.needs_relayout = true;
  data.view_flag = true;
}

void attach_popup_listeners(AppData& data, PopupRole& p, OverlayId id) {
  SurfaceLink* link = link_surface(data, p.surface.get(), SurfaceKey::overlay(id), p.link);
  xdg_surface_add_listener(p.xdg.get(), &kXdgSurfacePopupListener, link);
  xdg_popup_add_listener(p.popup.get(), &kPopupListener, link);
}

void popup_dismissed(AppData& data, OverlayId id) {
  // The message is asked for while the overlay still has its surface. An overlay without a message
  // loses its surface all the same.
  if (auto m = overlay_dismiss_message(data, id)) data.pending.push_back(std::move(*m));
  remove_overlay_surface(data, id);
}

void configure_popup(AppData& data, SurfaceState& s, std::int32_t width, std::int32_t height) {
  // Raised to 1 before the cast, since -5 would otherwise turn into 4294967291.
  on_configure(s, data.globals.shm.get(), static_cast<std::uint32_t>(std::max(width, 1)),
               static_cast<std::uint32_t>(std::max(height, 1)));
}

void attach_layer_listener(AppData& data, LayerRole& l, std::optional<SurfaceKey> key) {
  SurfaceLink* link = link_surface(data, l.surface.get(), key, l.link);
  zwlr_layer_surface_v1_add_listener(l.layer.get(), &kLayerListener, link);
}

void attach_shm_listener(AppData& data) {
  // The listener writes straight into the list inside the loop state, so that state must not move
  // while the wl_shm proxy is in use.
  wl_shm_add_listener(data.globals.shm.get(), &kShmListener, &data.globals.shm_formats);
}

void attach_wm_base_listener(AppData& data) {
  if (data.globals.wm_base) xdg_wm_base_add_listener(data.globals.wm_base.get(), &kWmBaseListener, nullptr);
}

void bind_output(AppData& data, const GlobalInfo& g) {
  auto b = bind_entry(*data.registry, g, &wl_output_interface, 1, 4);
  // An output that cannot be bound within versions 1 to 4 is left out, and the loop goes on
  // without it.
  if (!b) return;
  auto* o = static_cast<wl_output*>(b->proxy);
  Output& out = data.globals.outputs.emplace_back(Output{g.name, b->version, platform::OutputPtr(o), 1, &data});
  // The record itself becomes the user data, so this code relies on the list keeping its elements
  // in place when others are added or removed.
  wl_output_add_listener(o, &kOutputListener, &out);
  if (zxdg_output_manager_v1* manager = data.globals.output_manager.get()) {
    out.xdg.reset(zxdg_output_manager_v1_get_xdg_output(manager, o));
    zxdg_output_v1_add_listener(out.xdg.get(), &kXdgOutputListener, &out);
    // Set after the listener is added, yet in time: events are delivered only during a dispatch,
    // not while this runs.
    out.awaiting_xdg = true;
  }
}

void bind_seat(AppData& data, const GlobalInfo& g) {
  auto b = bind_entry(*data.registry, g, &wl_seat_interface, 1, 7);
  if (!b) return;
  auto* s = static_cast<wl_seat*>(b->proxy);
  data.globals.seats.push_back(Seat{g.name, b->version, platform::SeatPtr(s), 0});
  // Gets the record stored in the list, so what it sets up belongs to the seat that stays.
  input::seat::attach(data, data.globals.seats.back());
  data_device::create_for_seat(data, s);
}

void on_new_global(AppData& data, const GlobalInfo& g) {
  // Compared by interface name; a late global of any other interface is passed over.
  if (g.interface == wl_output_interface.name) bind_output(data, g);
  if (g.interface == wl_seat_interface.name) bind_seat(data, g);
}

void on_global_remove(AppData& data, std::uint32_t name) {
  auto& outs = data.globals.outputs;
  auto out = std::find_if(outs.begin(), outs.end(), [&](const Output& o) { return o.name == name; });
  if (out != outs.end()) {
    // Runs before the erase, because the record owns the wl_output that is passed along.
    output_removed(data, out->output.get());
    outs.erase(out);
    return;
  }
  for (Seat& s : data.globals.seats) {
    if (s.name != name) continue;
    input::seat::seat_removed(data, s);
    data.seat_gone(s.seat.get());
  }
  // Erased after the loop, since removing a seat inside it would disturb the iteration. A name
  // that matches nothing changes nothing.
  std::erase_if(data.globals.seats, [&](const Seat& s) { return s.name == name; });
}

void request_frame_callback(AppData& data, wl_surface* surface, SurfaceKey key) {
  wl_callback* cb = wl_surface_frame(surface);
  // The listener gets the address of the stored record, not of the temporary; callback_done copies
  // it and erases it. The callback fires for the surface's next commit, which is not made here.
  FrameCallback& f = data.frame_callbacks.insert_or_assign(cb, FrameCallback{&data, key}).first->second;
  wl_callback_add_listener(cb, &kCallbackListener, &f);
}

}  // namespace ovk::event_loop::handlers
