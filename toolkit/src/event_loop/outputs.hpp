#pragma once
// Outputs: the main layer surface goes on the first output announced, every further output gets a
// secondary surface showing the application's secondary view.
#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

inline constexpr const char* kMainLayerNamespace = "ovk-wayland";
inline constexpr const char* kOverlayNamespace = "ovk-overlay";
inline constexpr const char* kSecondaryNamespace = "ovk-secondary";

// Creates the layer surface of a PendingLayer role on `output` (none: the compositor picks) and returns
// true; any other role is left alone and gives false.
bool realize_layer_surface(AppData& data, SurfaceState& s, SurfaceKey key, wl_output* output);

// An output was announced, or its description changed.
void new_output(AppData& data, wl_output* output);
// An output went away: its secondary surfaces go with it; if it carried the main surface, the main
// surface is described again and shown on the next output, so the shell never vanishes.
void output_removed(AppData& data, wl_output* output);

}  // namespace ovk::event_loop

namespace ovk::event_loop {
// The description of the main layer surface: background layer, all four edges, sized by the compositor.
[[nodiscard]] LayerSpec default_main_layer_spec();
}  // namespace ovk::event_loop
