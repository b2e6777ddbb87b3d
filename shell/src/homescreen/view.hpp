#pragma once
// The home screen as view trees: the wallpaper strip, the grid of one page or of the desktop
// items with their cells and the empty state, the dock cells and bar, and the page dots. Building reads
// the state it is given and borrows the icon cache; it changes nothing else.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "config.hpp"
#include "homescreen/view/geometry.hpp"
#include "launcher/app_grid.hpp"
#include "launcher/icon_cache.hpp"
#include "ovk/element.hpp"
#include "ovk/theme/palette.hpp"

namespace halvoris::running {
class RunningApps;
}

namespace halvoris::homescreen::view {

// The grid of a page (`page` set) or of the desktop items (`page` none), below a spacer of `grid_top`
// and between side paddings of `side_padding`. Page 0 and the desktop show the empty state when they
// hold no items; other pages show an empty grid.
// The main view's insets for a surface: the half top band a, the side padding b and the grid top t,
// where hit testing puts the first row.
struct MainInsets {
  float a = 0;
  float b = 0;
  float t = 0;
};
[[nodiscard]] MainInsets main_insets(std::uint32_t w, std::uint32_t h);

[[nodiscard]] ovk::Element page_grid_view(std::span<const config::GridItem> items, std::optional<std::size_t> page,
                                          std::span<const launcher::AppEntry> apps,
                                          launcher::icon_cache::IconCache& icons,
                                          const ovk::theme::CorePalette& palette, float grid_top, float side_padding,
                                          std::uint32_t w, std::uint32_t h, bool landscape);

// One grid cell: the icon button (the name on a text button when there is no icon) over its label, at
// the top of a cell_h high box. None when no installed application has the desktop id. `label_text` is
// the label's text size as the toolkit takes it (CellSizes).
[[nodiscard]] std::optional<ovk::Element> app_cell_view(std::span<const launcher::AppEntry> apps,
                                                        std::string_view desktop_id,
                                                        launcher::icon_cache::IconCache& icons, float cell_h,
                                                        float label_text, float label_gap, std::uint32_t icon_size,
                                                        std::optional<ovk::Message> first_hold,
                                                        std::optional<ovk::Message> second_hold);

// The button with its long-press message (the first hold) and its drag-start message (the second).
[[nodiscard]] ovk::element::Button cell_messages(ovk::element::Button button, std::optional<ovk::Message> first_hold,
                                                 std::optional<ovk::Message> second_hold);

[[nodiscard]] ovk::Element empty_state_view(const ovk::theme::CorePalette& palette);

// One dock item's column: at least a cell wide, the icon, a gap, and the running dot (an empty box of
// the same size when not running, so running and idle icons line up).
[[nodiscard]] ovk::Element spaced_column(ovk::Element icon, float cell_w, float gap, std::uint32_t icon_size,
                                         const ovk::theme::CorePalette& palette, bool running);

// The wallpaper drawn at the surface height and shifted for a position in pages (fractional while the
// strip pans). A null image gives an empty stack.
[[nodiscard]] ovk::Element page_strip(const ovk::ImageRef& wallpaper, std::size_t pages, std::uint32_t w,
                                      std::uint32_t h, float position);

// The dock bar of the paged layout on the main surface: one slot per grid column, the dock items from the
// left, empty slots after them; items beyond the column count are not shown.
[[nodiscard]] ovk::Element dock_bar(std::span<const config::DockItem> items, std::span<const launcher::AppEntry> apps,
                                    const running::RunningApps& running, launcher::icon_cache::IconCache& icons,
                                    const ovk::theme::CorePalette& palette, std::uint32_t w, std::uint32_t h,
                                    bool landscape);

// The page dots with their touch targets, each bound to GoToPage; the current page's dot is wide.
[[nodiscard]] ovk::element::Row page_dots(std::size_t pages, std::size_t current, std::uint32_t w,
                                          const ovk::theme::CorePalette& palette);

}  // namespace halvoris::homescreen::view
