#pragma once
// The quick-settings overlay (id 2) as the overlay list declares it.
#include <optional>

#include "ovk/overlay.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::overlays {

inline constexpr ovk::OverlayId kQuickSettingsId = 2;

// Declared while the panel is pulled, animating or partly open: anchored to the bottom and the sides,
// as tall as the screen less the status-bar strip and the dock zone, dismissed by a tap outside its
// widgets.
[[nodiscard]] std::optional<ovk::OverlaySpec> quick_settings_overlay(state::Halvoris& s);

}  // namespace halvoris::overlays
