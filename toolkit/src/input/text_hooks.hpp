#pragma once
// What presses and drags ask of text fields, focus and the text context menu.
#include <optional>

#include "draw/records.hpp"
#include "input/fwd.hpp"
#include "ovk/geometry.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::text_hooks {

void set_focus(Context& data, SurfaceKey key, std::optional<draw::NodeIndex> node);
void place_caret_at(Context& data, SurfaceKey key, draw::NodeIndex node, Point p);
void select_word_at(Context& data, SurfaceKey key, draw::NodeIndex node, Point p);
void extend_selection_to(Context& data, SurfaceKey key, draw::NodeIndex node, Point p);
void open_context_menu(Context& data, SurfaceKey key, draw::NodeIndex node, Point p);
// Whether the surface shows the text context menu now.
[[nodiscard]] bool shows_context_menu(const Context& data, SurfaceKey key);
// A press while the menu is shown; true when the menu consumed it.
bool context_menu_action(Context& data, SurfaceKey key, Point p);

}  // namespace ovk::input::text_hooks
