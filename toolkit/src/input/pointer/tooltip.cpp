/*
 * Moves a tooltip through two slots of the pointer state, pending and then active. `schedule`
 * fills the pending slot, and `promote`, given the current time, moves it to the active one once
 * it is due. The active slot is cleared through `drop_shown` alone, whose result tells the callers
 * whether something visible went.
 */
#include "input/pointer/tooltip.hpp"

#include <utility>

namespace ovk::input::pointer::tooltip {
namespace {

bool drop_shown(PointerState& pointer) {
  if (!pointer.active_tooltip) return false;
  pointer.active_tooltip.reset();
  return true;
}

}  // namespace

bool schedule(PointerState& pointer, SurfaceKey key, const draw::WidgetRecord& hit, Clock::time_point now) {
  const auto& pending = pointer.pending_tooltip;
  if (pending && pending->key == key && pending->node == hit.node) return false;
  pointer.pending_tooltip =
      PendingTooltip{hit.tooltip.value_or(std::string{}), key, hit.node, hit.rect, now + kDelay};
  return drop_shown(pointer);
}

void unschedule(PointerState& pointer) {
  pointer.pending_tooltip.reset();
}

bool hide(PointerState& pointer) {
  pointer.pending_tooltip.reset();
  return drop_shown(pointer);
}

bool promote(PointerState& pointer, Clock::time_point now) {
  if (!pointer.pending_tooltip || now < pointer.pending_tooltip->show_at) return false;
  PendingTooltip p = std::move(*pointer.pending_tooltip);
  // Moving from the optional leaves it engaged, so without this reset the next call would promote
  // the same entry again.
  pointer.pending_tooltip.reset();
  pointer.active_tooltip = ActiveTooltip{std::move(p.text), p.key, p.rect};
  return true;
}

bool forget_surface(PointerState& pointer, SurfaceKey gone) {
  if (pointer.pending_tooltip && pointer.pending_tooltip->key == gone) pointer.pending_tooltip.reset();
  return pointer.active_tooltip && pointer.active_tooltip->key == gone && drop_shown(pointer);
}

}  // namespace ovk::input::pointer::tooltip
