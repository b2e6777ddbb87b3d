#pragma once
// What presses and drags ask of text fields, focus and the text context menu.
#include <optional>

#include "draw/records.hpp"
#include "ovk/geometry.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::event_loop {
struct AppData;
}

namespace ovk::input::text_hooks {

using event_loop::AppData;

void set_focus(AppData& data, SurfaceKey key, std::optional<draw::NodeIndex> node);
void place_caret_at(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p);
void select_word_at(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p);
void extend_selection_to(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p);
void open_context_menu(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p);
// Whether the surface shows the text context menu now.
[[nodiscard]] bool shows_context_menu(const AppData& data, SurfaceKey key);
// A press while the menu is shown; true when the menu consumed it.
bool context_menu_action(AppData& data, SurfaceKey key, Point p);

}  // namespace ovk::input::text_hooks
