// The loop state's side of the input hooks: what presses, drags and keys ask of text fields, the text
// context menu, the overlay list and the accessibility adapter.
#include "event_loop/app_data.hpp"
#include "event_loop/context_menu.hpp"
#include "event_loop/overlays_reconcile.hpp"
#include "event_loop/text_editing/cursor.hpp"

namespace ovk::event_loop {

void AppData::select_all_text(SurfaceKey key) {
  text_editing::select_all(*this, key);
}

void AppData::paste(SurfaceKey key) {
  if (!clipboard_text.empty()) insert_text(key, std::string(clipboard_text));
}

void AppData::open_text_menu(SurfaceKey key, draw::NodeIndex node, Point p) {
  context_menu::open_context_menu(*this, key, node, p);
}

bool AppData::text_menu_action(SurfaceKey key, Point p) {
  return context_menu::context_menu_action(*this, key, p);
}

std::optional<Message> AppData::dismiss_message_of(OverlayId id) {
  return overlay_dismiss_message(*this, id);
}

void AppData::window_focus_changed(bool focused) {
  if (a11y) a11y->adapter().update_window_focus_state(focused);
}

input::SeatGlobals AppData::seat_globals() const {
  return {globals.compositor.get(), globals.shm.get(), globals.cursor_shape_manager.get()};
}

}  // namespace ovk::event_loop
