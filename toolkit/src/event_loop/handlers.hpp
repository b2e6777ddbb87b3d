#pragma once
// The Wayland event handlers of the runtime's own objects. They run during the dispatch step of a loop
// turn, change surface state and queue messages; they never paint.
#include <wayland-client-protocol.h>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop::handlers {

// Makes a link for the surface known by `key` into `slot` and hangs the surface's listener on it; from
// then on `link_of(surface)` finds it.
SurfaceLink* link_surface(AppData& data, wl_surface* surface, std::optional<SurfaceKey> key,
                          std::unique_ptr<SurfaceLink>& slot);
// Each gives the role a link for the surface known by `key` (none: a further output's wallpaper) and
// hangs the listeners of its objects on it; the state made with the role points the link at itself.
void attach_window_listeners(AppData& data, WindowRole& w, SurfaceKey key);
// The main window's title bar at each configure: none where the compositor draws its own (server-side
// decorations), else the height it was made with. A change lays out and rebuilds the main view.
void apply_decoration_mode(AppData& data, bool server_side);
void attach_layer_listener(AppData& data, LayerRole& l, std::optional<SurfaceKey> key);
void attach_popup_listeners(AppData& data, PopupRole& p, OverlayId id);

// The compositor dismissed an overlay's popup: its dismiss message is queued and its surface removed (the
// next reconciliation makes it again while the application still declares it).
void popup_dismissed(AppData& data, OverlayId id);
// A popup's xdg_surface configure, with the size of the popup configure before it; sizes below 1 are 1.
void configure_popup(AppData& data, SurfaceState& s, std::int32_t width, std::int32_t height);
void attach_shm_listener(AppData& data);
void attach_wm_base_listener(AppData& data);

// Outputs and seats announced after start-up, and removals.
void on_new_global(AppData& data, const GlobalInfo& g);
void on_global_remove(AppData& data, std::uint32_t name);
void bind_output(AppData& data, const GlobalInfo& g);
// Binds at the lower of what the compositor advertises and 7: every seat event the toolkit acts on is
// there by then; later versions add only what it has no use for (high-resolution wheel steps, scroll
// direction) or let the compositor repeat keys beside the toolkit's own repeat.
void bind_seat(AppData& data, const GlobalInfo& g);

// Frame callbacks carry the surface they pace; see frame scheduling.
void request_frame_callback(AppData& data, wl_surface* surface, SurfaceKey key);

}  // namespace ovk::event_loop::handlers
