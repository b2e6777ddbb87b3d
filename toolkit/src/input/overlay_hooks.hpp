#pragma once
// What input asks of the overlay list: dismiss messages, dismissing anchored popups and dropping an overlay
// surface the compositor closed. The least the input handlers need of overlay reconciliation.
#include <optional>

#include "input/fwd.hpp"
#include "ovk/geometry.hpp"
#include "ovk/message.hpp"
#include "ovk/overlay.hpp"

namespace ovk::input::overlay_hooks {

// Queues the dismiss message of every overlay anchored on a main-surface widget that `p` lies outside.
void dismiss_overlays_outside(Context& data, Point p);

}  // namespace ovk::input::overlay_hooks
