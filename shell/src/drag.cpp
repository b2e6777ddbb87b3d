// Layout editing: what a held icon stands for, where its edit menu goes, and the layout edits behind
// removing an item and dropping a dragged one.
#include "drag.hpp"

#include <algorithm>
#include <cmath>

#include "homescreen/view/geometry.hpp"
#include "overlays/desktop_dock.hpp"
#include "ovk/render/length.hpp"
#include "ovk/render/saturate.hpp"
#include "state.hpp"

namespace halvoris::drag {
namespace {

namespace gv = halvoris::homescreen::view;
using IS = message::ItemSource;
using config::GridItem;

float fl(std::uint32_t v) { return static_cast<float>(v); }
// A square surface counts as portrait, as the test is strict.
bool is_landscape(const state::Halvoris& s) { return s.width > s.height; }

// The grid list in force: the desktop items, or the current page's items (none when it is missing).
const std::vector<GridItem>* grid_list(const state::Halvoris& s) {
  if (s.desktop_layout()) return &s.config.desktop.items;
  if (s.current_page < s.config.mobile.pages.size()) return &s.config.mobile.pages[s.current_page].items;
  return nullptr;
}

bool any_on(const std::vector<GridItem>& items, config::Cell c, std::optional<std::size_t> except = std::nullopt) {
  for (std::size_t k = 0; k < items.size(); ++k)
    if (k != except && items[k].cell() == c) return true;
  return false;
}

// The item at a stale-prone index, when it still is the dragged application.
GridItem* item_at(std::vector<GridItem>& items, std::size_t i, const std::string& id) {
  if (i >= items.size() || items[i].app_id() != id) return nullptr;
  return &items[i];
}

// The desktop dock overlay as it is drawn: the launcher button, the installed dock items, then (after a
// separator) the running applications not in the dock; one row centred at the bottom edge.
struct DesktopBar {
  overlays::dock::Content content;
  float icon = 0;
  float spacing = 0;
  float start = 0;      // x of the launcher button's left edge
  float centre_y = 0;   // icon centres
  float separator = 0;  // extra width before the running cells: spacing + the separator's width
};

DesktopBar desktop_bar(const state::Halvoris& s) {
  const auto g = overlays::dock::geometry(s.width, s.height, ovk::render::ui_scale());
  DesktopBar bar{overlays::dock::content(s), fl(g.icon), g.spacing};
  if (!bar.content.running.empty()) bar.separator = bar.spacing + 0.5f * bar.icon + 1.0f;
  // The card's padding is a quarter icon on each side of the cells.
  bar.start = overlays::dock::input_rect(g, bar.content, s.width).x + 0.25f * bar.icon;
  bar.centre_y = fl(s.height) - fl(g.height) + 0.25f * bar.icon + bar.icon / 2.0f;
  return bar;
}

// The cells ahead of the dock item at `index`: the launcher button and the installed items before it.
std::size_t cells_before(const DesktopBar& bar, std::size_t index) {
  // `index` counts dock entries, but only installed ones get a cell, so the two numberings can
  // differ. With entries 0 to 3 and entry 1 not installed, entry 3 has the launcher and entries 0
  // and 2 ahead of it, which makes 3 cells.
  const auto& pinned = bar.content.pinned;
  return 1 + static_cast<std::size_t>(std::count_if(pinned.begin(), pinned.end(),
                                                    [&](const overlays::dock::Pinned& p) { return p.index < index; }));
}

// Slot 0 is the launcher button. Start 100, icon 48 and spacing 8 put slot 2 at 100 + 112 + 24 =
// 236. A running cell must pass after_separator, or its centre falls short by bar.separator.
float bar_slot_centre(const DesktopBar& bar, std::size_t slot, bool after_separator) {
  return bar.start + static_cast<float>(slot) * (bar.icon + bar.spacing) + bar.icon / 2.0f +
         (after_separator ? bar.separator : 0.0f);
}

// The paged layout's dock bar, as the home view draws it.
gv::PagedDock paged_bar(const state::Halvoris& s) {
  return gv::paged_dock(s.width, s.height, is_landscape(s), s.config.dock.items.size());
}

// The centre of a grid cell, as the grid is drawn and hit.
std::pair<float, float> cell_centre(const state::Halvoris& s, config::Cell c) {
  const bool land = is_landscape(s);
  const auto m = gv::grid_metrics(s.width, s.height, land);
  // The width of all columns with the gaps between them. On a surface 400 wide, 4 columns of 80
  // with gaps of 16 take 368, so left is 16 and column 1 is centred at 16 + 96 + 40 = 152.
  const float g = static_cast<float>(m.columns) * m.cell_w + static_cast<float>(m.columns - 1) * m.gap_x;
  const float left = std::max(0.0f, fl(s.width) - g) / 2.0f;
  const float top = gv::grid_top(s.width, s.height, land);
  return {left + fl(c.column) * (m.cell_w + m.gap_x) + m.cell_w / 2.0f,
          top + fl(c.row) * (m.cell_h + m.gap_y) + m.cell_h / 2.0f};
}

// Appends a new item for the dragged application on the cell of the grid in force. True when placed.
bool place(state::Halvoris& s, const std::string& id, config::Cell cell) {
  if (s.desktop_layout()) {
    auto& items = s.config.desktop.items;
    if (any_on(items, cell)) return false;
    items.push_back(GridItem::app(id, cell));
    return true;
  }
  auto& pages = s.config.mobile.pages;
  if (pages.empty()) pages.emplace_back();
  // A current_page past the end falls back to the last page. The occupancy check has to run on the
  // page picked here, because cell_occupied does not clamp and reports a missing page as free.
  auto& items = pages[std::min(s.current_page, pages.size() - 1)].items;
  if (any_on(items, cell)) return false;
  items.push_back(GridItem::app(id, cell));
  return true;
}

// The insert position for a landscape dock, none in portrait, where add_to_dock appends and
// reorder_target reads the slot off the drawn bar. A reorder passes check_room as false, as the
// number of items stays the same.
std::optional<std::size_t> landscape_slot(const state::Halvoris& s, bool check_room, float x, float y) {
  if (!is_landscape(s)) return std::nullopt;
  return gv::dock_insert_index(s.width, s.height, s.config.dock.items.size(), check_room, true, x, y);
}

// The dock position a dock item dropped at x moves to.
std::size_t reorder_target(const state::Halvoris& s, std::size_t from, float x, float y) {
  // `from` must be a valid index, so that n is at least 1 and n - 1 cannot wrap; drop_on_dock
  // checks this first. The result is a position in the list after the item has been taken out.
  const std::size_t n = s.config.dock.items.size();
  if (auto slot = landscape_slot(s, false, x, y)) {
    // The slot counts positions with the item still in the list, so one behind `from` moves down
    // by one. With A B C D, from 1 and slot 3 give 2: B is taken out and inserted at 2, giving A C
    // B D. Slots 1 and 2 both give 1, which is no move.
    const std::size_t t = std::min(*slot, n);
    return std::min(from < t ? t - 1 : t, n - 1);
  }
  // The slot under the point in the dock as it is drawn.
  if (s.desktop_layout()) {
    const DesktopBar bar = desktop_bar(s);
    const float pitch = bar.icon + bar.spacing;
    // Each cell owns half the spacing on both sides, and the 1 taken off is the launcher button.
    // Start 100, icon 48, spacing 8 and x = 236 give floor(140 / 56) - 1 = 1.
    const float j = std::floor((x - bar.start + bar.spacing / 2.0f) / pitch) - 1.0f;
    return std::min(ovk::render::saturate_cast<std::size_t>(j), n - 1);
  }
  return std::min(dock_bar_slot(s, x), n - 1);
}

// Adds the dragged application to the dock, or moves it within the dock. A grid item is first
// matched by id, then added, then erased, so a stale source or a refused add leaves the layout as
// it was. A launcher drag has no entry to take away.
bool drop_on_dock(state::Halvoris& s, const DragState& d, float x, float y) {
  auto& dock = s.config.dock.items;
  auto add = [&] { return add_to_dock(s, d.id, landscape_slot(s, true, x, y)); };
  return std::visit(
      [&](const auto& src) -> bool {
        using T = std::decay_t<decltype(src)>;
        if constexpr (std::is_same_v<T, IS::Launcher>) {
          return add();
        } else if constexpr (std::is_same_v<T, IS::Page>) {
          auto& pages = s.config.mobile.pages;
          if (src.page >= pages.size() || !item_at(pages[src.page].items, src.index, d.id)) return false;
          if (!add()) return false;
          auto& items = pages[src.page].items;
          items.erase(items.begin() + static_cast<std::ptrdiff_t>(src.index));
          return true;
        } else if constexpr (std::is_same_v<T, IS::Desktop>) {
          auto& items = s.config.desktop.items;
          if (!item_at(items, src.index, d.id)) return false;
          if (!add()) return false;
          items.erase(items.begin() + static_cast<std::ptrdiff_t>(src.index));
          return true;
        } else if constexpr (std::is_same_v<T, IS::Dock>) {
          const std::size_t n = dock.size();
          if (src.index >= n || dock[src.index].app_id() != d.id) return false;
          const std::size_t t = reorder_target(s, src.index, x, y);
          if (t == src.index) return false;
          auto item = std::move(dock[src.index]);
          dock.erase(dock.begin() + static_cast<std::ptrdiff_t>(src.index));
          // t is at most n - 1, the size of the list after the erase, so the insert position never
          // passes end().
          dock.insert(dock.begin() + static_cast<std::ptrdiff_t>(t), std::move(item));
          return true;
        } else {
          return false;  // a running application has no place to come from
        }
      },
      d.source.value);
}

// Puts the dragged item on a cell of the grid. Each branch finishes its checks before its first
// change, so a false return leaves the layout untouched.
bool drop_on_cell(state::Halvoris& s, const DragState& d, config::Cell cell) {
  return std::visit(
      [&](const auto& src) -> bool {
        using T = std::decay_t<decltype(src)>;
        if constexpr (std::is_same_v<T, IS::Launcher>) {
          return place(s, d.id, cell);
        } else if constexpr (std::is_same_v<T, IS::Dock>) {
          auto& dock = s.config.dock.items;
          if (cell_occupied(s, cell.column, cell.row)) return false;
          if (src.index >= dock.size() || dock[src.index].app_id() != d.id) return false;
          // Placed first, so a dock item is never lost to a drop that finds no room.
          if (!place(s, d.id, cell)) return false;
          dock.erase(dock.begin() + static_cast<std::ptrdiff_t>(src.index));
          return true;
        } else if constexpr (std::is_same_v<T, IS::Page>) {
          // page_cell_free also proves src.page and, for a move between pages, current_page to be
          // in range; the indexing of pages below relies on that.
          if (!page_cell_free(s, src.page, src.index, cell.column, cell.row)) return false;
          auto& pages = s.config.mobile.pages;
          GridItem* item = item_at(pages[src.page].items, src.index, d.id);
          if (!item) return false;
          if (src.page == s.current_page) {
            std::get<GridItem::App>(item->value).cell = cell;
            return true;
          }
          // Between pages the entry is moved out before the erase, which invalidates `item`, and
          // then appended to the current page.
          GridItem moved = std::move(*item);
          std::get<GridItem::App>(moved.value).cell = cell;
          auto& from = pages[src.page].items;
          from.erase(from.begin() + static_cast<std::ptrdiff_t>(src.index));
          pages[s.current_page].items.push_back(std::move(moved));
          return true;
        } else if constexpr (std::is_same_v<T, IS::Desktop>) {
          if (!desktop_cell_free(s, src.index, cell.column, cell.row)) return false;
          GridItem* item = item_at(s.config.desktop.items, src.index, d.id);
          if (!item) return false;
          std::get<GridItem::App>(item->value).cell = cell;
          return true;
        } else {
          return false;
        }
      },
      d.source.value);
}

}  // namespace

DockPoint dock_item_centre(const state::Halvoris& s, std::size_t index) {
  if (s.desktop_layout()) {
    const DesktopBar bar = desktop_bar(s);
    // An entry that is not installed has no cell; its index yields the position right after the
    // installed entries before it.
    return {bar_slot_centre(bar, cells_before(bar, index), false), bar.centre_y};
  }
  const gv::PagedDock bar = paged_bar(s);
  const auto band = gv::grid_band(s.width, s.height, is_landscape(s));
  // Padding 16, slot 64 and gap 16 put index 2 at 16 + 160 + 32 = 208.
  return {bar.padding + static_cast<float>(index) * (bar.slot + bar.gap) + bar.slot / 2.0f,
          (band.grid_bottom + band.content_bottom) / 2.0f};
}

std::size_t dock_bar_slot(const state::Halvoris& s, float x) {
  const gv::PagedDock bar = paged_bar(s);
  // Zero slots would turn the upper bound slots - 1 into a huge unsigned value.
  if (bar.slots == 0) return 0;
  // Reverses the x of dock_item_centre, giving each slot half a gap on both sides: padding 16,
  // slot 64, gap 16 and x = 208 give floor(200 / 80) = 2.
  const float j = std::floor((x - bar.padding + bar.gap / 2.0f) / (bar.slot + bar.gap));
  return std::min<std::size_t>(ovk::render::saturate_cast<std::size_t>(j), bar.slots - 1);
}

// Collects what the edit menu needs, with the icon's centre as its anchor. The result is none for
// a launcher entry, an application not among the bar's running cells, or a page or desktop index
// out of range. The id is not compared with the entry at that index; remove_item does so before it
// changes anything.
std::optional<EditTarget> begin_edit(const state::Halvoris& s, const message::ItemSource& source,
                                     const std::string& desktop_id) {
  EditTarget t;
  t.id = desktop_id;
  const auto* entry = s.launcher.find(desktop_id);
  t.label = entry ? entry->name : desktop_id;
  t.source = source;
  t.running = s.running.is_running(desktop_id);

  const bool anchored = std::visit(
      [&](const auto& src) -> bool {
        using T = std::decay_t<decltype(src)>;
        if constexpr (std::is_same_v<T, IS::Launcher>) {
          return false;
        } else if constexpr (std::is_same_v<T, IS::Dock>) {
          const DockPoint p = dock_item_centre(s, src.index);
          t.anchor_x = p.x;
          t.anchor_y = p.y;
          return true;
        } else if constexpr (std::is_same_v<T, IS::Running>) {
          const DesktopBar bar = desktop_bar(s);
          const auto& others = bar.content.running;
          const auto it = std::find(others.begin(), others.end(), src.desktop_id);
          if (it == others.end()) return false;
          const auto k = static_cast<std::size_t>(it - others.begin());
          // Running cells follow the launcher and the pinned cells: with 3 pinned, the first
          // running one is slot 4, shifted by the separator.
          t.anchor_x = bar_slot_centre(bar, 1 + bar.content.pinned.size() + k, true);
          t.anchor_y = bar.centre_y;
          return true;
        } else if constexpr (std::is_same_v<T, IS::Page>) {
          const auto& pages = s.config.mobile.pages;
          if (src.page >= pages.size() || src.index >= pages[src.page].items.size()) return false;
          std::tie(t.anchor_x, t.anchor_y) = cell_centre(s, pages[src.page].items[src.index].cell());
          return true;
        } else {
          const auto& items = s.config.desktop.items;
          if (src.index >= items.size()) return false;
          std::tie(t.anchor_x, t.anchor_y) = cell_centre(s, items[src.index].cell());
          return true;
        }
      },
      source.value);
  if (!anchored) return std::nullopt;
  return t;
}

// Handles the three sources that are lists in the settings. An erase shifts the later entries down
// by one, so an index taken earlier may name another item, which is why the id is compared first.
bool remove_item(state::Halvoris& s, const message::ItemSource& source, const std::string& desktop_id) {
  auto& cfg = s.config;
  if (const auto* d = std::get_if<IS::Dock>(&source.value)) {
    auto& items = cfg.dock.items;
    if (d->index >= items.size() || items[d->index].app_id() != desktop_id) return false;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(d->index));
    return true;
  }
  if (const auto* p = std::get_if<IS::Page>(&source.value)) {
    auto& pages = cfg.mobile.pages;
    if (p->page >= pages.size()) return false;
    auto& items = pages[p->page].items;
    if (p->index >= items.size() || items[p->index].app_id() != desktop_id) return false;
    // The page stays even when this was its last item, so the other pages keep their numbers.
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(p->index));
    return true;
  }
  if (const auto* d = std::get_if<IS::Desktop>(&source.value)) {
    auto& items = cfg.desktop.items;
    if (d->index >= items.size() || items[d->index].app_id() != desktop_id) return false;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(d->index));
    return true;
  }
  return false;  // the launcher and running applications have no place in the settings
}

bool add_to_dock(state::Halvoris& s, const std::string& desktop_id, std::optional<std::size_t> position) {
  auto& items = s.config.dock.items;
  // The test also refuses when the list is already longer than the capacity, which depends on the
  // surface size.
  if (items.size() >= gv::dock_capacity(s.width, s.height)) return false;
  if (std::any_of(items.begin(), items.end(), [&](const config::DockItem& d) { return d.app_id() == desktop_id; }))
    return false;
  if (position) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(*position, items.size())),
                 config::DockItem::app(desktop_id));
    return true;
  }
  if (is_landscape(s)) return false;  // the landscape dock takes an item only at a slot
  items.push_back(config::DockItem::app(desktop_id));
  return true;
}

// A missing current page counts as free, which lets a drop reach place and create the first page.
bool cell_occupied(const state::Halvoris& s, std::uint32_t column, std::uint32_t row) {
  const auto* items = grid_list(s);
  return items && any_on(*items, config::Cell{column, row});
}

bool page_cell_free(const state::Halvoris& s, std::size_t page, std::size_t index, std::uint32_t column,
                    std::uint32_t row) {
  const auto& pages = s.config.mobile.pages;
  if (page >= pages.size() || index >= pages[page].items.size()) return false;
  const config::Cell c{column, row};
  if (page == s.current_page) return !any_on(pages[page].items, c);
  // Without this, the next line and the move in drop_on_cell would index past the last page.
  if (s.current_page >= pages.size()) return false;
  return !any_on(pages[s.current_page].items, c);
}

// The item's own cell counts as taken too, so dropping it where it already sits is refused and
// changes nothing.
bool desktop_cell_free(const state::Halvoris& s, std::size_t index, std::uint32_t column, std::uint32_t row) {
  const auto& items = s.config.desktop.items;
  return index < items.size() && !any_on(items, config::Cell{column, row});
}

// Answers ahead of drop, from the same hit test, without changing the layout. It does not compare
// ids, so drop can still refuse a stale source. The occupancy and dock rules are repeated here, so
// a change to them in place, drop_on_cell or add_to_dock needs its match, or the answer and the
// outcome part ways.
bool accepts(const state::Halvoris& s, float x, float y) {
  if (!s.drag || !s.dragging) return true;
  const DragState& d = *s.drag;
  const auto hit = gv::hit_test(s.width, s.height, s.config.dock.items.size(), x, y);
  if (const auto* c = std::get_if<gv::hit::Cell>(&hit)) {
    return std::visit(
        [&](const auto& src) -> bool {
          using T = std::decay_t<decltype(src)>;
          if constexpr (std::is_same_v<T, IS::Launcher> || std::is_same_v<T, IS::Dock>)
            return !cell_occupied(s, c->col, c->row);
          else if constexpr (std::is_same_v<T, IS::Page>)
            return page_cell_free(s, src.page, src.index, c->col, c->row);
          else if constexpr (std::is_same_v<T, IS::Desktop>)
            return desktop_cell_free(s, src.index, c->col, c->row);
          else
            return false;
        },
        d.source.value);
  }
  if (std::holds_alternative<gv::hit::Dock>(hit)) {
    // A reorder needs no free slot, so a full dock still accepts it; drop reports no change when
    // the target is the item's own position.
    if (std::holds_alternative<IS::Dock>(d.source.value)) return true;
    if (std::holds_alternative<IS::Running>(d.source.value)) return false;
    const auto& items = s.config.dock.items;
    if (items.size() >= gv::dock_capacity(s.width, s.height)) return false;
    if (std::any_of(items.begin(), items.end(), [&](const config::DockItem& i) { return i.app_id() == d.id; }))
      return false;
    // Portrait appends, so any point on the dock will do; landscape needs a slot at the point.
    if (!is_landscape(s)) return true;
    return landscape_slot(s, true, x, y).has_value();
  }
  return false;
}

// Applies the drop first and trims pages second, so that a page added during the drag and given
// the item is no longer empty and stays. Trimming also runs when the drop was refused or hit
// neither a cell nor the dock.
bool drop(state::Halvoris& s, const DragState& d, float x, float y) {
  const auto hit = gv::hit_test(s.width, s.height, s.config.dock.items.size(), x, y);
  bool changed = false;
  if (std::holds_alternative<gv::hit::Dock>(hit))
    changed = drop_on_dock(s, d, x, y);
  else if (const auto* c = std::get_if<gv::hit::Cell>(&hit))
    changed = drop_on_cell(s, d, config::Cell{c->col, c->row});

  // Pages added during the drag and left empty go again; those that were there before stay.
  auto& pages = s.config.mobile.pages;
  bool removed = false;
  while (pages.size() > d.pages_at_start && pages.back().items.empty()) {
    pages.pop_back();
    removed = true;
  }
  // With 2 pages at the start, 3 now and current_page 2, an empty last page is popped and
  // current_page becomes 1. The offset and settle start are reset only here, when the current page
  // itself is gone.
  if (removed && s.current_page >= pages.size()) {
    s.current_page = pages.empty() ? 0 : pages.size() - 1;
    s.page_offset = 0.0f;
    s.settle.start.reset();
  }
  return changed || removed;
}

}  // namespace halvoris::drag
