#pragma once
// The Wayland event handlers of the runtime's own objects. They run during the dispatch step of a loop
// turn, change surface state and queue messages; they never paint.
#include "event_loop/app_data.hpp"

namespace ovk::event_loop::handlers {

void attach_window_listeners(AppData& data, WindowRole& w);
void attach_layer_listener(AppData& data, LayerRole& l);
void attach_popup_listeners(AppData& data, PopupRole& p);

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
void bind_seat(AppData& data, const GlobalInfo& g);

// Frame callbacks carry the surface they pace; see frame scheduling.
void request_frame_callback(AppData& data, wl_surface* surface, SurfaceKey key);

}  // namespace ovk::event_loop::handlers
