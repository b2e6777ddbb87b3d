#pragma once
// The quick-settings panel's view: the panel in its portrait and landscape layouts, its status tiles,
// the toggle grid, the sliders and the media card. Every function only reads; presses and drags become
// messages that the system handler acts on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "message.hpp"
#include "mpris/types.hpp"
#include "ovk/element.hpp"
#include "ovk/theme/palette.hpp"
#include "quicksettings/icons.hpp"
#include "quicksettings/mod.hpp"
#include "system/dbus_service.hpp"

namespace halvoris::quicksettings {

using icons::QsIcon;
using icons::QsIcons;

// The icon recoloured to `color` at w × h, or an element that takes no room when it has no raster.
[[nodiscard]] ovk::Element tinted_icon(const QsIcons& set, QsIcon which, ovk::Color color, ovk::Length w,
                                       ovk::Length h);

// ---- toggle grid ----

// One round tile: the icon on "surface-toggle-active" while on, else on "surface-card-flat". `name` is what a
// screen reader calls it; `on` is none for a tile that is no toggle (drawn off).
[[nodiscard]] ovk::Element toggle_tile(const QsIcons& set, QsIcon which, std::string name, Message press,
                                       std::optional<bool> on, const ovk::theme::CorePalette& palette,
                                       ovk::Length icon_side, ovk::Length padding);

// The eight tiles, four to a row. `toggles` in QuickToggle order.
[[nodiscard]] ovk::Element toggle_grid(const QsIcons& set, const std::array<bool, message::kQuickToggleCount>& toggles,
                                       bool bluetooth_powered, const ovk::theme::CorePalette& palette,
                                       ovk::Length icon_side, ovk::Length padding, ovk::Length spacing);

// ---- sliders ----

// The slider callbacks: the raw value goes into the message unchanged; the handler makes a percent.
[[nodiscard]] const ovk::SliderFn& brightness_changed();
[[nodiscard]] const ovk::SliderFn& volume_changed();

// The value a percent shows as: percent / 100 clamped to 0..1.
[[nodiscard]] float slider_value(std::uint8_t percent);

// Landscape: a labelled card with a start icon, the slider and an end icon.
// The label drawn above the slider is its accessible name too.
[[nodiscard]] ovk::Element slider_row(const QsIcons& set, std::string_view label, const ovk::SliderFn& on_change,
                                      QsIcon start, float value, float scale, QsIcon end,
                                      const ovk::theme::CorePalette& palette);

// Portrait: a tall slider with its icon inside the foot of the track; `name` is what a screen reader calls it.
[[nodiscard]] ovk::Element slider_track(const QsIcons& set, const ovk::SliderFn& on_change, QsIcon which,
                                        std::string name, ovk::Color color, float value);

// ---- media card ----

// Sizes chosen by the panel: art height, the width the card's other sizes scale with, card width (px).
struct MediaSizes {
  float art_height = 0;
  float scale_width = 0;
  float card_width = 0;
};

// An icon alone; `name` is what a screen reader calls it while it can be pressed.
[[nodiscard]] ovk::Element transport_button(const QsIcons& set, QsIcon which, std::string name, Message press,
                                            bool enabled, const ovk::theme::CorePalette& palette, float icon_side,
                                            float padding);

[[nodiscard]] ovk::Element media_player_view(const QsIcons& set, const mpris::MprisSnapshot* snapshot,
                                             const ovk::theme::CorePalette& palette, MediaSizes sizes);

// ---- the panel ----

// Surface size in buffer px and the integer output scale; `snapshot` null without a current player.
[[nodiscard]] ovk::Element panel_view(const QuickSettingsPanel& panel, const system::SystemStatus& status,
                                      const mpris::MprisSnapshot* snapshot, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t scale,
                                      const ovk::theme::CorePalette& palette);

// The height the panel may take: the surface height (720 before the first size) less the status-bar
// strip and the dock zone, saturating at 0.
[[nodiscard]] std::uint32_t available_height(std::uint32_t height, std::uint32_t scale, std::uint32_t dock_zone);

}  // namespace halvoris::quicksettings
