#pragma once
// Rearranging the home screen: the item a held icon stands for, the edit target that anchors the edit
// menu, the dragged icon's state, and the layout edits behind removing and dropping.
#include <cstdint>
#include <optional>
#include <string>

#include "message.hpp"
#include "platform.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::drag {

struct EditTarget {
  std::string id;
  std::string label;
  message::ItemSource source;
  float anchor_x = 0.0f;
  float anchor_y = 0.0f;
  bool running = false;
};

enum class Edge : std::uint8_t { Left, Right };

struct DragState {
  std::string id;
  message::ItemSource source;
  float x = 0.0f;
  float y = 0.0f;
  std::size_t pages_at_start = 0;
  // Holding at a screen edge: since when, which edge, and whether this hold already flipped a page.
  std::optional<platform::Instant> edge_since;
  Edge edge = Edge::Left;
  bool edge_flip_done = false;
};

[[nodiscard]] std::optional<EditTarget> begin_edit(const state::Halvoris& s, const message::ItemSource& source,
                                                   const std::string& desktop_id);
// Removes the item the source names from the layout, provided the entry at that place still has the
// expected id (an index can be stale by the time the menu is used). True when the layout changed.
bool remove_item(state::Halvoris& s, const message::ItemSource& source, const std::string& desktop_id);

// Adds the id to the dock at `position` (clamped to the end), or appended when none is given; refused
// when the dock is full, already holds the id, or, in landscape, without a position. True when added.
bool add_to_dock(state::Halvoris& s, const std::string& desktop_id, std::optional<std::size_t> position);

// Whether an item of the grid list (the desktop items, or the current page's) sits on the cell.
[[nodiscard]] bool cell_occupied(const state::Halvoris& s, std::uint32_t column, std::uint32_t row);
// Whether item `index` of page `page` may move to the cell: on its own page no item (itself included)
// may be there; onto the current page from another, none of the current page's.
[[nodiscard]] bool page_cell_free(const state::Halvoris& s, std::size_t page, std::size_t index,
                                  std::uint32_t column, std::uint32_t row);
[[nodiscard]] bool desktop_cell_free(const state::Halvoris& s, std::size_t index, std::uint32_t column,
                                     std::uint32_t row);

// Whether the dragged item would be taken at the point (main-surface pixels); true while no drag moves.
[[nodiscard]] bool accepts(const state::Halvoris& s, float x, float y);
// Applies the drop of `drag` at the point to the layout. True when the layout changed (an item moved,
// or empty pages added during the drag were taken away), so the settings need saving.
bool drop(state::Halvoris& s, const DragState& drag, float x, float y);

// Where the drawn dock puts the centre of the dock item at `index`, in main-surface pixels: the slot of
// the paged layout's dock bar, or the pinned cell of the desktop dock (after the launcher button).
struct DockPoint {
  float x = 0;
  float y = 0;
};
[[nodiscard]] DockPoint dock_item_centre(const state::Halvoris& s, std::size_t index);
// The slot of the paged layout's dock bar under x, in 0 ..= slots - 1.
[[nodiscard]] std::size_t dock_bar_slot(const state::Halvoris& s, float x);

}  // namespace halvoris::drag
