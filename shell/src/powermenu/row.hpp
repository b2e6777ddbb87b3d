#pragma once
// The power menu's view: five rows of icon and label over a dimmed screen.
#include <array>
#include <string>

#include "message.hpp"
#include "ovk/element.hpp"

namespace halvoris::powermenu {

using message::PowerAction;

struct MenuRow {
  const char* key;  // translation key of the label
  PowerAction action;
};

// Top to bottom; the icons held by the state come in the same order.
inline constexpr std::array<MenuRow, 5> kMenuRows{{
    {"power_log_out", PowerAction::LogOut},
    {"power_lock_screen", PowerAction::Lock},
    {"power_suspend", PowerAction::Suspend},
    {"power_restart", PowerAction::Reboot},
    {"power_off", PowerAction::PowerOff},
}};

// One row: the icon (a gap of the same width without one) and the label, pressable for its action.
[[nodiscard]] ovk::Element action_row(const ovk::ImageRef& icon, std::string label, PowerAction action);

// The whole menu: the rows centred on a dimmed backdrop that cancels when pressed outside a row.
[[nodiscard]] ovk::Element menu_view(const std::array<ovk::ImageRef, 5>& icons);

}  // namespace halvoris::powermenu
