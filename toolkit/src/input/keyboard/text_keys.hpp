#pragma once
// Keys that edit the focused text field: typed text, newline, BackSpace, Delete and the caret keys.
#include "input/fwd.hpp"
#include "ovk/app.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::keyboard {

// Inserts the key's text unless it is absent, empty or holds a control character.
void type_text(Context& data, SurfaceKey key, const KeyInput& input);
// True when the focused widget of the surface is a text field.
[[nodiscard]] bool focused_is_text_field(const Context& data, SurfaceKey key);
// True when the focused text field is multi-line and shown in clear (Return types a newline).
[[nodiscard]] bool focused_is_multiline(const Context& data, SurfaceKey key);

}  // namespace ovk::input::keyboard
