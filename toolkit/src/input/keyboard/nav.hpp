#pragma once
// Keys that move focus or the list highlight, or activate a widget.
#include "input/fwd.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::keyboard {

// Tab: the next (or previous) focusable record in paint order, wrapping; from either end when nothing
// focusable has focus.
void cycle_focus(Context& data, SurfaceKey key, bool backward);
// Space: the focused widget's press message, else a space typed into the focused text field.
void activate_by_space(Context& data, SurfaceKey key);
// Return: a focused (else hovered) widget's submit or press message. False when nothing was queued.
bool submit_or_activate(Context& data, SurfaceKey key);
// Up / Down: moves the highlight through the list items of the innermost-last scroll region that has
// some, and scrolls the item into view.
void navigate_list(Context& data, SurfaceKey key, bool down);

}  // namespace ovk::input::keyboard
