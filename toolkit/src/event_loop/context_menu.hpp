#pragma once
// The small menu the toolkit draws over a text field (Copy, Cut, Paste, Delete): where it opens, what a
// press on it does and how it is drawn. At most one per surface, kept in the surface's state.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "draw/records.hpp"
#include "ovk/geometry.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::render {
class Canvas;
}
namespace ovk::event_loop {
struct AppData;
}

namespace ovk::event_loop::context_menu {

// Surface pixels; the rows share the height evenly.
inline constexpr float kWidth = 180;
inline constexpr float kHeight = 176;
inline constexpr float kMargin = 4;
inline constexpr int kRows = 4;

enum class Item : std::uint8_t { Copy = 0, Cut = 1, Paste = 2, Delete = 3 };

struct ContextMenu {
  draw::NodeIndex widget = 0;
  // Caret offset under the point the menu was opened at, where Paste puts the text.
  std::optional<std::size_t> press_offset;
  Rect rect;
  // Taken when the menu opens and not refreshed while it stays open.
  bool has_selection = false;
  bool has_clipboard = false;
};

// The menu's rectangle for an opening at (x, y) on a surface of `width` × `height` pixels: kept `kMargin`
// inside the edges, at `kMargin` on a surface too small for it; a coordinate that is not a number takes
// the far bound.
[[nodiscard]] Rect menu_rect(float x, float y, float width, float height);
// The row a point selects; nothing outside the rectangle and on its bottom edge.
[[nodiscard]] std::optional<Item> item_at(const ContextMenu& menu, Point p);
[[nodiscard]] bool enabled(const ContextMenu& menu, Item item);
// The translation key of a row's label.
[[nodiscard]] const char* label_key(Item item);

// Opens (or moves) the menu of a text field on a surface at a point in surface pixels.
void open_context_menu(AppData& data, SurfaceKey key, draw::NodeIndex node, Point p);
// A press on a surface that shows the menu: runs the row under it, or closes the menu when it lies outside.
// False only when the surface shows no menu, so the press goes on to the widgets.
bool context_menu_action(AppData& data, SurfaceKey key, Point p);
void close_context_menu(AppData& data, SurfaceKey key);

// Drawn last, over the widgets, in the colours of the active theme.
void draw_context_menu(render::Canvas& canvas, const ContextMenu& menu);

}  // namespace ovk::event_loop::context_menu

namespace ovk::event_loop {
using TextContextMenu = context_menu::ContextMenu;
}
