#pragma once
// The three views the launcher's screen is built from: the search row, the action strip and the
// application grid, plus the tinted copies of the launcher's own icons. The launcher overlay and the
// sliding drawer compose them; neither keeps any of the trees between turns.
#include <cstdint>
#include <span>

#include "launcher/icon_cache.hpp"
#include "launcher/mod.hpp"
#include "ovk/color.hpp"
#include "ovk/element.hpp"
#include "ovk/theme/palette.hpp"

namespace halvoris::launcher {

// The row with the search icon and the query field ("launcher/search").
[[nodiscard]] ovk::Element search_bar_view(LauncherState& state, const ovk::theme::CorePalette& palette);

// The vertical strip of log-out, settings, suspend, restart, power-off and close buttons, pushed to its
// bottom.
[[nodiscard]] ovk::Element action_bar_view(LauncherState& state, const ovk::theme::CorePalette& palette);

// How the grid is laid out, all in pixels: the home grid's column count and sizes.
struct GridLook {
  std::uint32_t columns = 5;
  float icon_size = 0;
  float spacing_x = 0;
  float spacing_y = 0;
  float label_size = 0;  // pixels of the surface; half of it parts the icon from its label
  float label_text = 0;  // the label's text size as the toolkit takes it (homescreen::view::CellSizes)
};

// One cell per entry, in the order given; the selected search result is highlighted while there is a
// query. Icons come from the cache at the icon size, the default icon where an entry has none.
[[nodiscard]] ovk::Element app_grid_view(const LauncherState& state, std::span<const AppEntry* const> entries,
                                         icon_cache::IconCache& cache, const GridLook& look,
                                         const ovk::theme::CorePalette& palette);

}  // namespace halvoris::launcher

namespace halvoris::launcher::icons {

// `source` recoloured to `color`. The copy is kept per source raster and made again only when the colour
// changes (a switch between light and dark); null for a null source.
[[nodiscard]] ovk::ImageRef builtin_icon(LauncherIcons& set, const ovk::ImageRef& source, ovk::Color color);

}  // namespace halvoris::launcher::icons
