#include "input/text_hooks.hpp"

#include "event_loop/app_data.hpp"

namespace ovk::input::text_hooks {

void set_focus(AppData& data, SurfaceKey key, std::optional<draw::NodeIndex> node) { data.set_focus(key, node); }
void place_caret_at(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.place_caret_at(key, node, p.x, p.y);
}
void select_word_at(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.select_word_at(key, node, p.x, p.y);
}
void extend_selection_to(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.extend_selection_to(key, node, p.x, p.y);
}
// The text context menu arrives with the clipboard.
void open_context_menu(AppData&, SurfaceKey, draw::NodeIndex, Point) {}
bool shows_context_menu(const AppData&, SurfaceKey) {
  return false;
}
bool context_menu_action(AppData&, SurfaceKey, Point) {
  return false;
}

}  // namespace ovk::input::text_hooks
