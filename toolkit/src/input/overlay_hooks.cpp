/*
 * Compares a point on the main surface with the overlays, once by the widget an overlay is
 * anchored on and once by the area the overlay itself covers. The first check queues dismiss
 * messages in data.pending; the second only answers and changes nothing.
 */
#include "input/overlay_hooks.hpp"

#include <cstdint>
#include <cstring>
#include <variant>

#include "input/context.hpp"
#include "input/dispatch/outcomes.hpp"

namespace ovk::input::overlay_hooks {

void dismiss_overlays_outside(Context& data, Point p) {
  for (const OverlaySpec& decl : data.app->overlays()) {
    if (!decl.anchor_widget || !decl.dismiss) continue;
    bool inside = false;
    for (const auto& r : data.main.layout.records) {
      // Keys are compared by their characters, not by pointer, and the first record with the key
      // decides. If no record has it, inside stays false and the dismiss message is queued.
      if (r.key && std::strcmp(*r.key, *decl.anchor_widget) == 0) {
        inside = p.x >= r.rect.x && p.x <= r.rect.right() && p.y >= r.rect.y && p.y <= r.rect.bottom();
        break;
      }
    }
    if (!inside) data.pending.push_back(*decl.dismiss);
  }
}

bool covered_by_overlay(const Context& data, Point p) {
  // The main surface is a background layer or a window; windows sit above the two lower layers.
  const std::uint8_t lowest_above = std::holds_alternative<event_loop::WindowRole>(data.main.role) ? 2 : 1;
  const auto main_scale = static_cast<float>(data.main.effective_scale());
  // Overlay sizes and anchors are in logical units, so the buffer position is divided first: x =
  // 300 at scale 1.5 becomes 200.
  const float x = p.x / main_scale, y = p.y / main_scale;
  const auto mw = static_cast<float>(data.main.logical_width), mh = static_cast<float>(data.main.logical_height);
  for (const auto& [id, s] : data.overlays) {
    const bool layer = std::holds_alternative<event_loop::LayerRole>(s.role) ||
                       std::holds_alternative<event_loop::LayerSpec>(s.role);
    if (!layer || s.layer < lowest_above || !s.anchors) continue;
    // An empty region takes no input at all, while an absent one means that the whole overlay
    // does.
    if (s.input_region && s.input_region->empty()) continue;
    // Until the compositor configures it, the overlay is the size it asked for, or stretched between
    // two opposite anchors.
    auto length = [&](std::uint32_t configured, std::uint32_t asked, bool stretched, float whole) {
      if (s.configured) return static_cast<float>(configured);
      if (asked > 0) return static_cast<float>(asked) / main_scale;
      return stretched ? whole : 0.0f;
    };
    const float ow = length(s.logical_width, s.applied_width, s.anchors->left && s.anchors->right, mw);
    const float oh = length(s.logical_height, s.applied_height, s.anchors->top && s.anchors->bottom, mh);
    const Point o = dispatch::anchored_origin(*s.anchors, mw, mh, ow, oh);
    const float lx = x - o.x, ly = y - o.y;
    // The right and bottom edges are outside, so an overlay of length 0 covers nothing.
    if (!(lx >= 0 && ly >= 0 && lx < ow && ly < oh)) continue;
    if (!s.input_region) return true;
    // The region is in the overlay's physical pixels.
    const auto scale = static_cast<float>(s.effective_scale());
    // The overlay may have another scale than the main surface, so its own is used here: a local x
    // of 10 at scale 2 is tested as 20.
    const Point at{lx * scale, ly * scale};
    for (const Rect& r : *s.input_region) {
      if (r.contains(at)) return true;
    }
  }
  return false;
}

}  // namespace ovk::input::overlay_hooks
