#include "event_loop/clipboard.hpp"

#include "event_loop/app_data.hpp"
#include "event_loop/text_editing/insert_delete.hpp"

namespace ovk::event_loop {

// Seam: offering `clipboard_text` as the Wayland selection belongs to the clipboard transfers. Until they
// exist, copied and cut text is pasted only inside this program.
void AppData::offer_clipboard() {}

void AppData::cut_selection(SurfaceKey key) {
  auto selected = selected_text(key);
  if (!selected) return;
  clipboard_text = std::move(*selected);
  offer_clipboard();
  if (auto rest = delete_selection(key)) text_editing::queue_change(*this, key, *surface(key).focus, *rest);
}

}  // namespace ovk::event_loop
