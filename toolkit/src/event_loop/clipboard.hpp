#pragma once
// What keyboard editing needs of the clipboard before the clipboard module exists: the open text context
// menu a key closes, and the seam through which copied text is offered to other clients
// (`AppData::offer_clipboard`, which does nothing yet: the text stays in `AppData::clipboard_text`).
#include "draw/records.hpp"
#include "ovk/geometry.hpp"

namespace ovk::event_loop {

// A text field's open context menu (copy, cut, paste, delete).
struct TextContextMenu {
  draw::NodeIndex node = 0;
  Point at;
};

}  // namespace ovk::event_loop
