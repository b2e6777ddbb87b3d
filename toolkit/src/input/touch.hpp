#pragma once
// Touch input: each surface follows the first finger that went down on it through the gesture recogniser;
// further fingers are only remembered. Events wait for their frame, except that the last finger lifting
// completes the frame at once.
#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "input/fwd.hpp"
#include "input/state.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input {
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

}  // namespace ovk::input

namespace ovk::input::touch {

// The touch part of the loop state: the surface each finger went down on and the frame being gathered.
struct TouchState {
  std::map<std::int32_t, SurfaceKey> surfaces;
  TouchQueue queue;
};

void attach(Context& data, wl_touch* touch);

// The surface an event names: a toolkit surface by its key, a wallpaper surface of a further output, or a
// surface the toolkit does not know (a subsurface, a destroyed overlay); events on the last two are ignored.
[[nodiscard]] Target target_for(const Context& data, const wl_surface* surface);

// Frame assembly, on the touch part alone. An event joins the frame being gathered; true when it
// completes that frame: the last finger down lifted (some compositors send no frame after it).
[[nodiscard]] bool gather(TouchState& touch, TouchEvent event);
// The gathered frame's events in order; the fingers down stay down.
[[nodiscard]] std::vector<TouchEvent> take_frame(TouchState& touch);
// The sequence was cancelled or the device went: gathered events and fingers down are forgotten.
void drop_frame(TouchState& touch);

// Event grouping, as the listener feeds it: a completed frame is handled at once.
void queue_event(Context& data, TouchEvent event);
void frame(Context& data);
void cancel(Context& data);

// One event of a processed frame.
void handle(Context& data, const TouchEvent& event);

// Ends every gesture as its release would (contact::end), then drops every touch and press; true when
// anything was in progress.
bool reset_touch_state(Context& data);
// Returns one surface to idle.
void clear_press_state(event_loop::SurfaceState& s);

}  // namespace ovk::input::touch
