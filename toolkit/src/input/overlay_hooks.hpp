#pragma once
// What input asks of the overlay list: dismiss messages, dismissing anchored popups and dropping an overlay
// surface the compositor closed. The least the input handlers need of overlay reconciliation.
#include <optional>

#include "ovk/geometry.hpp"
#include "ovk/message.hpp"
#include "ovk/overlay.hpp"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::input::overlay_hooks {

using event_loop::AppData;

// A copy of the dismiss message of the first declared overlay with this id (the list is asked afresh).
[[nodiscard]] std::optional<Message> overlay_dismiss_message(AppData& data, OverlayId id);
// Queues the dismiss message of every overlay anchored on a main-surface widget that `p` lies outside.
void dismiss_overlays_outside(AppData& data, Point p);
// Drops an overlay's surface; the pointer, touch points and tooltips on it move to the main surface.
void remove_overlay_surface(AppData& data, OverlayId id);

}  // namespace ovk::input::overlay_hooks
