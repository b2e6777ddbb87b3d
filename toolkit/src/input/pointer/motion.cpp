#include "input/pointer/motion.hpp"

#include <cmath>

#include "input/context.hpp"
#include "input/contact.hpp"
#include "input/cursor.hpp"
#include "input/dispatch/outcomes.hpp"
#include "input/pointer/frame.hpp"
#include "input/pointer/tooltip.hpp"
#include "input/repeat/button.hpp"

namespace ovk::input::pointer::motion {
namespace {

Point to_buffer(const event_loop::SurfaceState& s, Point logical) {
  const auto scale = static_cast<float>(s.effective_scale());
  return {logical.x * scale, logical.y * scale};
}

bool is_slider(const gesture::Records& records, std::optional<draw::NodeIndex> node) {
  const draw::WidgetRecord* r = node ? gesture::record_for(records, *node) : nullptr;
  return r && r->interaction.as<interaction::Slider>();
}

// The hovered widget becomes `hit` (none: nothing hovered).
void set_hover(Context& data, SurfaceKey key, const draw::WidgetRecord* hit) {
  event_loop::SurfaceState& s = data.surface_mut(key);
  const std::optional<draw::NodeIndex> now = hit ? std::optional(hit->node) : std::nullopt;
  if (now == s.hovered) return;
  const std::optional<draw::NodeIndex> before = s.hovered;
  s.hovered = now;
  // Hover looks are partial repaints; sliders have none.
  if ((before && !is_slider(s.layout.records, before)) || (now && !is_slider(s.layout.records, now))) {
    s.dirty = true;
  }
  if (!hit) {
    hide_tooltips(data);
  } else if (hit->tooltip) {
    if (tooltip::schedule(data.pointer, key, *hit, data.clock.now())) data.overlays_flag = true;
  } else {
    tooltip::unschedule(data.pointer);
  }
}

void hover(Context& data, SurfaceKey key, Point p) {
  set_hover(data, key, gesture::hit_test(data.surface(key).layout.records, p.x, p.y));
}

// A press on an item with a drag message starts its drag once the pointer has moved far enough, without
// waiting for the hold.
bool drag_by_moving(Context& data, SurfaceKey key, Point p) {
  event_loop::SurfaceState& s = data.surface_mut(key);
  gesture::GestureState& g = s.input.gesture;
  if (!g.hold_point || !g.drag_message) return false;
  if (!(std::hypot(p.x - g.hold_point->x, p.y - g.hold_point->y) > kDragStartDistance)) return false;
  Message drag = std::move(*g.drag_message);
  const Point at = *g.hold_point;
  g.drag_message.reset();
  g.hold_point.reset();
  g.hold_started.reset();
  g.hold_message.reset();
  g.text_field.reset();
  g.dragging = true;
  s.dirty = s.needs_relayout = true;
  data.app->update(std::move(drag));
  const Point o = dispatch::surface_origin(data, key);
  data.app->drag_motion(at.x + o.x, at.y + o.y);
  data.view_flag = data.overlays_flag = true;
  repeat::cancel_button_repeat(data);
  return true;
}

}  // namespace

void hide_tooltips(Context& data) {
  if (tooltip::hide(data.pointer)) data.overlays_flag = true;
}

void leave(Context& data, SurfaceKey key) {
  set_hover(data, key, nullptr);
}

void views_rebuilt(Context& data, bool main_view, bool overlay_views) {
  // Node indices belong to the tree they were laid out from: a hover kept across a rebuild could light up
  // another widget. Once the new tree is laid out, refresh_hover finds the widget under the pointer.
  if (main_view) data.main.hovered.reset();
  if (overlay_views) {
    for (auto& [id, s] : data.overlays) s.hovered.reset();
  }
}

void refresh_hover(Context& data) {
  const std::optional<SurfaceKey> key = frame::pointer_key(data);
  if (!key) return;
  event_loop::SurfaceState& s = data.surface_mut(*key);
  // Not painted yet: its records are still those of the old tree.
  if (s.hovered || s.dirty) return;
  const Point p = to_buffer(s, data.pointer.position);
  const draw::WidgetRecord* hit = gesture::hit_test(s.layout.records, p.x, p.y);
  if (!hit) return;
  // The same pointer over a new tree: the hover look and cursor come back, the tooltip is left as it was.
  s.hovered = hit->node;
  if (!is_slider(s.layout.records, s.hovered)) s.dirty = true;
  cursor::update_cursor_shape(data, *key);
}

void enter(Context& data, SurfaceKey key, const pointer_event::Enter& e) {
  data.pointer.enter_serial = e.serial;
  data.pointer.position = Point{e.x, e.y};
  data.pointer.last_cursor_shape.reset();
  cursor::update_cursor_shape(data, key);
}

void motion(Context& data, SurfaceKey key, const pointer_event::Motion& e) {
  data.pointer.position = Point{e.x, e.y};
  const Point p = to_buffer(data.surface(key), data.pointer.position);
  data.contact.last_position = p;
  hover(data, key, p);
  drag_by_moving(data, key, p);
  // Without a held button the gesture has no anchor and this changes nothing (unless a drag or slider
  // is active).
  contact::move(data, key, p);
  cursor::update_cursor_shape(data, key);
}

void axis(Context& data, SurfaceKey key, const pointer_event::Axis& e) {
  event_loop::SurfaceState& s = data.surface_mut(key);
  const Point p = to_buffer(s, data.pointer.position);
  const draw::ScrollRegion* region = nullptr;
  for (const auto& r : s.layout.scroll_regions) {
    if (p.x >= r.rect.x && p.x <= r.rect.right() && p.y >= r.rect.y && p.y <= r.rect.bottom()) {
      region = &r;
      break;
    }
  }
  // Wheel notches come in logical units of about 10 per notch; touchpads report pixels.
  const float factor = e.source == pointer_event::AxisSource::Wheel ? 10.0f : 1.0f;
  const float dh = e.horizontal * factor, dv = e.vertical * factor;
  s.dirty = s.needs_relayout = true;
  if (!region) {
    data.view_flag = data.overlays_flag = true;
    return;
  }
  auto& off = s.layout.scroll_offsets[region->node];
  switch (region->axis) {
    case draw::ScrollAxis::Both:
      off.first = std::max(off.first + dh, 0.0f);
      off.second = std::max(off.second + dv, 0.0f);
      break;
    case draw::ScrollAxis::Horizontal:
      // The vertical wheel scrolls horizontal regions too.
      off.first = std::max(off.first + dh + dv, 0.0f);
      break;
    case draw::ScrollAxis::Vertical:
      off.second = std::max(off.second + dv, 0.0f);
      break;
  }
}

}  // namespace ovk::input::pointer::motion
