#pragma once
// The wl_pointer listener: events gather until their frame, then run in order on the surface under the
// pointer.
#include <wayland-client.h>

#include <optional>
#include <vector>

#include "input/fwd.hpp"
#include "input/pointer/state.hpp"

namespace ovk::input::pointer::frame {

void attach(Context& data, wl_pointer* pointer);

// Frame assembly, on the pointer part alone. Scrolling along a wl_pointer axis, and the source it comes
// from, add up until the frame ends.
void add_axis(PointerState& pointer, std::uint32_t axis, float value);
void set_axis_source(PointerState& pointer, std::uint32_t source);
// The gathered frame's events, the scrolling they add up to as one axis event at the end; the pointer
// part is ready for the next frame.
[[nodiscard]] std::vector<PointerEvent> take_frame(PointerState& pointer);
// The device went: what the frame had gathered is dropped.
void drop_frame(PointerState& pointer);

// Handles the events of one pointer frame in order.
void pointer_frame(Context& data, const std::vector<PointerEvent>& events);
// The toolkit surface the pointer is on; none after a leave, over a surface the toolkit does not know,
// or over an overlay destroyed since the pointer entered it.
[[nodiscard]] std::optional<SurfaceKey> pointer_key(const Context& data);
// The pointer device went away: its pending frame and hover are dropped, and a held button's gesture ends
// as its release would (contact::end), hold and repeat included.
void pointer_lost(Context& data);

}  // namespace ovk::input::pointer::frame
