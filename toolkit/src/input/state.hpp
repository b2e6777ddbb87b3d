#pragma once
// Input state kept by the loop: per surface (the gesture and the touch point driving it) and per seat
// (devices, touch routing, pointer, tooltips, cursor shape, repeat timer).
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cursor-shape-v1-client-protocol.h"
#include "input/double_tap.hpp"
#include "input/gesture.hpp"
#include "input/pointer/cursor_image.hpp"
#include "ovk/element/types.hpp"
#include "ovk/surface_key.hpp"
#include "platform/wl.hpp"

namespace ovk::input {

using Clock = std::chrono::steady_clock;

struct SurfaceInput {
  gesture::GestureState gesture;
  std::optional<std::int32_t> touch_owner;          // the touch id driving `gesture`
  std::map<std::int32_t, Point> secondary_touches;  // further fingers, only remembered
};

// Where an event landed: a surface with a key, a wallpaper surface of a further output, or a surface the
// toolkit does not know (a subsurface, an overlay already destroyed). Only the first kind is handled.
struct Target {
  SurfaceKey key = SurfaceKey::main();
  bool secondary = false;
  bool unknown = false;
  [[nodiscard]] bool ignored() const { return secondary || unknown; }
};

namespace touch_event {
struct Down {
  std::uint32_t serial = 0;
  Target target;
  std::int32_t id = 0;
  float x = 0;
  float y = 0;
};
struct Up {
  std::int32_t id = 0;
};
struct Motion {
  std::int32_t id = 0;
  float x = 0;
  float y = 0;
};
struct Other {};  // shape and orientation: queued in order, then ignored
}  // namespace touch_event
using TouchEvent = std::variant<touch_event::Down, touch_event::Up, touch_event::Motion, touch_event::Other>;

// Touch events wait for their frame; the last finger lifting completes the frame at once.
struct TouchQueue {
  std::vector<TouchEvent> events;
  std::vector<std::int32_t> down;  // ids currently down, ascending
};

namespace pointer_event {
struct Enter {
  std::uint32_t serial = 0;
  Target target;
  float x = 0;
  float y = 0;
};
struct Leave {
  Target target;
};
struct Motion {
  float x = 0;
  float y = 0;
};
struct Button {
  std::uint32_t serial = 0;
  std::uint32_t button = 0;
  bool pressed = false;
};
enum class AxisSource : std::uint8_t { None, Wheel, Finger, Continuous, WheelTilt };
struct Axis {
  float horizontal = 0;
  float vertical = 0;
  AxisSource source = AxisSource::None;
};
}  // namespace pointer_event
using PointerEvent = std::variant<pointer_event::Enter, pointer_event::Leave, pointer_event::Motion,
                                  pointer_event::Button, pointer_event::Axis>;

struct ActiveTooltip {
  std::string text;
  SurfaceKey key;
  Rect rect;
};

struct PendingTooltip {
  std::string text;
  SurfaceKey key;
  draw::NodeIndex node = 0;
  Rect rect;
  Clock::time_point show_at;
};

struct CursorShapeDeviceDeleter {
  void operator()(wp_cursor_shape_device_v1* d) const { wp_cursor_shape_device_v1_destroy(d); }
};

struct SeatInput {
  // Devices: one of each kind for the whole program, with the seat that announced it.
  platform::WlProxy<wl_pointer> pointer;
  wl_seat* pointer_seat = nullptr;
  platform::WlProxy<wl_touch> touch;
  wl_seat* touch_seat = nullptr;
  std::unique_ptr<wp_cursor_shape_device_v1, CursorShapeDeviceDeleter> cursor_shape_device;

  // Touch routing.
  std::map<std::int32_t, SurfaceKey> touch_surfaces;
  TouchQueue touch_queue;

  // Shared by touch and pointer.
  Point last_position;
  std::uint32_t last_serial = 0;
  DoubleTap double_tap;
  std::optional<std::uint64_t> button_repeat;  // the armed repeat timer

  // Pointer.
  SurfaceKey pointer_surface = SurfaceKey::main();  // the surface of the last handled pointer event
  // Where the pointer entered: nowhere before the first enter and after a leave.
  Target pointer_target{SurfaceKey::main(), false, true};
  Point pointer_position;                           // logical, on the pointer's surface
  std::uint32_t enter_serial = 0;
  std::uint32_t press_serial = 0;
  std::vector<PointerEvent> pointer_frame;
  pointer_event::AxisSource axis_source = pointer_event::AxisSource::None;
  float axis_h = 0;
  float axis_v = 0;
  bool axis_pending = false;
  std::optional<PendingTooltip> pending_tooltip;
  std::optional<ActiveTooltip> active_tooltip;
  std::optional<CursorShape> last_cursor_shape;       // none: nothing sent since the last enter
  pointer::cursor_image::ThemedCursor themed_cursor;  // the image where no cursor-shape device exists

  // The clock of presses, holds, double taps and tooltips; tests replace it.
  Clock::time_point (*now)() = &Clock::now;
};

}  // namespace ovk::input
