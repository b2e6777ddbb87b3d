#pragma once
// The pointer's part of the loop state: the surface it is on, where it is, the serials requests need, the
// frame being gathered with its scroll amounts, the tooltips it schedules and the cursor it last showed.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draw/records.hpp"
#include "input/pointer/cursor_image.hpp"
#include "input/state.hpp"
#include "ovk/element/types.hpp"
#include "ovk/geometry.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input {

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

}  // namespace ovk::input

namespace ovk::input::pointer {

struct PointerState {
  SurfaceKey surface = SurfaceKey::main();  // the surface of the last handled pointer event
  // Where the pointer entered: nowhere before the first enter and after a leave.
  Target target{SurfaceKey::main(), false, true};
  Point position;  // logical, on the pointer's surface
  std::uint32_t enter_serial = 0;
  std::uint32_t press_serial = 0;
  // The left button went down where an overlay takes input but on the main surface, or on the text
  // context menu; its release ends nothing.
  bool press_withheld = false;

  // The frame being gathered, and the scrolling its axis events add up to.
  std::vector<PointerEvent> frame;
  pointer_event::AxisSource axis_source = pointer_event::AxisSource::None;
  float axis_h = 0;
  float axis_v = 0;
  bool axis_pending = false;

  std::optional<PendingTooltip> pending_tooltip;
  std::optional<ActiveTooltip> active_tooltip;

  std::optional<CursorShape> last_cursor_shape;  // none: nothing sent since the last enter
  cursor_image::ThemedCursor themed_cursor;      // the image where no cursor-shape device exists
};

}  // namespace ovk::input::pointer
