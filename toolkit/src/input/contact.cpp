/*
 * Carries one contact through press, move and an end without release. Each step runs the gesture
 * code on the surface's input and layout, then passes the result on: messages to the pending
 * queue, outcomes to dispatch, caret and selection work to the text hooks. Double taps and the
 * repeat timer are shared by all surfaces.
 */
#include "input/contact.hpp"

#include <utility>

#include "input/context.hpp"
#include "input/dispatch/outcomes.hpp"
#include "input/dispatch/password_toggle.hpp"
#include "input/overlay_hooks.hpp"
#include "input/repeat/button.hpp"
#include "input/text_hooks.hpp"

namespace ovk::input::contact {
namespace {

// A press on a text field: the password eye, a word on the second tap of a double tap, else the caret.
void text_field_press(Context& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  DoubleTap& taps = data.contact.double_tap;
  const Clock::time_point now = data.clock.now();
  if (dispatch::password_toggle_hit(data, key, node, p.x, p.y)) {
    // The answer is dropped because the eye used up this press, but the tap still counts towards
    // the next one.
    taps.register_tap(p, now);
  } else if (taps.register_tap(p, now)) {
    text_hooks::select_word_at(data, key, node, p);
  } else {
    text_hooks::place_caret_at(data, key, node, p);
  }
}

}  // namespace

bool meant_for_overlay(const Context& data, SurfaceKey key, Point p) {
  return key.is_main() && !data.overlays.empty() && overlay_hooks::covered_by_overlay(data, p);
}

bool taken_by_menu(Context& data, SurfaceKey key, Point p) {
  if (key.is_main() && !data.overlays.empty()) overlay_hooks::dismiss_overlays_outside(data, p);
  // Checked after the dismissal above; the action runs only if this surface shows a menu.
  return text_hooks::shows_context_menu(data, key) && text_hooks::context_menu_action(data, key, p);
}

void begin(Context& data, SurfaceKey key, Point p, bool pointer) {
  event_loop::SurfaceState& s = data.surface_mut(key);
  const gesture::BeginResult b =
      gesture::begin(s.input.gesture, s.layout.records, s.layout.scroll_regions, p.x, p.y, data.clock.now());
  s.input.gesture.pointer_press = pointer;
  s.dirty = true;
  text_hooks::set_focus(data, key, b.pressed);
  if (b.slider_message) data.pending.push_back(*b.slider_message);
  // Read through the registry again after the focus change; null when nothing was pressed, so a
  // non-null record also means b.pressed holds a value.
  const draw::WidgetRecord* rec =
      b.pressed ? gesture::record_for(data.surface(key).layout.records, *b.pressed) : nullptr;
  if (rec) {
    if (const auto* button = rec->interaction.as<interaction::Button>();
        button && button->repeat && button->press) {
      // The first message goes out at once; the timer only supplies the later ones.
      data.pending.push_back(*button->press);
      repeat::start_button_repeat(data, key, *b.pressed);
    }
  }
  if (rec && rec->interaction.as<interaction::TextEdit>()) {
    text_field_press(data, key, *b.pressed, p);
    // text_field_press has already registered this tap; counting it again below could turn one
    // press into a double tap.
    return;
  }
  // Only text fields use the answer, but every press counts towards the next double tap.
  data.contact.double_tap.register_tap(p, data.clock.now());
}

void move(Context& data, SurfaceKey key, Point p) {
  const bool dragging = dispatch::dragging_anywhere(data);
  const gesture::GestureConfig config = dispatch::gesture_config(data, key);
  event_loop::SurfaceState& s = data.surface_mut(key);
  const gesture::MotionOutcome outcome =
      gesture::update(s.input.gesture, s.layout.records, s.layout.scroll_offsets, config, p.x, p.y, dragging);
  dispatch::dispatch_motion_outcome(data, key, outcome);
  // Dispatch may have called into the application: look the surface up again.
  const event_loop::SurfaceState& after = data.surface(key);
  // Dispatch may have ended the press, so it is read afresh, not taken from before.
  if (const auto pressed = after.input.gesture.pressed) {
    const draw::WidgetRecord* rec = gesture::record_for(after.layout.records, *pressed);
    if (rec && rec->interaction.as<interaction::TextEdit>())
      text_hooks::extend_selection_to(data, key, *pressed, p);
  }
}

void end(Context& data, SurfaceKey key) {
  // Lets surface_gone call this without knowing whether a contact is down.
  if (!data.surface(key).input.gesture.in_contact()) return;
  const gesture::GestureConfig config = dispatch::gesture_config(data, key);
  // Neither begin nor move records this position, so the callers must keep it current.
  const Point p = data.contact.last_position;
  event_loop::SurfaceState& s = data.surface_mut(key);
  s.dirty = true;
  auto outcomes =
      gesture::cancel(s.input.gesture, s.layout.records, config, s.input.gesture.dragging, p.x, p.y);
  dispatch::dispatch_release_outcomes(data, key, std::move(outcomes));
  repeat::cancel_button_repeat(data);
}

// Must run while the surface is still registered, since it is looked up again after the contact
// ends.
void surface_gone(Context& data, SurfaceKey key) {
  end(data, key);
  // Dispatch called into the application: look the surface up again.
  SurfaceInput& si = data.surface_mut(key).input;
  // Clears the owner on the surface and its entry in the touch map together; with no owner there
  // is nothing to erase.
  if (const auto owner = std::exchange(si.touch_owner, std::nullopt)) data.touch.surfaces.erase(*owner);
}

}  // namespace ovk::input::contact
