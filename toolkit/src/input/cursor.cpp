/*
 * Picks one shape by priority and sends it only when it differs from the last one sent.
 * update_cursor_shape first makes sure the pointer is on a surface that still exists, then asks
 * cursor_shape_for, where a refused drop beats whatever shape_over finds. PointerState links the
 * steps: it holds the position, the enter serial and the last shape sent.
 */
#include "input/cursor.hpp"

#include "input/context.hpp"
#include "input/gesture.hpp"
#include "input/pointer/cursor_image.hpp"
#include "input/pointer/frame.hpp"

namespace ovk::input::cursor {
namespace {

// Takes `p` in buffer pixels. At scale 2 a window 800 logical px wide gives b = 12 and w = 1600,
// so x = 1590 lies on the right edge. Corners come before sides because a corner point passes both
// side tests.
std::optional<CursorShape> edge_shape(const event_loop::SurfaceState& s, Point p) {
  const auto scale = static_cast<float>(s.effective_scale());
  const float b = 6 * scale;
  const float w = static_cast<float>(s.logical_width) * scale;
  const float h = static_cast<float>(s.logical_height) * scale;
  const bool top = p.y<b, bottom = p.y> h - b, left = p.x<b, right = p.x> w - b;
  if (top && left) return CursorShape::NwResize;
  if (top && right) return CursorShape::NeResize;
  if (bottom && left) return CursorShape::SwResize;
  if (bottom && right) return CursorShape::SeResize;
  // Both hold only in a window less than 12 logical px high; the top then wins.
  if (bottom && top) return CursorShape::NResize;
  if (bottom) return CursorShape::SResize;
  if (top) return CursorShape::NResize;
  if (left) return CursorShape::WResize;
  if (right) return CursorShape::EResize;
  return std::nullopt;
}

}  // namespace

CursorShape cursor_shape_for(Context& data, SurfaceKey key) {
  App& app = *data.app;
  if (auto drag = app.drag_position(); drag && !app.can_drop(drag->x, drag->y)) return CursorShape::NoDrop;
  return shape_over(data.surface(key), key.is_main(), data.pointer);
}

CursorShape shape_over(const event_loop::SurfaceState& s, bool main, const pointer::PointerState& pointer) {
  if (main && std::holds_alternative<event_loop::WindowRole>(s.role)) {
    const auto scale = static_cast<float>(s.effective_scale());
    const Point p{pointer.position.x * scale, pointer.position.y * scale};
    // Tested before the slider and the hovered widget, so a widget that reaches the window border
    // still shows the resize shape there.
    if (auto edge = edge_shape(s, p)) return *edge;
  }
  if (s.input.gesture.slider) return CursorShape::Grabbing;
  if (s.hovered) {
    // The hovered node may have no record in the current layout; the default shape then applies.
    if (const auto* rec = gesture::record_for(s.layout.records, *s.hovered)) return rec->cursor;
  }
  return CursorShape::Default;
}

void update_cursor_shape(Context& data, SurfaceKey key) {
  // Off our surfaces (after a leave, over a subsurface or a destroyed overlay) the image is not ours.
  if (!pointer::frame::pointer_key(data)) return;
  if (!key.is_main() && !data.overlays.contains(key.id)) return;
  const CursorShape shape = cursor_shape_for(data, key);
  pointer::PointerState& ptr = data.pointer;
  if (ptr.last_cursor_shape == shape) return;
  if (auto* device = data.devices.cursor_shape_device.get()) {
    wp_cursor_shape_device_v1_set_shape(device, ptr.enter_serial, protocol_value(shape));
    ptr.last_cursor_shape = shape;
    return;
  }
  // Without cursor shapes the image comes from the user's cursor theme, at the scale of the surface.
  const SeatGlobals globals = data.seat_globals();
  // The shape is stored only when the image was shown, so a failed attempt is tried again at the
  // next call.
  if (pointer::cursor_image::show(ptr, data.devices.pointer.get(), globals.compositor, globals.shm, shape,
                                  static_cast<int>(data.surface(key).effective_scale())))
    ptr.last_cursor_shape = shape;
}

}  // namespace ovk::input::cursor
