#pragma once
// Tooltips on the pointer's part alone: one is scheduled when the pointer comes to a widget that has one,
// shown once its delay is over, and dropped when the pointer goes elsewhere. Each returns whether a
// shown tooltip went away (or, for `promote`, appeared), so that the caller asks for the overlays again.
#include <chrono>

#include "draw/records.hpp"
#include "input/pointer/state.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::pointer::tooltip {

inline constexpr auto kDelay = std::chrono::milliseconds(600);

// The pointer came to `hit` on `key`, which has a tooltip: it is due `kDelay` after `now`, unless it is
// already pending, in which case its time stands. A shown tooltip makes way for it.
bool schedule(PointerState& pointer, SurfaceKey key, const draw::WidgetRecord& hit, Clock::time_point now);
// The pointer came to a widget without a tooltip: the pending one is dropped, a shown one stays.
void unschedule(PointerState& pointer);
// Both the pending and the shown tooltip go.
bool hide(PointerState& pointer);
// The pending tooltip is shown once its time has come.
bool promote(PointerState& pointer, Clock::time_point now);
// The surface `gone` was removed: tooltips of its widgets go with it.
bool forget_surface(PointerState& pointer, SurfaceKey gone);

}  // namespace ovk::input::pointer::tooltip
