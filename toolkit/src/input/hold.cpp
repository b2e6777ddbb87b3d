/*
 * Fires presses that have been held for kHoldDelay. drag_tick first collects the due holds of all
 * surfaces through visit, then queues their messages, starts drags and opens text menus.
 * hold_deadline gives the time at which the next call of drag_tick will find something due.
 */
#include "input/hold.hpp"

#include <vector>

#include "input/context.hpp"
#include "input/dispatch/outcomes.hpp"
#include "input/repeat/button.hpp"
#include "input/text_hooks.hpp"

namespace ovk::input::hold {
namespace {

// Carries what one hold triggers out of the scan, so the effects run after the loop over the
// overlays has ended.
struct Fired {
  SurfaceKey key;
  std::optional<Message> long_press;
  std::optional<Message> drag;
  Point point;
  std::optional<draw::NodeIndex> text_field;
};

// Moves the messages out and clears the start time, so each hold fires at most once per press.
void visit(event_loop::SurfaceState& s, SurfaceKey key, Clock::time_point now, std::vector<Fired>& fired) {
  gesture::GestureState& g = s.input.gesture;
  // A start in the future has not elapsed yet.
  if (!g.hold_started || now < *g.hold_started || now - *g.hold_started < kHoldDelay) return;
  g.hold_started.reset();
  Fired f{key, std::exchange(g.hold_message, std::nullopt), std::exchange(g.drag_message, std::nullopt),
          g.hold_point.value_or(Point{}), std::exchange(g.text_field, std::nullopt)};
  g.hold_point.reset();
  if (!f.long_press && !f.drag && !f.text_field) return;
  s.dirty = s.needs_relayout = true;
  // From now on update reports the contact's movement as a drag and finish ends it as a drop.
  if (f.drag) g.dragging = true;
  fired.push_back(std::move(f));
}

}  // namespace

void drag_tick(Context& data, Clock::time_point now) {
  std::vector<Fired> fired;
  visit(data.main, SurfaceKey::main(), now, fired);
  for (auto& [id, s] : data.overlays) visit(s, SurfaceKey::overlay(id), now, fired);
  bool queued = false;
  for (Fired& f : fired) {
    if (f.long_press) {
      data.pending.push_back(std::move(*f.long_press));
      queued = true;
    }
    if (f.drag) {
      data.pending.push_back(std::move(*f.drag));
      queued = true;
      // The drag starts where the press was, shifted by the surface's origin.
      const Point o = dispatch::surface_origin(data, f.key);
      data.drag_positions.push_back(DragPosition{o.x + f.point.x, o.y + f.point.y});
      repeat::cancel_button_repeat(data);
    }
    if (f.text_field) text_hooks::open_context_menu(data, f.key, *f.text_field, f.point);
  }
  // A text field's menu alone does not raise these flags; visit has already marked its surface.
  if (queued) data.view_flag = data.overlays_flag = true;
}

// Returns the earliest deadline: holds begun at 100 and 250 ms give 100 ms plus kHoldDelay. Empty
// when no hold is running, and possibly in the past when one is overdue.
std::optional<Clock::time_point> hold_deadline(const Context& data) {
  std::optional<Clock::time_point> out;
  auto consider = [&](const event_loop::SurfaceState& s) {
    if (const auto& start = s.input.gesture.hold_started) {
      const auto at = *start + kHoldDelay;
      if (!out || at < *out) out = at;
    }
  };
  consider(data.main);
  for (const auto& [id, s] : data.overlays) consider(s);
  return out;
}

}  // namespace ovk::input::hold
