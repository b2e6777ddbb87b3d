/*
 * Moves focus or the list highlight and activates widgets, working on the records of the surface's
 * last layout. Messages are not delivered here but queued in data.pending, while focus changes and
 * typed text go through the Context's hooks. The list highlight is the same field as the pointer's
 * hover, so submit_or_activate can act on an item that navigate_list has just chosen.
 */
#include "input/keyboard/nav.hpp"

#include <algorithm>
#include <vector>

#include "input/context.hpp"
#include "event_loop/text_editing/insert_delete.hpp"

namespace ovk::input::keyboard {

using event_loop::SurfaceState;
using event_loop::text_editing::find_record;

void cycle_focus(Context& data, SurfaceKey key, bool backward) {
  const SurfaceState& s = data.surface(key);
  std::vector<draw::NodeIndex> nodes;
  for (const draw::WidgetRecord& r : s.layout.records) {
    if (r.focusable) nodes.push_back(r.node);
  }
  if (nodes.empty()) return;
  const std::size_t n = nodes.size();
  std::size_t next = backward ? n - 1 : 0;
  if (s.focus) {
    if (auto it = std::find(nodes.begin(), nodes.end(), *s.focus); it != nodes.end()) {
      const auto i = static_cast<std::size_t>(it - nodes.begin());
      // Adding n before taking 1 away keeps the unsigned index from wrapping below zero: with n =
      // 3, going back from 0 gives 2, and going forward from 2 gives 0.
      next = backward ? (i + n - 1) % n : (i + 1) % n;
    }
  }
  data.set_focus(key, nodes[next]);
}

void activate_by_space(Context& data, SurfaceKey key) {
  const SurfaceState& s = data.surface(key);
  if (!s.focus) return;
  if (const draw::WidgetRecord* r = find_record(s, *s.focus)) {
    if (auto m = Interaction::press_message(r->interaction)) {
      data.pending.push_back(std::move(*m));
      return;
    }
  }
  data.insert_text(key, " ");
}

bool submit_or_activate(Context& data, SurfaceKey key) {
  const SurfaceState& s = data.surface(key);
  // Focus wins outright: if the focused widget has nothing to send, the hovered one is not tried.
  const std::optional<draw::NodeIndex> target = s.focus ? s.focus : s.hovered;
  if (!target) return false;
  const draw::WidgetRecord* r = find_record(s, *target);
  if (!r) return false;
  if (const auto* t = r->interaction.as<interaction::TextEdit>(); t && t->submit) {
    data.pending.push_back(*t->submit);
    return true;
  }
  if (auto m = Interaction::press_message(r->interaction)) {
    data.pending.push_back(std::move(*m));
    return true;
  }
  return false;
}

void navigate_list(Context& data, SurfaceKey key, bool down) {
  SurfaceState& s = data.surface_mut(key);
  const auto& regions = s.layout.scroll_regions;
  // Walks the regions from last to first, passing over those without items. The first one with
  // items takes the key and ends the loop.
  for (auto region = regions.rbegin(); region != regions.rend(); ++region) {
    auto items_it = s.layout.nav_items.find(region->node);
    if (items_it == s.layout.nav_items.end() || items_it->second.empty()) continue;
    const std::vector<draw::NavItem>& items = items_it->second;
    const std::size_t n = items.size();
    std::optional<std::size_t> current;
    // If the hovered node is not an item of this region, current stays empty: Down then starts at
    // the first item and Up at the last.
    for (std::size_t i = 0; i < n && s.hovered; ++i) {
      if (items[i].node == *s.hovered) {
        current = i;
        break;
      }
    }
    std::size_t next = 0;
    if (down) {
      // The list does not wrap, unlike Tab: with n = 5, Down on item 4 stays at 4 and Up on item 0
      // stays at 0.
      next = current ? std::min(*current + 1, n - 1) : 0;
    } else {
      next = current ? (*current == 0 ? 0 : *current - 1) : n - 1;
    }
    const draw::NavItem& item = items[next];
    s.hovered = item.node;
    auto offset = s.layout.scroll_offsets.contains(region->node) ? s.layout.scroll_offsets[region->node]
                                                                 : std::pair<float, float>{0, 0};
    float& y = offset.second;
    const float v = region->rect.height;
    // Scrolls by the least that shows the item. With v = 100, an item at top 120 and height 30
    // moves an offset of 0 to 50, its bottom edge less v; an offset of 200 moves back to 120, its
    // top.
    if (y > item.top) {
      y = item.top;
    } else if (item.top + item.height > v + y) {
      y = std::max(item.top + item.height - v, 0.0f);
    }
    s.layout.scroll_offsets[region->node] = offset;
    return;
  }
}

}  // namespace ovk::input::keyboard
