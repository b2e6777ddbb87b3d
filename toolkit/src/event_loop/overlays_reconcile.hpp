#pragma once
// Overlay surfaces follow the list the application declares each turn: new ids get a surface (a layer
// surface, a window, or a popup under a widget of the main surface), ids no longer declared lose theirs,
// and a layer overlay's size and exclusive zone follow its description.
#include <cstdint>
#include <optional>
#include <set>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

void reconcile_overlays(AppData& data);
void remove_overlay_surface(AppData& data, OverlayId id);
[[nodiscard]] std::optional<Message> overlay_dismiss_message(AppData& data, OverlayId id);

// An overlay length against the main surface's physical viewport: never negative, rounded, saturating.
[[nodiscard]] std::uint32_t resolve_overlay_length(const Length& l, float viewport_w, float viewport_h);
// Where a popup goes, in logical pixels: the rectangle of its anchor widget (surface pixels of the main
// surface) and the popup's size (W × H physical pixels), each side at least 1.
struct PopupPlacement {
  struct {
    std::int32_t x = 0, y = 0, width = 1, height = 1;
  } anchor;
  std::int32_t width = 1;
  std::int32_t height = 1;
};
[[nodiscard]] PopupPlacement popup_placement(Rect anchor, std::uint32_t W, std::uint32_t H,
                                             std::int32_t scale);
// A window overlay's size for set_min_size/set_max_size, in logical pixels: `fallback` for an unset (0)
// length, and at most the largest signed 32-bit value, which the protocol's int arguments can carry.
[[nodiscard]] std::int32_t window_size_hint(std::uint32_t physical, std::int32_t scale,
                                            std::int32_t fallback);
// An exclusive zone in physical pixels to logical ones; 0 and negative values pass unchanged.
[[nodiscard]] std::int32_t logical_zone(std::int32_t zone, std::int32_t scale);

}  // namespace ovk::event_loop
