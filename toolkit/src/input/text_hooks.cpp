#include "input/text_hooks.hpp"

#include "event_loop/app_data.hpp"
#include "event_loop/context_menu.hpp"

namespace ovk::input::text_hooks {

void set_focus(AppData& data, SurfaceKey key, std::optional<draw::NodeIndex> node) {
  data.set_focus(key, node);
}
void place_caret_at(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.place_caret_at(key, node, p.x, p.y);
}
void select_word_at(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.select_word_at(key, node, p.x, p.y);
}
void extend_selection_to(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.extend_selection_to(key, node, p.x, p.y);
}
void open_context_menu(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  event_loop::context_menu::open_context_menu(data, key, node, p);
}
bool shows_context_menu(const AppData& data, SurfaceKey key) {
  return data.has_surface(key) && data.surface(key).context_menu.has_value();
}
bool context_menu_action(AppData& data, SurfaceKey key, Point p) {
  return event_loop::context_menu::context_menu_action(data, key, p);
}

}  // namespace ovk::input::text_hooks
