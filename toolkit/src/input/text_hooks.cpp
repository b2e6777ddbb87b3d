#include "input/text_hooks.hpp"

#include "event_loop/app_data.hpp"

namespace ovk::input::text_hooks {

void set_focus(AppData& data, SurfaceKey key, std::optional<draw::NodeIndex> node) {
  data.surface_mut(key).focus = node;
}
void place_caret_at(AppData&, SurfaceKey, draw::NodeIndex, Point) {}
void select_word_at(AppData&, SurfaceKey, draw::NodeIndex, Point) {}
void extend_selection_to(AppData&, SurfaceKey, draw::NodeIndex, Point) {}
void open_context_menu(AppData&, SurfaceKey, draw::NodeIndex, Point) {}
bool shows_context_menu(const AppData&, SurfaceKey) {
  return false;
}
bool context_menu_action(AppData&, SurfaceKey, Point) {
  return false;
}

}  // namespace ovk::input::text_hooks
