#pragma once
// Applies what the gesture recogniser returns: queued messages, the application's gesture operations and
// redraw requests, on the surface where the contact happened.
#include <vector>

#include "input/gesture.hpp"
#include "ovk/geometry.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::input::dispatch {

using event_loop::AppData;

// Thresholds and size of a surface, asked anew for every motion and release.
[[nodiscard]] gesture::GestureConfig gesture_config(AppData& data, SurfaceKey key);
// Whether an item drag runs on the main surface or any overlay.
[[nodiscard]] bool dragging_anywhere(const AppData& data);
// Top-left of a surface in main-surface logical px; (0, 0) for the main surface, popups and windows.
[[nodiscard]] Point surface_origin(const AppData& data, SurfaceKey key);

void dispatch_motion_outcome(AppData& data, SurfaceKey key, const gesture::MotionOutcome& outcome);
void dispatch_release_outcomes(AppData& data, SurfaceKey key, std::vector<gesture::ReleaseOutcome> outcomes);

// Sets the dirty and full-redraw flags of one surface.
void mark(AppData& data, SurfaceKey key);
void mark_overlays(AppData& data);

}  // namespace ovk::input::dispatch
