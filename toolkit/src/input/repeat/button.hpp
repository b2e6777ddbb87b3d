#pragma once
// Auto-repeat of held buttons: the press message again after the keyboard repeat delay, then every 120 ms.
#include "draw/records.hpp"
#include "input/fwd.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::repeat {

void start_button_repeat(Context& data, SurfaceKey key, draw::NodeIndex node);
void cancel_button_repeat(Context& data);

}  // namespace ovk::input::repeat
