#include "input/touch.hpp"

#include <algorithm>
#include <utility>

#include "event_loop/surface.hpp"
#include "input/context.hpp"
#include "input/contact.hpp"
#include "input/dispatch/outcomes.hpp"
#include "input/repeat/button.hpp"

namespace ovk::input::touch {
namespace {

// The surface a touch point went down on, while it is still there; none for a point that went down
// elsewhere (a wallpaper surface, a surface the toolkit does not know) or whose overlay has gone.
std::optional<SurfaceKey> key_of(const Context& data, std::int32_t id) {
  auto it = data.touch.surfaces.find(id);
  if (it == data.touch.surfaces.end()) return std::nullopt;
  const SurfaceKey key = it->second;
  if (!key.is_main() && !data.overlays.contains(key.id)) return std::nullopt;
  return key;
}

Point to_buffer(const event_loop::SurfaceState& s, float x, float y) {
  const auto scale = static_cast<float>(s.effective_scale());
  return {x * scale, y * scale};
}

void down(Context& data, const touch_event::Down& e) {
  data.contact.last_serial = e.serial;
  // A subsurface, an overlay on its way out or a wallpaper surface: no widget of ours is under it, and
  // its coordinates mean nothing on the main surface.
  if (e.target.ignored()) return;
  const SurfaceKey key = e.target.key;
  if (!key.is_main() && !data.overlays.contains(key.id)) return;
  const Point p = to_buffer(data.surface(key), e.x, e.y);
  // Not followed at all: its motions and its lift are then ignored too.
  if (contact::meant_for_overlay(data, key, p)) return;
  data.touch.surfaces[e.id] = key;
  data.contact.last_position = p;
  {
    SurfaceInput& si = data.surface_mut(key).input;
    if (si.touch_owner == e.id) return;
    if (si.touch_owner) {
      si.secondary_touches[e.id] = p;
      return;
    }
    si.touch_owner = e.id;
  }
  if (contact::taken_by_menu(data, key, p)) {
    // The finger stays the menu's: it drives no gesture, and its lift releases nothing on the surface
    // beneath (on an overlay's empty space that would dismiss the overlay).
    if (!data.has_surface(key)) return;
    SurfaceInput& si = data.surface_mut(key).input;
    si.touch_owner.reset();
    si.secondary_touches[e.id] = p;
    return;
  }
  contact::begin(data, key, p, false);
}

void motion(Context& data, const touch_event::Motion& e) {
  const std::optional<SurfaceKey> found = key_of(data, e.id);
  if (!found) return;
  const SurfaceKey key = *found;
  event_loop::SurfaceState& s = data.surface_mut(key);
  const Point p = to_buffer(s, e.x, e.y);
  if (s.input.touch_owner != e.id) {
    s.input.secondary_touches[e.id] = p;
    return;
  }
  data.contact.last_position = p;
  contact::move(data, key, p);
}

void up(Context& data, const touch_event::Up& e) {
  const std::optional<SurfaceKey> found = key_of(data, e.id);
  data.touch.surfaces.erase(e.id);
  if (!found) return;
  const SurfaceKey key = *found;
  event_loop::SurfaceState& s = data.surface_mut(key);
  if (s.input.touch_owner != e.id) {
    s.input.secondary_touches.erase(e.id);
    return;
  }
  const bool dragging = dispatch::dragging_anywhere(data);
  // Up carries no position: the release happens where the last touch event was.
  const Point p = data.contact.last_position;
  const gesture::GestureConfig config = dispatch::gesture_config(data, key);
  s.dirty = true;
  s.input.touch_owner.reset();
  auto outcomes = gesture::finish(s.input.gesture, s.layout.records, config, dragging, p.x, p.y);
  dispatch::dispatch_release_outcomes(data, key, std::move(outcomes));
  repeat::cancel_button_repeat(data);
}

void process(Context& data) {
  for (const TouchEvent& e : take_frame(data.touch)) handle(data, e);
}

// --- listener ------------------------------------------------------------------------------------------

void on_down(void* d, wl_touch*, std::uint32_t serial, std::uint32_t, wl_surface* surface, std::int32_t id,
             wl_fixed_t x, wl_fixed_t y) {
  auto& data = *static_cast<Context*>(d);
  queue_event(data, touch_event::Down{serial, target_for(data, surface), id,
                                      static_cast<float>(wl_fixed_to_double(x)),
                                      static_cast<float>(wl_fixed_to_double(y))});
}
void on_up(void* d, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id) {
  queue_event(*static_cast<Context*>(d), touch_event::Up{id});
}
void on_motion(void* d, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
  queue_event(*static_cast<Context*>(d), touch_event::Motion{id, static_cast<float>(wl_fixed_to_double(x)),
                                                             static_cast<float>(wl_fixed_to_double(y))});
}
void on_frame(void* d, wl_touch*) {
  frame(*static_cast<Context*>(d));
}
void on_cancel(void* d, wl_touch*) {
  cancel(*static_cast<Context*>(d));
}
void on_shape(void* d, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {
  queue_event(*static_cast<Context*>(d), touch_event::Other{});
}
void on_orientation(void* d, wl_touch*, std::int32_t, wl_fixed_t) {
  queue_event(*static_cast<Context*>(d), touch_event::Other{});
}
const wl_touch_listener kTouchListener{
    .down = on_down,
    .up = on_up,
    .motion = on_motion,
    .frame = on_frame,
    .cancel = on_cancel,
#ifdef WL_TOUCH_SHAPE_SINCE_VERSION
    .shape = on_shape,
#endif
#ifdef WL_TOUCH_ORIENTATION_SINCE_VERSION
    .orientation = on_orientation,
#endif
};

}  // namespace

void attach(Context& data, wl_touch* touch) {
  wl_touch_add_listener(touch, &kTouchListener, &data);
}

Target target_for(const Context&, const wl_surface* surface) {
  const event_loop::SurfaceLink* link = event_loop::link_of(surface);
  if (!link) return Target{SurfaceKey::main(), false, true};
  // A surface of ours without a key is the wallpaper of a further output.
  if (!link->key) return Target{SurfaceKey::main(), true, false};
  return Target{*link->key, false, false};
}

bool gather(TouchState& touch, TouchEvent event) {
  TouchQueue& q = touch.queue;
  bool complete = false;
  if (const auto* d = std::get_if<touch_event::Down>(&event)) {
    auto it = std::lower_bound(q.down.begin(), q.down.end(), d->id);
    if (it == q.down.end() || *it != d->id) q.down.insert(it, d->id);
  } else if (const auto* u = std::get_if<touch_event::Up>(&event)) {
    std::erase(q.down, u->id);
    complete = q.down.empty();
  }
  q.events.push_back(std::move(event));
  return complete;
}

std::vector<TouchEvent> take_frame(TouchState& touch) {
  return std::exchange(touch.queue.events, {});
}

void drop_frame(TouchState& touch) {
  touch.queue.events.clear();
  touch.queue.down.clear();
}

void queue_event(Context& data, TouchEvent event) {
  if (gather(data.touch, std::move(event))) process(data);
}

void frame(Context& data) {
  process(data);
}

void cancel(Context& data) {
  drop_frame(data.touch);
  reset_touch_state(data);
}

void handle(Context& data, const TouchEvent& event) {
  if (const auto* d = std::get_if<touch_event::Down>(&event)) down(data, *d);
  if (const auto* m = std::get_if<touch_event::Motion>(&event)) motion(data, *m);
  if (const auto* u = std::get_if<touch_event::Up>(&event)) up(data, *u);
}

void clear_press_state(event_loop::SurfaceState& s) {
  s.input.secondary_touches.clear();
  s.input.touch_owner.reset();
  s.input.gesture = gesture::GestureState{};
}

bool reset_touch_state(Context& data) {
  auto live_touch = [](const event_loop::SurfaceState& s) {
    return s.input.touch_owner || !s.input.secondary_touches.empty();
  };
  bool stale = live_touch(data.main) || !data.touch.surfaces.empty();
  for (const auto& [id, s] : data.overlays) stale = stale || live_touch(s);
  // Every gesture ends before its state goes, as its release would where it was last seen: a pan
  // settles, a pull opens or closes, a drag drops.
  std::vector<SurfaceKey> keys{SurfaceKey::main()};
  for (const auto& [id, s] : data.overlays) keys.push_back(SurfaceKey::overlay(id));
  for (const SurfaceKey key : keys) contact::end(data, key);
  clear_press_state(data.main);
  for (auto& [id, s] : data.overlays) clear_press_state(s);
  data.touch.surfaces.clear();
  repeat::cancel_button_repeat(data);
  return stale;
}

}  // namespace ovk::input::touch
