#pragma once
// The layout and paint pass over a view tree: one walk that gives every node its rectangle, paints it,
// numbers the nodes in paint order and records every interactive widget.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/records.hpp"
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::draw::layout {

// A Text or RichText leaf whose drawn glyphs reach past the rectangle the layout gave it, in the
// coordinates of the canvas it was painted on.
struct TextOverflow {
  std::string text;
  Rect box;
  Rect ink;
};

// The state of one pass. It takes the surface's per-node maps over (by moving them) and gives them back,
// with the new lists, at commit.
struct LayoutCtx {
  std::optional<NodeIndex> focus;
  std::optional<NodeIndex> hovered;
  std::optional<NodeIndex> pressed;
  std::vector<WidgetRecord> records;
  std::vector<ScrollRegion> scroll_regions;
  std::vector<WidgetRecord> previous_records;  // read by Anchored
  std::vector<PassiveNode> passive_nodes;
  std::map<NodeIndex, std::uint64_t> cursors;
  std::map<NodeIndex, std::uint64_t> anchors;
  std::map<NodeIndex, std::pair<float, float>> scroll_offsets;
  std::map<NodeIndex, render::Canvas> layers;
  std::map<NodeIndex, std::vector<NavItem>> nav_items;
  std::uint32_t disabled_depth = 0;
  bool debug_layout = false;
  // Off unless asked for: with it on, every text leaf's ink is measured against its box and each one
  // that reaches past it lands in `text_overflows`.
  bool check_text_overflow = false;
  std::vector<TextOverflow> text_overflows;

  // Moves the five maps out of `from` (leaving them empty) and copies its records as the previous ones.
  static LayoutCtx create(SurfaceLayout& from, std::optional<NodeIndex> focus,
                          std::optional<NodeIndex> hovered, std::optional<NodeIndex> pressed,
                          bool debug_layout);
  // Writes the tracked nodes as painted, replaces the surface's lists with this pass's and moves the
  // maps back.
  void commit(SurfaceLayout& into, std::optional<NodeIndex> focus, std::optional<NodeIndex> hovered,
              std::optional<NodeIndex> pressed) &&;
};

// Lays `element` out in `rect` and paints it, numbering its nodes from `start`. Returns the first node
// index after the element's subtree.
NodeIndex paint_element(const Element& element, render::Canvas& canvas, Rect rect, LayoutCtx& ctx,
                        NodeIndex start);

// True when kTextOverflowVariable (ovk/text_overflow.hpp) is set and not empty (read once): the runtime's
// passes then check their text leaves and report what reaches past its box.
[[nodiscard]] bool text_overflow_reports_on();
// Writes each overflow to standard error, once per text, box size and ink size in this process, a line
// that starts with kTextOverflowPrefix.
void report_text_overflows(const std::vector<TextOverflow>& overflows);

// Outlines every record's rectangle in red, for OVK_DEBUG_LAYOUT.
void draw_debug_outlines(render::Canvas& canvas, const std::vector<WidgetRecord>& records);

}  // namespace ovk::draw::layout
