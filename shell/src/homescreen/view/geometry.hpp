#pragma once
// The home grid's geometry as pure functions of the surface size and the output scale. The views, the
// drop code, the overlays and the dock-zone request all place things with these, so that what is drawn
// and what is hit agree to the pixel. Everything is computed in 32-bit floats in buffer pixels.
//
// Every function takes the output scale last; it defaults to the toolkit's process-wide UI scale, so the
// shell omits it and tests pass their own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "config.hpp"
#include "ovk/render/length.hpp"

namespace halvoris::homescreen::view {

struct GridMetrics {
  std::uint32_t columns = 0;
  std::uint32_t rows = 1;
  float cell_w = 0;
  float cell_h = 0;
  float gap_x = 0;
  float gap_y = 0;
  bool operator==(const GridMetrics&) const = default;
};

struct GridBand {
  float grid_bottom = 0;     // where the dock band begins
  float content_bottom = 0;  // the height less the top and bottom margins
  bool operator==(const GridBand&) const = default;
};

namespace hit {
struct Cell {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  bool operator==(const Cell&) const = default;
};
struct Dock {
  bool operator==(const Dock&) const = default;
};
struct Outside {
  bool operator==(const Outside&) const = default;
};
}  // namespace hit
using GridHit = std::variant<hit::Cell, hit::Dock, hit::Outside>;

// Which item list the home screen shows: numbered pages above a dock bar, or one desktop with the
// desktop dock overlay.
enum class HomeLayout : std::uint8_t { Paged, Desktop };

// Desktop when the display mode says so, or when it is auto and the mobile hint says not mobile, or
// when it is auto, the hint is unknown and the surface is wider than high.
[[nodiscard]] HomeLayout home_layout(config::DisplayMode mode, std::optional<bool> mobile_hint, std::uint32_t w,
                                     std::uint32_t h);

// max(scale, 1); a scale that is not a number counts as 1.
[[nodiscard]] float scale_unit(float scale);
// The orientation unit: S on a surface wider than high, max(w, 1) / 480 otherwise.
[[nodiscard]] float orientation_unit(std::uint32_t w, std::uint32_t h, float scale = ovk::render::ui_scale());

[[nodiscard]] GridMetrics grid_metrics(std::uint32_t w, std::uint32_t h, bool landscape,
                                       float scale = ovk::render::ui_scale());
[[nodiscard]] GridBand grid_band(std::uint32_t w, std::uint32_t h, bool landscape,
                                 float scale = ovk::render::ui_scale());
// The y where the first grid row starts: twice the top margin plus the status strip.
[[nodiscard]] float grid_top(std::uint32_t w, std::uint32_t h, bool landscape, float scale = ovk::render::ui_scale());

// The landscape dock's icon: 0.6 of a cell, at least 40 × S, whole pixels.
[[nodiscard]] std::uint32_t landscape_dock_icon(float cell_w, float scale = ovk::render::ui_scale());
// The landscape dock band: 1.7 dock icons, added up as 1.225 + 0.25 + 0.225 of the icon.
[[nodiscard]] float landscape_dock_band(std::uint32_t w, std::uint32_t h, float scale = ovk::render::ui_scale());

// The point (main-surface coordinates) on a grid cell, on the dock or on neither; `dock_len` is the
// number of dock items.
[[nodiscard]] GridHit hit_test(std::uint32_t w, std::uint32_t h, std::size_t dock_len, float x, float y,
                               float scale = ovk::render::ui_scale());

// The slot 0..=dock_len where an item dropped at the point would land on the landscape dock bar, whose
// slot 0 is the launcher button. With `check_room`, none once one more item would not fit the grid width.
[[nodiscard]] std::optional<std::size_t> dock_insert_index(std::uint32_t w, std::uint32_t h, std::size_t dock_len,
                                                           bool check_room, bool landscape, float x, float y,
                                                           float scale = ovk::render::ui_scale());

// The most items the dock holds: 5 on a portrait or square surface; in landscape, as many as fit the grid
// width beside the launcher button (at least 1).
[[nodiscard]] std::size_t dock_capacity(std::uint32_t w, std::uint32_t h, float scale = ovk::render::ui_scale());

// The slots of the dock bar the paged layout draws on the main surface: one per grid column, and more
// when the dock holds more items than that (as many as the capacity allows), so that every item the dock
// took is on the screen. In landscape the capacity follows the desktop's bar, which fits more icons than
// the grid has columns.
[[nodiscard]] std::uint32_t paged_dock_slots(std::uint32_t w, std::uint32_t h, bool landscape, std::size_t items,
                                             float scale = ovk::render::ui_scale());

// The side padding of the paged layout's main view and dock bar: 24 px × the scale in landscape, 5.83 % of
// the width in portrait.
[[nodiscard]] float paged_side_padding(std::uint32_t w, bool landscape, float scale = ovk::render::ui_scale());

// The paged layout's dock bar on a W × H surface holding `items`: its side padding, the slots of its
// grid with the space between them, the width each slot takes (the bar's width shared out) and the cell
// drawn in it (a grid cell, narrower where more items than grid columns share the bar).
struct PagedDock {
  float padding = 0;
  std::uint32_t slots = 0;
  float gap = 0;
  float slot = 0;
  float cell = 0;
};
[[nodiscard]] PagedDock paged_dock(std::uint32_t w, std::uint32_t h, bool landscape, std::size_t items,
                                   float scale = ovk::render::ui_scale());

// A text size for a length of the surface: the toolkit multiplies text sizes by the output scale, so a
// label that is a share of the surface's width is handed over divided by it, and keeps that share.
[[nodiscard]] float surface_text_px(float px, float scale = ovk::render::ui_scale());

// The sizes inside one grid cell: icon side in pixels, label size and the gap between them, and the
// label's text size as the toolkit takes it. A portrait label is a share of the surface's width, drawn
// at that many of its pixels whatever the output scale; the landscape label is a fixed 10 that grows
// with the scale like the rest of the landscape cell.
struct CellSizes {
  std::uint32_t icon = 0;
  float label = 0;
  float label_gap = 0;
  float label_text = 0;
  bool operator==(const CellSizes&) const = default;
};
[[nodiscard]] CellSizes cell_sizes(std::uint32_t w, std::uint32_t h, bool landscape,
                                   float scale = ovk::render::ui_scale());

// Where the wallpaper strip sits for a page position: drawn image_w × h with its left edge at x.
struct StripPlacement {
  float image_w = 0;
  float x = 0;
  bool operator==(const StripPlacement&) const = default;
};
[[nodiscard]] StripPlacement strip_placement(std::uint32_t image_w, std::uint32_t image_h, std::size_t pages,
                                             std::uint32_t w, std::uint32_t h, float position);

}  // namespace halvoris::homescreen::view
