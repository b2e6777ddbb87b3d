// The round toggle tiles at the foot of the quick-settings panel.
#include <utility>

#include "quicksettings/view.hpp"

namespace halvoris::quicksettings {

namespace e = ovk::element;
using message::QuickToggle;

ovk::Element tinted_icon(const QsIcons& set, QsIcon which, ovk::Color color, ovk::Length w, ovk::Length h) {
  const auto& raster = set.raster(which);
  if (!raster) return ovk::Element{};
  return e::Image{.size = ovk::LengthSize{w, h}, .pixels = icons::icon(set, raster, color)};
}

ovk::Element toggle_tile(const QsIcons& set, QsIcon which, Message press, bool on,
                         const ovk::theme::CorePalette& palette, ovk::Length icon_side, ovk::Length padding) {
  e::Column column{.hug = true};
  column.children.push_back(tinted_icon(set, which, palette.text_primary, icon_side, icon_side));
  e::Container circle{
      .surface = on ? "surface-toggle-active" : "surface-card-flat",
      .child = std::move(column),
      .radii = ovk::CornerRadii::all(9999),
      .padding_top = padding,
      .padding_right = padding,
      .padding_bottom = padding,
      .padding_left = padding,
  };
  e::Pressable pressable{.child = std::move(circle), .press = message::wrap(std::move(press))};
  e::Row row;
  row.children.push_back(e::Expanded{.child = e::Spacer{}});
  row.children.push_back(std::move(pressable));
  row.children.push_back(e::Expanded{.child = e::Spacer{}});
  return row;
}

ovk::Element toggle_grid(const QsIcons& set, const std::array<bool, message::kQuickToggleCount>& toggles,
                         bool bluetooth_powered, const ovk::theme::CorePalette& palette, ovk::Length icon_side,
                         ovk::Length padding, ovk::Length spacing) {
  auto on = [&](QuickToggle t) { return toggles[static_cast<std::size_t>(t)]; };
  auto setting = [](QuickToggle t) { return Message{message::ToggleSetting{static_cast<std::uint8_t>(t)}}; };
  struct Tile {
    QsIcon icon;
    Message press;
    bool on;
  };
  const Tile tiles[] = {
      {QsIcon::Bluetooth, message::ToggleBluetoothPower{}, bluetooth_powered},
      {QsIcon::Settings, message::OpenSettings{}, false},
      {QsIcon::AirplaneMode, setting(QuickToggle::AirplaneMode), on(QuickToggle::AirplaneMode)},
      {QsIcon::DoNotDisturb, setting(QuickToggle::DoNotDisturb), on(QuickToggle::DoNotDisturb)},
      {QsIcon::DarkMode, setting(QuickToggle::DarkMode), on(QuickToggle::DarkMode)},
      {QsIcon::RotationLock, setting(QuickToggle::RotationLock), on(QuickToggle::RotationLock)},
      {QsIcon::Vpn, setting(QuickToggle::Vpn), on(QuickToggle::Vpn)},
      {QsIcon::Flashlight, setting(QuickToggle::Flashlight), on(QuickToggle::Flashlight)},
  };
  e::WrapGrid grid{.columns = 4, .column_spacing = spacing, .row_spacing = spacing, .padding = ovk::Length::px(0)};
  for (const auto& t : tiles) grid.children.push_back(toggle_tile(set, t.icon, t.press, t.on, palette, icon_side, padding));
  return grid;
}

}  // namespace halvoris::quicksettings
