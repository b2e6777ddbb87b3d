#pragma once
// A contact is a finger on the screen or the held left button: both press, move and release widgets the
// same way, text fields included. Touch and pointer handling call these; only how the contact arrives
// differs.
#include <cstdint>
#include <optional>

#include "input/double_tap.hpp"
#include "input/fwd.hpp"
#include "input/state.hpp"

namespace ovk::input::contact {

// What touch and pointer presses share: where and with which serial the last one happened, the double
// tap they count towards and the repeat of a held button.
struct ContactState {
  Point last_position;
  std::uint32_t last_serial = 0;
  DoubleTap double_tap;
  std::optional<std::uint64_t> button_repeat;  // the armed repeat timer
};

// A contact the compositor gave the main surface where an overlay above it takes input (one just
// declared and not yet shown): it was meant for the overlay and reaches nothing beneath it.
[[nodiscard]] bool meant_for_overlay(const Context& data, SurfaceKey key, Point p);

// A contact going down at `p` (buffer px) on `key`, before any widget sees it: anchored popups it lies
// outside are dismissed, and an open text menu takes it. True when the menu took it.
bool taken_by_menu(Context& data, SurfaceKey key, Point p);

// A press on `key` at `p` in buffer px: begins the gesture, then moves the focus, sends a slider's first
// value and an auto-repeating button's first message, and places the caret, selects a word or toggles
// the password eye in text fields.
void begin(Context& data, SurfaceKey key, Point p, bool pointer);
// The contact driving `key` moved to `p` (buffer px): the gesture's outcome is dispatched, and a press
// that began in a text field extends its selection.
void move(Context& data, SurfaceKey key, Point p);
// The contact on `key` is gone without a release (gesture::cancel says how it ends): its outcomes are
// dispatched at the last position a contact was seen, and a held button stops repeating. A drag on the
// surface drops there; a drag running on another surface is that surface's and goes on.
void end(Context& data, SurfaceKey key);
// `key`'s surface is going away under a contact: the contact ends (`end`), and the finger that drove it
// is forgotten, so its moves and its lift reach nothing.
void surface_gone(Context& data, SurfaceKey key);

}  // namespace ovk::input::contact
