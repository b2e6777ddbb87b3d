/*
 * Builds the dock bar and works out the strip of the surface it takes. The view and the size
 * queries all start from dock::geometry, which turns the surface size and UI scale into icon size,
 * spacing and height. The view and the input rectangle also share dock::content, which picks the
 * cells from the dock setting, the running list and the current drag. The paddings, dot and
 * separator drawn by the view reappear as icon fractions in geometry and input_rect, so a change
 * to one must be made in the other.
 */
#include "overlays/desktop_dock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "homescreen/view/geometry.hpp"
#include "i18n.hpp"
#include "overlays/parts.hpp"
#include "overlays/views.hpp"
#include "state.hpp"

namespace halvoris::overlays {

namespace m = message;
using ovk::Length;

// A null entry leaves the tooltip unset, and desktop_dock_view then fills in the desktop id. An
// absent hold or drag message leaves that handler unset.
ovk::Element icon_cells(std::uint32_t size, const launcher::AppEntry* entry, launcher::icon_cache::IconCache& cache,
                        const ovk::ImageRef& default_icon, Message press, std::optional<Message> long_press,
                        std::optional<Message> drag) {
  ovk::element::Button b;
  b.content = ovk::ButtonIcon{parts::icon_or(cache, entry ? entry->icon : std::nullopt, size, default_icon)};
  b.icon_size = Length::px(static_cast<float>(size));
  if (entry) b.tooltip = entry->name;
  b.press = m::wrap(std::move(press));
  if (long_press) b.long_press = m::wrap(std::move(*long_press));
  if (drag) b.drag_start = m::wrap(std::move(*drag));
  return b;
}

// Icon, gap and dot stack to 1 + 0.125 + 0.1 icons: a 48 px icon gets a 6 px gap and a 4.8 px dot,
// 58.8 px in all. The dot's radius is half its side, which makes it round.
ovk::Element padded_column(ovk::Element icon, std::uint32_t icon_size, const ovk::theme::CorePalette& palette,
                           bool running) {
  const float i = static_cast<float>(icon_size);
  const float v = 0.1f * i;
  // A cell is as wide as its icon: a column that took the width on offer would spread the cells over the
  // whole bar.
  ovk::element::Column col;
  col.hug = true;
  col.push(std::move(icon));
  col.push(parts::spacer(std::nullopt, Length::px(0.125f * i)));
  if (running) {
    ovk::element::Container dot;
    dot.background = parts::solid(palette.text_primary);
    dot.radii = ovk::CornerRadii::all(0.05f * i);
    dot.child = ovk::Element(parts::spacer(Length::px(v), Length::px(v)));
    col.push(std::move(dot));
  } else {
    col.push(parts::spacer(Length::px(v), Length::px(v)));
  }
  return col;
}

namespace dock {

Geometry geometry(std::uint32_t w, std::uint32_t h, float s) {
  const bool landscape = w > h;
  const auto metrics = homescreen::view::grid_metrics(w, h, landscape, s);
  Geometry g;
  g.icon = homescreen::view::landscape_dock_icon(metrics.cell_w, s);
  const float unit = homescreen::view::scale_unit(s);
  // In portrait the spacing grows with the width, 14 px at 480 and 28 px at 960; in landscape it
  // follows the UI scale.
  g.spacing = landscape ? 14.0f * unit : 14.0f * static_cast<float>(std::max<std::uint32_t>(w, 1)) / 480.0f;
  const float i = static_cast<float>(g.icon);
  // A cell plus the card's top and bottom padding, 1.7 icons: 48 px gives 81.6, rounded up to 82
  // so that the bar fits.
  g.height = parts::pixels(std::ceil(1.225f * i + 0.25f * i + 0.225f * i));
  return g;
}

Content content(const state::Halvoris& s) {
  Content c;
  const auto& items = s.config.dock.items;
  for (std::size_t k = 0; k < items.size(); ++k)
    if (s.launcher.find(items[k].app_id())) c.pinned.push_back({k, items[k].app_id()});
  for (const auto& id : s.running.order()) {
    const bool pinned = std::any_of(items.begin(), items.end(), [&](const auto& it) { return it.app_id() == id; });
    // An id that occurs twice in the running order gets one cell, at its first place.
    if (!pinned && std::find(c.running.begin(), c.running.end(), id) == c.running.end()) c.running.push_back(id);
  }
  if (s.drag) {
    const bool from_dock = std::holds_alternative<m::ItemSource::Dock>(s.drag->source.value);
    // An item dragged from the dock is already counted in items.size(), so the fourth argument is
    // true only for one from elsewhere.
    c.drop_slot = homescreen::view::dock_insert_index(s.width, s.height, items.size(), !from_dock,
                                                      s.width > s.height, s.drag->x, s.drag->y);
  }
  return c;
}

ovk::Rect input_rect(const Geometry& g, const Content& c, std::uint32_t w) {
  const float i = static_cast<float>(g.icon);
  const float cells = static_cast<float>(1 + c.pinned.size() + c.running.size());
  const float e = c.running.empty() ? 0.0f : 1.0f;
  // The separator counts as one more child of the row, with its own gap and a width of half an
  // icon plus the 1 px line; the last term is the card's side paddings. With 48 px icons, spacing
  // 14, two pinned and one running: 192 + 56 + 25 + 24 = 297.
  const float width = i * cells + g.spacing * (cells + e - 1.0f) + e * (0.5f * i + 1.0f) + 0.5f * i;
  const float x0 = std::max((static_cast<float>(w) - width) / 2.0f, 0.0f);
  return {x0, 0.0f, width, static_cast<float>(g.height)};
}

}  // namespace dock

bool desktop_dock_shown(const state::Halvoris& s) {
  if (!s.desktop_layout()) return false;
  // The animation test keeps the dock declared when it is heading for 1 but progress is still 0.
  return s.config.dock.always_visible || s.dock.progress > 0.0f || animation::towards(s.dock.anim, 1.0f);
}

std::uint32_t desktop_dock_height(const state::Halvoris& s) {
  return dock::geometry(s.width, s.height, ovk::render::ui_scale()).height;
}

ovk::Rect desktop_dock_input_rect(const state::Halvoris& s) {
  return dock::input_rect(dock::geometry(s.width, s.height, ovk::render::ui_scale()), dock::content(s), s.width);
}

std::int32_t desktop_dock_exclusive_zone(const state::Halvoris& s) {
  if (!s.config.dock.always_visible) return 0;
  const auto d = desktop_dock_height(s);
  // Capped before the cast, so a huge height cannot turn negative.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(d, std::numeric_limits<std::int32_t>::max()));
}

namespace {

// The press of a cell: bring the running application forward, else launch it.
Message activate_or_launch(const state::Halvoris& s, const std::string& id) {
  if (s.running.is_running(id)) return m::ActivateRunningApp{s.running.latest_app_id(id).value_or(id)};
  return m::LaunchApp{id};
}

}  // namespace

ovk::Element desktop_dock_view(state::Halvoris& s) {
  const auto g = dock::geometry(s.width, s.height, ovk::render::ui_scale());
  const auto c = dock::content(s);
  const auto pal = ovk::theme::palette();
  const float i = static_cast<float>(g.icon);
  const std::size_t items = s.config.dock.items.size();

  ovk::element::Row bar;
  bar.spacing = Length::px(g.spacing);

  ovk::element::Button launcher_button;
  launcher_button.content = ovk::ButtonIcon{s.assets.launcher_icon};
  launcher_button.icon_size = Length::px(i);
  launcher_button.press = m::wrap(m::ToggleLauncher{});
  launcher_button.accessible_label = i18n::tr("launcher_title");
  bar.push(padded_column(std::move(launcher_button), g.icon, pal, false));

  // As large as a padded_column cell, so opening a drop gap leaves the bar's height unchanged.
  auto gap = [&] { return parts::spacer(Length::px(i), Length::px(1.225f * i)); };
  std::size_t next = 0;  // first pinned cell not yet placed
  // Runs one past the last item, because a drop slot equal to the number of items puts the gap at
  // the end.
  for (std::size_t k = 0; k <= items; ++k) {
    if (c.drop_slot && *c.drop_slot == k) bar.push(gap());
    // Pinned cells are stored by ascending index, so one cursor is enough. An item without an
    // entry matches no cell, yet its k can still hold the gap.
    if (next < c.pinned.size() && c.pinned[next].index == k) {
      const auto& id = c.pinned[next].desktop_id;
      // Carries k, the place in the dock setting, which differs from the cell's position once an
      // earlier item is skipped.
      const m::ItemSource source{m::ItemSource::Dock{k}};
      auto cell = icon_cells(g.icon, s.launcher.find(id), s.icon_cache, s.launcher.default_icon,
                             activate_or_launch(s, id), m::OpenEditMenu{source, id}, m::StartDrag{source, id});
      bar.push(padded_column(std::move(cell), g.icon, pal, s.running.is_running(id)));
      ++next;
    }
  }

  if (!c.running.empty()) {
    ovk::element::Container line;
    line.background = parts::solid(pal.text_secondary);
    line.child = ovk::Element(parts::spacer(Length::px(1), Length::px(i)));
    ovk::element::Row separator;
    separator.push(parts::spacer(Length::px(0.25f * i), std::nullopt));
    separator.push(std::move(line));
    separator.push(parts::spacer(Length::px(0.25f * i), std::nullopt));
    bar.push(std::move(separator));
    for (const auto& id : c.running) {
      const auto* entry = s.launcher.find(id);
      // No drag message: only pinned cells can be dragged. The std::get below relies on icon_cells
      // returning a Button.
      auto cell = icon_cells(g.icon, entry, s.icon_cache, s.launcher.default_icon, activate_or_launch(s, id),
                             m::OpenEditMenu{m::ItemSource{m::ItemSource::Running{id}}, id}, std::nullopt);
      // Without an entry the desktop id is the only name the application has.
      if (!entry) std::get<ovk::element::Button>(cell.node).tooltip = id;
      bar.push(padded_column(std::move(cell), g.icon, pal, true));
    }
  }

  const float u = parts::ui_unit();
  ovk::element::Container card;
  card.surface = "surface-card";
  card.radii = ovk::CornerRadii{16.0f * u, 16.0f * u, 0.0f, 0.0f};
  card.padding_top = card.padding_right = card.padding_left = Length::px(0.25f * i);
  card.padding_bottom = Length::px(0.225f * i);
  card.child = ovk::Element(std::move(bar));

  ovk::element::Row centred;
  centred.push(ovk::element::Expanded{ovk::Element(parts::flexible()), 1});
  centred.push(std::move(card));
  centred.push(ovk::element::Expanded{ovk::Element(parts::flexible()), 1});

  // An always visible bar ignores the slide progress. Otherwise the offset below shrinks as p
  // grows: at p = 0.25 an 82 px bar sits 61.5 px down.
  const float p = s.config.dock.always_visible ? 1.0f : std::clamp(s.dock.progress, 0.0f, 1.0f);
  ovk::element::Stack stack;
  stack.push_placed(std::move(centred), parts::stretched(0.0f, (1.0f - p) * static_cast<float>(g.height)));
  return stack;
}

}  // namespace halvoris::overlays
