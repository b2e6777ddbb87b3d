/*
 * Forwards the requests of presses and drags to the `Context` methods that carry them out, so that
 * callers need only the forward declaration of `Context`. Points are passed on unchanged.
 */
#include "input/text_hooks.hpp"

#include "input/context.hpp"

namespace ovk::input::text_hooks {

void set_focus(Context& data, SurfaceKey key, std::optional<draw::NodeIndex> node) {
  data.set_focus(key, node);
}
void place_caret_at(Context& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.place_caret_at(key, node, p.x, p.y);
}
void select_word_at(Context& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.select_word_at(key, node, p.x, p.y);
}
void extend_selection_to(Context& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.extend_selection_to(key, node, p.x, p.y);
}
void open_context_menu(Context& data, SurfaceKey key, draw::NodeIndex node, Point p) {
  data.open_text_menu(key, node, p);
}
// The existence check must come first: `surface` is asked only for a key that is still there, and
// a removed surface counts as showing no menu.
bool shows_context_menu(const Context& data, SurfaceKey key) {
  return data.has_surface(key) && data.surface(key).context_menu.has_value();
}
bool context_menu_action(Context& data, SurfaceKey key, Point p) {
  return data.text_menu_action(key, p);
}

}  // namespace ovk::input::text_hooks
