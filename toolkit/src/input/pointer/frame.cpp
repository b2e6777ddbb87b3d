#include "input/pointer/frame.hpp"

#include <utility>

#include "input/contact.hpp"
#include "input/context.hpp"
#include "input/pointer/motion.hpp"
#include "input/pointer/press.hpp"
#include "input/touch.hpp"

namespace ovk::input::pointer::frame {
namespace {

float to_float(wl_fixed_t v) {
  return static_cast<float>(wl_fixed_to_double(v));
}

// The surface an event names, while it is still there.
std::optional<SurfaceKey> live_key(const Context& data, const Target& t) {
  if (t.ignored()) return std::nullopt;
  // An overlay destroyed under the pointer: its events mean nothing elsewhere until the next enter.
  if (!t.key.is_main() && !data.overlays.contains(t.key.id)) return std::nullopt;
  return t.key;
}

void flush(Context& data) {
  pointer_frame(data, take_frame(data.pointer));
}

// Seats older than version 5 send no frame events: every event is a frame of its own.
void push(Context& data, wl_pointer* p, PointerEvent e) {
  data.pointer.frame.push_back(std::move(e));
  if (wl_pointer_get_version(p) < WL_POINTER_FRAME_SINCE_VERSION) flush(data);
}

void on_enter(void* d, wl_pointer* p, std::uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
  auto& data = *static_cast<Context*>(d);
  push(data, p, pointer_event::Enter{serial, touch::target_for(data, s), to_float(x), to_float(y)});
}
void on_leave(void* d, wl_pointer* p, std::uint32_t, wl_surface* s) {
  auto& data = *static_cast<Context*>(d);
  push(data, p, pointer_event::Leave{touch::target_for(data, s)});
}
void on_motion(void* d, wl_pointer* p, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  push(*static_cast<Context*>(d), p, pointer_event::Motion{to_float(x), to_float(y)});
}
void on_button(void* d, wl_pointer* p, std::uint32_t serial, std::uint32_t, std::uint32_t button,
               std::uint32_t state) {
  push(*static_cast<Context*>(d), p,
       pointer_event::Button{serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED});
}
void on_axis(void* d, wl_pointer* p, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
  auto& data = *static_cast<Context*>(d);
  add_axis(data.pointer, axis, to_float(value));
  if (wl_pointer_get_version(p) < WL_POINTER_FRAME_SINCE_VERSION) flush(data);
}
void on_frame(void* d, wl_pointer*) {
  flush(*static_cast<Context*>(d));
}
void on_axis_source(void* d, wl_pointer*, std::uint32_t source) {
  set_axis_source(static_cast<Context*>(d)->pointer, source);
}
void on_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void on_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void on_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
void on_axis_relative_direction(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
#endif

const wl_pointer_listener kPointerListener{
    .enter = on_enter,
    .leave = on_leave,
    .motion = on_motion,
    .button = on_button,
    .axis = on_axis,
#ifdef WL_POINTER_FRAME_SINCE_VERSION
    .frame = on_frame,
#endif
#ifdef WL_POINTER_AXIS_SOURCE_SINCE_VERSION
    .axis_source = on_axis_source,
#endif
#ifdef WL_POINTER_AXIS_STOP_SINCE_VERSION
    .axis_stop = on_axis_stop,
#endif
#ifdef WL_POINTER_AXIS_DISCRETE_SINCE_VERSION
    .axis_discrete = on_axis_discrete,
#endif
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
    .axis_value120 = on_axis_value120,
#endif
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
    .axis_relative_direction = on_axis_relative_direction,
#endif
};

}  // namespace

void attach(Context& data, wl_pointer* pointer) {
  wl_pointer_add_listener(pointer, &kPointerListener, &data);
}

void add_axis(PointerState& pointer, std::uint32_t axis, float value) {
  (axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? pointer.axis_h : pointer.axis_v) += value;
  pointer.axis_pending = true;
}

void set_axis_source(PointerState& pointer, std::uint32_t source) {
  using S = pointer_event::AxisSource;
  switch (source) {
    case WL_POINTER_AXIS_SOURCE_WHEEL:
      pointer.axis_source = S::Wheel;
      break;
    case WL_POINTER_AXIS_SOURCE_FINGER:
      pointer.axis_source = S::Finger;
      break;
    case WL_POINTER_AXIS_SOURCE_CONTINUOUS:
      pointer.axis_source = S::Continuous;
      break;
    case WL_POINTER_AXIS_SOURCE_WHEEL_TILT:
      pointer.axis_source = S::WheelTilt;
      break;
    default:
      pointer.axis_source = S::None;
      break;
  }
}

std::vector<PointerEvent> take_frame(PointerState& pointer) {
  if (pointer.axis_pending) {
    pointer.frame.emplace_back(pointer_event::Axis{pointer.axis_h, pointer.axis_v, pointer.axis_source});
    pointer.axis_h = pointer.axis_v = 0;
    pointer.axis_pending = false;
  }
  pointer.axis_source = pointer_event::AxisSource::None;
  return std::exchange(pointer.frame, {});
}

void drop_frame(PointerState& pointer) {
  pointer.frame.clear();
  pointer.axis_h = pointer.axis_v = 0;
  pointer.axis_pending = false;
  pointer.axis_source = pointer_event::AxisSource::None;
}

std::optional<SurfaceKey> pointer_key(const Context& data) {
  return live_key(data, data.pointer.target);
}

void pointer_frame(Context& data, const std::vector<PointerEvent>& events) {
  PointerState& in = data.pointer;
  for (const PointerEvent& e : events) {
    if (const auto* en = std::get_if<pointer_event::Enter>(&e)) {
      in.target = en->target;
    } else if (const auto* leave = std::get_if<pointer_event::Leave>(&e)) {
      // The button held as the pointer leaves gets no release here: the press ends now, as its release
      // would where the pointer last was. A drag goes on, to wherever the pointer goes.
      if (const auto left = live_key(data, leave->target)) {
        const gesture::GestureState& g = data.surface(*left).input.gesture;
        if (g.pointer_press && !g.dragging) contact::end(data, *left);
      }
      in.press_withheld = false;
      // Hover and tooltips change only with motion over a surface: the hovered widget keeps its look and a
      // pending tooltip still comes up when due. Until the next enter nothing of the pointer's counts.
      in.target = Target{SurfaceKey::main(), false, true};
      continue;
    }
    const std::optional<SurfaceKey> key = pointer_key(data);
    if (!key) continue;
    in.surface = *key;
    if (const auto* en = std::get_if<pointer_event::Enter>(&e)) motion::enter(data, *key, *en);
    if (const auto* m = std::get_if<pointer_event::Motion>(&e)) motion::motion(data, *key, *m);
    if (const auto* b = std::get_if<pointer_event::Button>(&e)) press::button(data, *key, *b);
    if (const auto* a = std::get_if<pointer_event::Axis>(&e)) motion::axis(data, *key, *a);
  }
}

void pointer_lost(Context& data) {
  PointerState& in = data.pointer;
  drop_frame(in);
  if (const auto key = pointer_key(data)) motion::leave(data, *key);
  in.target = Target{SurfaceKey::main(), false, true};
  in.last_cursor_shape.reset();
  in.press_withheld = false;
  // A button held on a vanished pointer never gets its release: what it moved ends as the release would,
  // a drag included, and its press, hold and repeat end here.
  std::vector<SurfaceKey> pressed;
  if (data.main.input.gesture.pointer_press) pressed.push_back(SurfaceKey::main());
  for (const auto& [id, s] : data.overlays)
    if (s.input.gesture.pointer_press) pressed.push_back(SurfaceKey::overlay(id));
  for (const SurfaceKey key : pressed) {
    contact::end(data, key);
    event_loop::SurfaceState& s = data.surface_mut(key);
    s.dirty = s.needs_relayout = true;
  }
}

}  // namespace ovk::input::pointer::frame
