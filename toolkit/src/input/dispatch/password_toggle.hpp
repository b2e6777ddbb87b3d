#pragma once
// The eye toggle of password fields: the rightmost 38 px of the field, or all of a narrower one.
#include "draw/records.hpp"
#include "input/fwd.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::dispatch {

// A press at (x, y) on the field `node`: when it hits the toggle, queues the toggle's message, marks the
// surface and returns true.
bool password_toggle_hit(Context& data, SurfaceKey key, draw::NodeIndex node, float x, float y);

}  // namespace ovk::input::dispatch
