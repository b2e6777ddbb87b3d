#pragma once
// What a layout pass leaves behind for input, focus, damage and accessibility: one record per interactive
// widget, the passive accessible nodes and the scroll viewports, all in paint order and all in the
// surface's buffer pixels. Replaced whole by every pass.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ovk/element.hpp"
#include "ovk/element/interaction.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::draw {

using NodeIndex = std::uint64_t;

struct WidgetRecord {
  std::optional<const char*> key;  // the widget's WidgetId
  std::optional<std::string> tooltip;
  std::optional<std::string> label;
  Interaction interaction;
  Rect rect;    // hit tests use it
  Rect bounds;  // paint bounds, clipped to enclosing viewports; damage tracking uses it
  NodeIndex node = 0;
  bool focusable = false;
  bool disabled = false;
  CursorShape cursor = CursorShape::Pointer;
  bool live_region = false;
  // A text field's caret as this pass drew it: where a point falls in the field depends on the scrolling
  // that caret gave it.
  std::uint64_t painted_caret = 0;
};

enum class PassiveKind : std::uint32_t { Text = 0, Image = 1, Divider = 2, ProgressBar = 3 };

struct PassiveNode {
  std::optional<std::string> text;
  PassiveKind kind = PassiveKind::Text;
  float value = 0;  // a progress bar's fraction
  Rect rect;
  bool disabled = false;
  bool live_region = false;
};

enum class ScrollAxis : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

struct ScrollRegion {
  Rect rect;
  NodeIndex node = 0;
  ScrollAxis axis = ScrollAxis::Vertical;
};

struct NavItem {
  NodeIndex node = 0;
  float top = 0;
  float height = 0;
};

// The part of a surface's state that each layout pass takes over and gives back. The maps are keyed by
// node index, so their state follows a node's position in paint order.
struct SurfaceLayout {
  std::optional<NodeIndex> painted_focus;
  std::optional<NodeIndex> painted_hovered;
  std::optional<NodeIndex> painted_pressed;
  std::vector<WidgetRecord> records;
  std::vector<PassiveNode> passive_nodes;
  std::vector<ScrollRegion> scroll_regions;
  std::map<NodeIndex, std::uint64_t> cursors;  // caret byte offset of a text field
  std::map<NodeIndex, std::uint64_t> anchors;  // selection anchor of a text field
  std::map<NodeIndex, std::pair<float, float>> scroll_offsets;
  std::map<NodeIndex, render::Canvas> layers;  // offscreen layers kept for scroll nodes
  std::map<NodeIndex, std::vector<NavItem>> nav_items;
};

}  // namespace ovk::draw
