/*
 * Builds the home screen's elements from the configured items, the known applications and the
 * sizes computed by the layout helpers. The page grid and the dock both look an item up by its id,
 * draw it with icon_button and attach messages that name the item by its index, so the edit menu
 * and dragging can find it again. An item without a known application leaves a blank of the same
 * size, which keeps its neighbours in place. The wallpaper strip, page dots and insets are worked
 * out separately from the width, height and scale.
 */
#include "homescreen/view.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "i18n.hpp"
#include "message.hpp"
#include "ovk/render/saturate.hpp"
#include "ovk/theme/theme.hpp"
#include "running.hpp"

namespace halvoris::homescreen::view {
namespace {

namespace m = halvoris::message;
using ovk::Length;
using ovk::element::Button;
using ovk::element::Column;
using ovk::element::Container;
using ovk::element::Spacer;

// Null means no application has this id, and callers then draw a blank instead. The pointer is
// into the caller's array.
const launcher::AppEntry* find_app(std::span<const launcher::AppEntry> apps, std::string_view id) {
  for (const auto& a : apps)
    if (a.id == id) return &a;
  return nullptr;
}

ovk::PaintRef solid(ovk::Color c) {
  return std::make_shared<const ovk::theme::Paint>(ovk::theme::Paint{ovk::theme::Paint::Solid{c}});
}

// A dimension that is not given keeps the Spacer's default.
Spacer sized(std::optional<float> width, std::optional<float> height) {
  Spacer s;
  if (width) s.width = Length::px(*width);
  if (height) s.height = Length::px(*height);
  return s;
}

// The icon button of an application: its icon at `icon_size` when the cache gives one, else its name.
// A screen reader calls it by the application's name, the label drawn beside it.
Button icon_button(const launcher::AppEntry& app, launcher::icon_cache::IconCache& icons, std::uint32_t icon_size) {
  Button b;
  b.accessible_label = app.name;
  ovk::ImageRef image;
  if (app.icon) image = icons.get(*app.icon, icon_size);
  if (image) {
    b.content = ovk::ButtonIcon{std::move(image)};
    b.icon_size = Length::px(static_cast<float>(icon_size));
  } else {
    b.content = ovk::ButtonLabel{app.name};
  }
  return b;
}

}  // namespace

// A missing message leaves the button's own field untouched. The first hold becomes the long press
// and the second the start of a drag; the page grid uses them for the edit menu and for moving the
// item.
Button cell_messages(Button button, std::optional<ovk::Message> first_hold, std::optional<ovk::Message> second_hold) {
  if (first_hold) button.long_press = std::move(first_hold);
  if (second_hold) button.drag_start = std::move(second_hold);
  return button;
}

std::optional<ovk::Element> app_cell_view(std::span<const launcher::AppEntry> apps, std::string_view desktop_id,
                                          launcher::icon_cache::IconCache& icons, float cell_h, float label_text,
                                          float label_gap, std::uint32_t icon_size,
                                          std::optional<ovk::Message> first_hold,
                                          std::optional<ovk::Message> second_hold) {
  const auto* app = find_app(apps, desktop_id);
  // No element is returned for an unknown application, so the caller can tell this from a drawn
  // cell and fill the slot itself.
  if (!app) return std::nullopt;
  Button b = icon_button(*app, icons, icon_size);
  b.press = m::wrap(m::LaunchApp{app->id});
  b = cell_messages(std::move(b), std::move(first_hold), std::move(second_hold));

  ovk::element::Text label;
  label.text = app->name;
  label.size = Length::px(label_text);
  label.color = ovk::theme::palette().text_primary;
  // Long names stay inside their cell instead of running into the neighbours'.
  label.ellipsis = true;
  label.align = ovk::TextAlign::Center;

  Column col;
  col.spacing = Length::px(label_gap);
  col.center_x = true;
  col.push(std::move(b)).push(std::move(label));

  ovk::element::Stack cell;
  // This invisible layer gives the cell the height cell_h, the same as an empty slot's, however
  // tall the icon and label are. The column on top of it is aligned to the start, so icons in a
  // row line up at their upper edge.
  cell.push(sized(std::nullopt, cell_h), ovk::HAlign::Stretch, ovk::VAlign::Stretch);
  cell.push(std::move(col), ovk::HAlign::Center, ovk::VAlign::Start);
  return ovk::Element(std::move(cell));
}

ovk::Element empty_state_view(const ovk::theme::CorePalette& palette) {
  Column col;
  col.spacing = Length::px(6);
  col.center_x = true;
  col.push(Spacer{std::nullopt, std::nullopt, 2});
  // The texts grow with the output scale: on a narrow phone at scale 2 or 3 the hint is wider than the
  // screen. The page has room below it, so it wraps to a second line, which ends in dots if even two
  // are not enough; the title stays one line, shortened to the screen.
  const auto line = [&](const char* key, float size, ovk::Color color, std::uint32_t lines) {
    ovk::element::Text t;
    t.text = i18n::tr(key);
    t.size = Length::px(size);
    t.color = color;
    t.ellipsis = true;
    t.align = ovk::TextAlign::Center;
    t.wrap = lines > 1;
    // The title is held to one line by wrap being off, and max_lines is then 0; the limit is set
    // only for text that wraps.
    t.max_lines = lines > 1 ? lines : 0;
    return t;
  };
  col.push(line("homescreen_empty_title", 18, palette.text_primary, 1));
  col.push(line("homescreen_empty_hint", 14, palette.text_secondary, 2));
  col.push(Spacer{std::nullopt, std::nullopt, 3});
  return col;
}

ovk::Element page_grid_view(std::span<const config::GridItem> items, std::optional<std::size_t> page,
                            std::span<const launcher::AppEntry> apps, launcher::icon_cache::IconCache& icons,
                            const ovk::theme::CorePalette& palette, float grid_top, float side_padding,
                            std::uint32_t w, std::uint32_t h, bool landscape) {
  Container pad;
  pad.padding_left = Length::px(side_padding);
  pad.padding_right = Length::px(side_padding);

  // The hint appears on the desktop, where there is no page, and on the first page. Any later page
  // without items gets a grid of blank slots instead.
  const bool empty_state = items.empty() && (!page || *page == 0);
  if (empty_state) {
    pad.child = empty_state_view(palette);
  } else {
    const GridMetrics metrics = grid_metrics(w, h, landscape);
    const CellSizes sizes = cell_sizes(w, h, landscape);
    const std::size_t slots = std::size_t(metrics.columns) * metrics.rows;
    // Which item fills each slot; a later item on the same cell wins.
    std::vector<std::optional<std::size_t>> filled(slots);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const config::Cell c = items[i].cell();
      // Both coordinates are checked, because a column past the edge would otherwise land in the
      // next row. With 4 columns, row 1 and column 2 give slot 6, but row 0 and column 5 would
      // give 5, which belongs to row 1. An item outside this grid is not drawn but stays in the
      // configuration.
      if (c.column < metrics.columns && c.row < metrics.rows) filled[std::size_t(c.row) * metrics.columns + c.column] = i;
    }
    ovk::element::WrapGrid grid;
    grid.columns = metrics.columns;
    grid.max_columns = metrics.columns;
    grid.column_spacing = Length::px(metrics.gap_x);
    grid.row_spacing = Length::px(metrics.gap_y);
    grid.children.reserve(slots);
    // The position of a child in the grid is its slot number, so each slot has to add exactly one
    // child, blank or not.
    for (const auto& slot : filled) {
      std::optional<ovk::Element> cell;
      if (slot) {
        const auto& id = items[*slot].app_id();
        // The messages carry the item's index in `items`, not its slot number. The two differ as
        // soon as the items are not stored in grid order.
        m::ItemSource source = page ? m::ItemSource{m::ItemSource::Page{*page, *slot}}
                                    : m::ItemSource{m::ItemSource::Desktop{*slot}};
        cell = app_cell_view(apps, id, icons, metrics.cell_h, sizes.label_text, sizes.label_gap, sizes.icon,
                             m::wrap(m::OpenEditMenu{source, id}), m::wrap(m::StartDrag{source, id}));
      }
      // An empty slot keeps its row's height, so a row with no icons does not pull the rows below it
      // up and away from the cells that hit testing and dropping compute.
      grid.children.push_back(cell ? std::move(*cell) : ovk::Element(sized(std::nullopt, metrics.cell_h)));
    }
    pad.child = std::move(grid);
  }

  Column col;
  col.center_x = true;
  col.push(sized(std::nullopt, grid_top)).push(std::move(pad));
  return col;
}

ovk::Element spaced_column(ovk::Element icon, float cell_w, float gap, std::uint32_t icon_size,
                           const ovk::theme::CorePalette& palette, bool running) {
  const float v = 0.1f * static_cast<float>(icon_size);
  Column col;
  col.center_x = true;
  // The spacer of zero height holds the column at the cell's width even when the icon is narrower.
  col.push(sized(cell_w, 0.0f)).push(std::move(icon)).push(sized(std::nullopt, gap));
  if (running) {
    Container dot;
    dot.background = solid(palette.text_primary);
    dot.radii = ovk::CornerRadii::all(v / 2);
    // The dot is a tenth of the icon's size, so an icon of 60 has a dot 6 across with a radius of
    // 3, which makes it a circle.
    dot.child = sized(v, v);
    col.push(std::move(dot));
  } else {
    // The same space is kept when no dot is shown, so an icon does not shift when its application
    // starts or stops.
    col.push(sized(v, v));
  }
  return col;
}

ovk::Element page_strip(const ovk::ImageRef& wallpaper, std::size_t pages, std::uint32_t w, std::uint32_t h,
                        float position) {
  ovk::element::Stack stack;
  // Without a wallpaper there are no dimensions to read below, so the strip is an empty stack.
  if (!wallpaper) return stack;
  const StripPlacement at = strip_placement(wallpaper->width, wallpaper->height, pages, w, h, position);
  ovk::element::Image img;
  img.pixels = wallpaper;
  // The image is given the full height and the width from strip_placement, and the whole strip is
  // then moved sideways by one offset rather than drawn page by page.
  img.size = ovk::LengthSize{Length::px(at.image_w), Length::px(static_cast<float>(h))};
  ovk::StackPlacement place;
  place.h_align = ovk::HAlign::Start;
  place.v_align = ovk::VAlign::Start;
  place.offset = ovk::StackOffset{at.x, 0.0f};
  stack.push_placed(std::move(img), place);
  return stack;
}

ovk::Element dock_bar(std::span<const config::DockItem> items, std::span<const launcher::AppEntry> apps,
                      const running::RunningApps& running, launcher::icon_cache::IconCache& icons,
                      const ovk::theme::CorePalette& palette, std::uint32_t w, std::uint32_t h, bool landscape) {
  // More items than grid columns share the bar's width: their cells, and icons, get narrower.
  const PagedDock dock = paged_dock(w, h, landscape, items.size());
  const float g = dock.padding;
  const std::uint32_t slots = dock.slots;
  const float cell = dock.cell;
  // The size is made whole once and then used as a float again, so blank slots get the same height
  // as the icons beside them.
  const std::uint32_t icon_size = ovk::render::saturate_cast<std::uint32_t>(cell);
  const float icon = static_cast<float>(icon_size);

  ovk::element::WrapGrid grid;
  grid.columns = slots;
  grid.column_spacing = Length::px(dock.gap);
  grid.row_spacing = Length::px(0);
  // The loop runs over slots and not items, so places past the last item become blanks. Since `i`
  // is also the item's index, skipping an unknown application does not shift the indices the later
  // items send.
  for (std::size_t i = 0; i < slots; ++i) {
    const config::DockItem* item = i < items.size() ? &items[i] : nullptr;
    const launcher::AppEntry* app = item ? find_app(apps, item->app_id()) : nullptr;
    if (!app) {
      grid.push(spaced_column(sized(cell, icon), cell, icon / 8, icon_size, palette, false));
      continue;
    }
    const bool is_running = running.is_running(app->id);
    Button b = icon_button(*app, icons, icon_size);
    const m::ItemSource source{m::ItemSource::Dock{i}};
    // A running application is brought forward rather than started again. The latest recorded app
    // id is used, with the entry's own id as the fallback when there is none.
    b.press = is_running ? m::wrap(m::ActivateRunningApp{running.latest_app_id(app->id).value_or(app->id)})
                         : m::wrap(m::LaunchApp{app->id});
    b.long_press = m::wrap(m::OpenEditMenu{source, app->id});
    b.drag_start = m::wrap(m::StartDrag{source, app->id});
    b.cursor = ovk::CursorShape::Default;
    grid.push(spaced_column(std::move(b), cell, icon / 8, icon_size, palette, is_running));
  }

  Container bar;
  bar.padding_left = Length::px(g);
  bar.padding_right = Length::px(g);
  bar.child = std::move(grid);
  return bar;
}

ovk::element::Row page_dots(std::size_t pages, std::size_t current, std::uint32_t w,
                            const ovk::theme::CorePalette& palette) {
  // Sizes follow the width against a base of 480. At w = 720 the unit is 1.5, so a dot is 12
  // across, the current one 48 wide and the gaps are 18. The floor of 1 keeps a width of 0 from
  // making every size 0.
  const float u = static_cast<float>(std::max<std::uint32_t>(w, 1)) / 480.0f;
  const float d = 8.0f * u;
  ovk::element::Row row;
  row.spacing = Length::px(12.0f * u);
  for (std::size_t i = 0; i < pages; ++i) {
    const bool on = i == current;
    Container dot;
    dot.background = solid(on ? palette.text_primary : palette.text_secondary);
    dot.radii = ovk::CornerRadii::all(d / 2);
    dot.child = sized(on ? 32.0f * u : d, d);
    Container target;
    // The padding lies inside the pressable, so the area to tap is taller than the dot: at a unit
    // of 1 it is 12 + 8 + 12 = 32 high.
    target.padding_top = Length::px(12.0f * u);
    target.padding_bottom = Length::px(12.0f * u);
    target.child = std::move(dot);
    ovk::element::Pressable press;
    press.child = std::move(target);
    press.press = m::wrap(m::GoToPage{i});
    press.cursor = ovk::CursorShape::Default;
    // Pages are indexed from 0 in the message but counted from 1 in the spoken label.
    press.accessible_label = i18n::tr("homescreen_page", "number", std::to_string(i + 1));
    row.push(std::move(press));
  }
  return row;
}

MainInsets main_insets(std::uint32_t w, std::uint32_t h) {
  const float s = scale_unit(ovk::render::ui_scale());
  const float wp = static_cast<float>(std::max<std::uint32_t>(w, 1));
  // A square output counts as portrait.
  const bool landscape = w > h;
  MainInsets m;
  // In landscape the inset depends only on the scale, in portrait only on the width.
  m.a = landscape ? 12.0f * s : 16.0f * wp / 480.0f;
  m.b = paged_side_padding(w, landscape);
  // With s = 1, a portrait width of 480 gives a = 16 and t = 2 * 16 + 28 = 60, while landscape
  // gives a = 12 and t = 52.
  m.t = 2.0f * m.a + 28.0f * s;
  return m;
}

}  // namespace halvoris::homescreen::view
