// AppData::handle_key: the one place where a key press (or a repetition) becomes an effect. Keyboard
// handling hands keys over through the input hooks; the effects are text editing, focus and the overlays.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "event_loop/app_data.hpp"
#include "event_loop/focus.hpp"
#include "event_loop/text_editing/cursor.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "event_loop/text_editing/utf8.hpp"
#include "input/keyboard/nav.hpp"
#include "input/keyboard/shortcuts.hpp"
#include "input/keyboard/text_keys.hpp"

namespace ovk::event_loop {
namespace {

namespace te = text_editing;
namespace kb = input::keyboard;

// The application's key mapping; true when it gave a message (queued).
bool app_mapping(AppData& data, const KeyInput& input) {
  auto m = data.app->key_message(input, Modifiers{data.shift, data.ctrl, false, false});
  if (!m) return false;
  data.pending.push_back(std::move(*m));
  return true;
}

// One press undoes one thing, tried in this order: anchored overlays, the context menu, a text
// selection, a button's escape message. Only when none of them applies does the focus go.
void escape_chain(AppData& data, SurfaceKey key, const KeyInput& input) {
  if (dismiss_anchored_overlays(data)) return;
  SurfaceState& s = data.surface_mut(key);
  if (s.context_menu) {
    s.context_menu.reset();
    return;
  }
  if (s.focus) {
    auto c = s.layout.cursors.find(*s.focus);
    auto a = s.layout.anchors.find(*s.focus);
    if (c != s.layout.cursors.end() && a != s.layout.anchors.end()) {
      const std::string text = te::current_text(s, *s.focus);
      // Compared after clamping, because the text may have become shorter since the offsets were
      // stored: in a text of length 4, offsets 6 and 9 both mean its end and make no selection.
      if (te::clamp_offset(text, c->second) != te::clamp_offset(text, a->second)) {
        // The anchor moves to the cursor, so the selection goes and the caret stays where it is.
        a->second = c->second;
        return;
      }
    }
  }
  // Searched from the end, so among several buttons with an escape message the last one recorded
  // wins.
  for (auto r = s.layout.records.rbegin(); r != s.layout.records.rend(); ++r) {
    const auto* b = r->interaction.as<interaction::Button>();
    if (b && b->escape) {
      data.pending.push_back(*b->escape);
      return;
    }
  }
  // The application's mapping gets the key even if there was no focus to clear.
  data.set_focus(key, std::nullopt);
  app_mapping(data, input);
}

// Keys named in the switch end there and do not reach the Ctrl and text handling below it. The
// application's mapping comes before the toolkit's own action for Tab and the arrows, but after it
// for Enter.
void dispatch(AppData& data, SurfaceKey key, const KeyInput& input) {
  const bool shift = data.shift;
  switch (input.keysym) {
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
      if (!app_mapping(data, input))
        kb::cycle_focus(data, key, input.keysym == XKB_KEY_ISO_Left_Tab || shift);
      return;
    case XKB_KEY_Left:
    case XKB_KEY_Right:
      if (app_mapping(data, input)) return;
      if (input.keysym == XKB_KEY_Left) {
        te::move_left(data, key, shift);
      } else {
        te::move_right(data, key, shift);
      }
      return;
    case XKB_KEY_Up:
    case XKB_KEY_Down: {
      if (app_mapping(data, input)) return;
      const bool up = input.keysym == XKB_KEY_Up;
      // Up and Down move through a list only when there was no vertical cursor move to make.
      if (!te::move_vertical(data, key, up, shift)) kb::navigate_list(data, key, !up);
      return;
    }
    case XKB_KEY_space:
      kb::activate_by_space(data, key);
      return;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
      // A multiline field takes Enter as a line break, so it neither submits nor activates.
      if (kb::focused_is_multiline(data, key)) {
        data.insert_text(key, "\n");
        return;
      }
      if (!kb::submit_or_activate(data, key)) app_mapping(data, input);
      return;
    case XKB_KEY_Escape:
      escape_chain(data, key, input);
      return;
    case XKB_KEY_BackSpace:
      te::delete_backward(data, key);
      return;
    case XKB_KEY_Delete:
      te::delete_forward(data, key);
      return;
    case XKB_KEY_Home:
      te::move_home(data, key, shift);
      return;
    case XKB_KEY_End:
      te::move_end(data, key, shift);
      return;
    default:
      break;
  }
  if (data.ctrl) {
    // With Ctrl held, a key is a shortcut or goes to the application; it is not typed, even into a
    // focused field.
    if (kb::is_shortcut_key(input.keysym)) {
      kb::run_shortcut(data, key, input.keysym);
    } else {
      app_mapping(data, input);
    }
    return;
  }
  if (data.surface(key).focus) {
    kb::type_text(data, key, input);
  } else {
    app_mapping(data, input);
  }
}

}  // namespace

void AppData::handle_key(SurfaceKey key, const KeyInput& input) {
  // A key that outlived its overlay (a repeat while it closed) has nowhere to go.
  if (!has_surface(key)) return;
  dispatch(*this, key, input);
  // Looked up again, because the key may just have closed its own surface.
  if (has_surface(key)) te::mark_for_relayout(surface_mut(key));
}

}  // namespace ovk::event_loop
