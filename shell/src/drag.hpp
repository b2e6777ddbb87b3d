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

}  // namespace halvoris::drag
