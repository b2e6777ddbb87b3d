#include "input/overlay_hooks.hpp"

#include <cstring>

#include "event_loop/app_data.hpp"

namespace ovk::input::overlay_hooks {

std::optional<Message> overlay_dismiss_message(AppData& data, OverlayId id) {
  for (const OverlaySpec& spec : data.app->overlays()) {
    if (spec.id == id) return spec.dismiss;
  }
  return std::nullopt;
}

void dismiss_overlays_outside(AppData& data, Point p) {
  for (const OverlaySpec& spec : data.app->overlays()) {
    if (!spec.anchor_widget || !spec.dismiss) continue;
    bool inside = false;
    for (const auto& r : data.main.layout.records) {
      if (r.key && std::strcmp(*r.key, *spec.anchor_widget) == 0) {
        inside = p.x >= r.rect.x && p.x <= r.rect.right() && p.y >= r.rect.y && p.y <= r.rect.bottom();
        break;
      }
    }
    if (!inside) data.pending.push_back(*spec.dismiss);
  }
}

void remove_overlay_surface(AppData& data, OverlayId id) {
  if (auto it = data.overlays.find(id); it != data.overlays.end()) {
    // A drag running on the overlay carries on from the main surface.
    const SurfaceInput& gone = it->second.input;
    if (gone.gesture.dragging) {
      SurfaceInput& main = data.main.input;
      main.gesture.dragging = true;
      main.gesture.hold_point = gone.gesture.hold_point;
      if (!main.touch_owner) main.touch_owner = gone.touch_owner;
    }
    data.overlays.erase(it);
  }
  const SurfaceKey gone = SurfaceKey::overlay(id);
  SeatInput& in = data.input;
  if (in.pointer_surface == gone) in.pointer_surface = SurfaceKey::main();
  for (auto& [touch, key] : in.touch_surfaces) {
    if (key == gone) key = SurfaceKey::main();
  }
  if (in.pending_tooltip && in.pending_tooltip->key == gone) in.pending_tooltip.reset();
}

}  // namespace ovk::input::overlay_hooks
