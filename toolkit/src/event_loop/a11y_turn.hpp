#pragma once
// The loop turn's accessibility steps: publishing the tree after a paint or when assistive technology
// turns on, and carrying out the requests that it sent.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "a11y/tree.hpp"
#include "event_loop/app_data.hpp"

namespace ovk::event_loop::a11y_turn {

using a11y::A11ySurface;

// The overlays that take part in the tree, in overlay-map order, with their surface numbers (1, 2, ...,
// saturating at 255): those with a size that lie at least partly on the main surface.
[[nodiscard]] std::vector<std::pair<OverlayId, std::uint8_t>> overlay_numbers(
    const AppData& data);
// An overlay's logical top-left in the main surface's coordinates.
[[nodiscard]] std::pair<float, float> overlay_origin(const AppData& data,
                                                     const SurfaceState& overlay);
// The snapshots of the main surface and every numbered overlay, and the keyboard-focus surface number.
[[nodiscard]] std::vector<A11ySurface> a11y_snapshots(const AppData& data,
                                                      std::optional<SurfaceKey> keyboard_focus,
                                                      std::uint8_t& focus_surface);

// After a turn's paint: hands the rebuilt tree to the adapter, which builds it only while active.
void update_a11y_tree(AppData& data, std::optional<SurfaceKey> keyboard_focus);
// Every turn, after the paint: when assistive technology has just turned on, hands it the tree of what the
// screen shows, unless the turn's paint did already.
void publish_if_wanted(AppData& data, bool painted);
// Every turn: carries out the requests received so far, in arrival order.
void handle_a11y_actions(AppData& data);

}  // namespace ovk::event_loop::a11y_turn
