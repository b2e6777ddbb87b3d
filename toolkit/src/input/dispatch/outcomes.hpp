#pragma once
// Applies what the gesture recogniser returns: queued messages, the application's gesture operations and
// redraw requests, on the surface where the contact happened.
#include <vector>

#include "input/fwd.hpp"
#include "input/gesture.hpp"
#include "ovk/geometry.hpp"
#include "ovk/overlay.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::dispatch {

// Thresholds and size of a surface, asked anew for every motion and release.
[[nodiscard]] gesture::GestureConfig gesture_config(Context& data, SurfaceKey key);
// Whether an item drag runs on the main surface or any overlay.
[[nodiscard]] bool dragging_anywhere(const Context& data);
// Top-left of a surface in main-surface logical px; (0, 0) for the main surface, popups and windows.
[[nodiscard]] Point surface_origin(const Context& data, SurfaceKey key);
// Top-left of a layer surface of width `ow` and height `oh` that the compositor places by its anchors on
// an output of the main surface's size `mw` × `mh` (all logical px).
[[nodiscard]] Point anchored_origin(const Anchors& anchors, float mw, float mh, float ow, float oh);

void dispatch_motion_outcome(Context& data, SurfaceKey key, const gesture::MotionOutcome& outcome);
void dispatch_release_outcomes(Context& data, SurfaceKey key, std::vector<gesture::ReleaseOutcome> outcomes);

// Sets the dirty and full-redraw flags of one surface.
void mark(Context& data, SurfaceKey key);
void mark_overlays(Context& data);

}  // namespace ovk::input::dispatch
