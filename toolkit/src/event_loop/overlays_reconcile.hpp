#pragma once
// Overlay surfaces follow the list the application declares each turn: new ids get a surface, ids no
// longer declared lose theirs, and a layer overlay's size and exclusive zone follow its description.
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
// An exclusive zone in physical pixels to logical ones; 0 and negative values pass unchanged.
[[nodiscard]] std::int32_t logical_zone(std::int32_t zone, std::int32_t scale);

}  // namespace ovk::event_loop
