// The round toggle tiles at the foot of the quick-settings panel.
#include <utility>

#include "i18n.hpp"
#include "quicksettings/view.hpp"

namespace halvoris::quicksettings {

namespace e = ovk::element;
using message::QuickToggle;

ovk::Element tinted_icon(const QsIcons& set, QsIcon which, ovk::Color color, ovk::Length w, ovk::Length h) {
  const auto& raster = set.raster(which);
  // Callers that must keep the icon's room test the raster themselves and put a spacer there
  // instead.
  if (!raster) return ovk::Element{};
  return e::Image{.size = ovk::LengthSize{w, h}, .pixels = icons::icon(set, raster, color)};
}

ovk::Element toggle_tile(const QsIcons& set, QsIcon which, std::string name, Message press, std::optional<bool> on,
                         const ovk::theme::CorePalette& palette, ovk::Length icon_side, ovk::Length padding) {
  e::Column column{.hug = true};
  column.children.push_back(tinted_icon(set, which, palette.text_primary, icon_side, icon_side));
  e::Container circle{
      .surface = on.value_or(false) ? "surface-toggle-active" : "surface-card-flat",
      .child = std::move(column),
      .radii = ovk::CornerRadii::all(9999),
      .padding_top = padding,
      .padding_right = padding,
      .padding_bottom = padding,
      .padding_left = padding,
  };
  e::Pressable pressable{.child = std::move(circle),
                         .press = message::wrap(std::move(press)),
                         .accessible_label = std::move(name),
                         .checked = on};
  // The equal spacers centre the circle in its grid cell. They lie outside the pressable, so a
  // press beside the circle does nothing.
  e::Row row;
  row.children.push_back(e::Expanded{.child = e::Spacer{}});
  row.children.push_back(std::move(pressable));
  row.children.push_back(e::Expanded{.child = e::Spacer{}});
  return row;
}

// Bluetooth's state comes from the system status and has its own message; the other toggles read
// `toggles` and send `ToggleSetting`.
ovk::Element toggle_grid(const QsIcons& set, const std::array<bool, message::kQuickToggleCount>& toggles,
                         bool bluetooth_powered, const ovk::theme::CorePalette& palette, ovk::Length icon_side,
                         ovk::Length padding, ovk::Length spacing) {
  auto on = [&](QuickToggle t) { return toggles[static_cast<std::size_t>(t)]; };
  // The message says which toggle was pressed, not the state wanted. The number is the enum value,
  // the same one that indexes `toggles`.
  auto setting = [](QuickToggle t) { return Message{message::ToggleSetting{static_cast<std::uint8_t>(t)}}; };
  struct Tile {
    QsIcon icon;
    const char* name;  // translation key
    Message press;
    std::optional<bool> on;  // none: opens something, no toggle
  };
  // The order here is the order on screen: the first four form the upper row. A new entry needs
  // its icon, its translation key and, if it is a toggle, a state to read.
  const Tile tiles[] = {
      {QsIcon::Bluetooth, "qs_bluetooth", message::ToggleBluetoothPower{}, bluetooth_powered},
      {QsIcon::Settings, "qs_settings", message::OpenSettings{}, std::nullopt},
      {QsIcon::AirplaneMode, "qs_airplane_mode", setting(QuickToggle::AirplaneMode), on(QuickToggle::AirplaneMode)},
      {QsIcon::DoNotDisturb, "qs_do_not_disturb", setting(QuickToggle::DoNotDisturb), on(QuickToggle::DoNotDisturb)},
      {QsIcon::DarkMode, "qs_dark_mode", setting(QuickToggle::DarkMode), on(QuickToggle::DarkMode)},
      {QsIcon::RotationLock, "qs_rotation_lock", setting(QuickToggle::RotationLock), on(QuickToggle::RotationLock)},
      {QsIcon::Vpn, "qs_vpn", setting(QuickToggle::Vpn), on(QuickToggle::Vpn)},
      {QsIcon::Flashlight, "qs_flashlight", setting(QuickToggle::Flashlight), on(QuickToggle::Flashlight)},
  };
  e::WrapGrid grid{.columns = 4, .column_spacing = spacing, .row_spacing = spacing, .padding = ovk::Length::px(0)};
  // The table holds keys, so names are translated when the tree is built. Its entries are const,
  // so each press message is copied into its tile.
  for (const auto& t : tiles)
    grid.children.push_back(toggle_tile(set, t.icon, i18n::tr(t.name), t.press, t.on, palette, icon_side, padding));
  return grid;
}

}  // namespace halvoris::quicksettings
