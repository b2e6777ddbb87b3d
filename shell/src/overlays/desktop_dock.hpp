#pragma once
// The desktop dock: in the desktop layout, a bar at the bottom of the screen above application windows
// with the launcher button, the pinned applications and, after a separator, the running ones that are
// not pinned. A dot under an icon marks a running application.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/app_grid.hpp"
#include "launcher/icon_cache.hpp"
#include "message.hpp"
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "ovk/theme/palette.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::overlays {

// A button showing the entry's icon at `size` pixels (the default icon without one), named after the
// entry, with the given press, hold and drag messages.
[[nodiscard]] ovk::Element icon_cells(std::uint32_t size, const launcher::AppEntry* entry,
                                      launcher::icon_cache::IconCache& cache, const ovk::ImageRef& default_icon,
                                      Message press, std::optional<Message> long_press, std::optional<Message> drag);

// One dock cell: the icon over a small dot while running, or over an empty square of the same size, so
// that every cell is 1.225 icons high.
[[nodiscard]] ovk::Element padded_column(ovk::Element icon, std::uint32_t icon_size,
                                         const ovk::theme::CorePalette& palette, bool running);

namespace dock {

// Sizes of the bar on a W × H surface: the icon, the space between cells and the bar's height.
struct Geometry {
  std::uint32_t icon = 0;
  float spacing = 0;
  std::uint32_t height = 0;  // ceil(1.225 + 0.25 + 0.225 icons)
  bool operator==(const Geometry&) const = default;
};
[[nodiscard]] Geometry geometry(std::uint32_t w, std::uint32_t h, float s);

// What the bar shows, in order.
struct Pinned {
  std::size_t index = 0;  // place in the dock setting, kept when an earlier item is skipped
  std::string desktop_id;
};
struct Content {
  std::vector<Pinned> pinned;            // items with an installed entry
  std::vector<std::string> running;      // running and not pinned, first seen first
  std::optional<std::size_t> drop_slot;  // where a dragged item would go, 0..=number of dock items
};
[[nodiscard]] Content content(const state::Halvoris& s);

// The strip of the bar that takes input: the bar itself, centred, the rest passes to the windows.
[[nodiscard]] ovk::Rect input_rect(const Geometry& g, const Content& c, std::uint32_t w);

}  // namespace dock

// Whether the dock overlay is declared: the desktop layout, and the bar always shown, partly shown or
// sliding in.
[[nodiscard]] bool desktop_dock_shown(const state::Halvoris& s);
// The overlay's height and its input rectangle for the current state.
[[nodiscard]] std::uint32_t desktop_dock_height(const state::Halvoris& s);
[[nodiscard]] ovk::Rect desktop_dock_input_rect(const state::Halvoris& s);
// The height when the bar is always shown, else 0: windows make room only for a bar that stays.
[[nodiscard]] std::int32_t desktop_dock_exclusive_zone(const state::Halvoris& s);

}  // namespace halvoris::overlays
