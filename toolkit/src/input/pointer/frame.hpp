#pragma once
// The wl_pointer listener: events gather until their frame, then run in order on the surface under the
// pointer.
#include <wayland-client.h>

#include <optional>
#include <vector>

#include "input/pointer/state.hpp"

namespace ovk::input {
struct Context;
}  // namespace ovk::input

namespace ovk::input::pointer::frame {

void attach(Context& data, wl_pointer* pointer);
// Handles the events of one pointer frame in order.
void pointer_frame(Context& data, const std::vector<PointerEvent>& events);
// The toolkit surface the pointer is on; none after a leave, over a surface the toolkit does not know,
// or over an overlay destroyed since the pointer entered it.
[[nodiscard]] std::optional<SurfaceKey> pointer_key(const Context& data);
// The pointer device went away: its pending frame, hover, press, hold and button repeat are dropped.
void pointer_lost(Context& data);

}  // namespace ovk::input::pointer::frame
