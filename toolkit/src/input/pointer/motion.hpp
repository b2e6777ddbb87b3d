#pragma once
// Pointer enter, motion and axis: hover, delayed tooltips, a drag that starts by moving, the gesture of a
// held left button, and wheel scrolling of scroll regions.
#include "input/fwd.hpp"
#include "input/pointer/state.hpp"

namespace ovk::input::pointer::motion {

inline constexpr float kDragStartDistance = 24.0f;

void enter(Context& data, SurfaceKey key, const pointer_event::Enter& e);
// The pointer left `key`: nothing there is hovered any more.
void leave(Context& data, SurfaceKey key);
// New view trees replace the main surface's or the overlays' widgets: their hover is forgotten.
void views_rebuilt(Context& data, bool main_view, bool overlay_views);
// After a paint: the surface under the pointer hovers the widget of its new tree that lies there.
void refresh_hover(Context& data);
void motion(Context& data, SurfaceKey key, const pointer_event::Motion& e);
void axis(Context& data, SurfaceKey key, const pointer_event::Axis& e);
// Removes a shown tooltip (asking for the overlays again) and drops a pending one.
void hide_tooltips(Context& data);

}  // namespace ovk::input::pointer::motion
