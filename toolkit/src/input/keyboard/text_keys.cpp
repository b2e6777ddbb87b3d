/*
 * Inserts a key's text into a surface and answers which kind of text field, if any, has the focus
 * there.
 */
#include "input/keyboard/text_keys.hpp"

#include "input/context.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "event_loop/text_editing/utf8.hpp"

namespace ovk::input::keyboard {

void type_text(Context& data, SurfaceKey key, const KeyInput& input) {
  // Return or BackSpace can carry a control character as text, which must not end up in the field.
  if (!input.utf8 || input.utf8->empty() || event_loop::text_editing::has_control_char(*input.utf8)) return;
  data.insert_text(key, *input.utf8);
}

bool focused_is_text_field(const Context& data, SurfaceKey key) {
  return event_loop::text_editing::focused_text_field(data.surface(key)) != nullptr;
}

bool focused_is_multiline(const Context& data, SurfaceKey key) {
  const auto* t = event_loop::text_editing::focused_text_field(data.surface(key));
  return t && t->multiline_view;
}

}  // namespace ovk::input::keyboard
