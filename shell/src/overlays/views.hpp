#pragma once
// The view tree of each overlay the shell declares, built from the state on every turn that needs it.
// The overlay list (Halvoris::overlays) decides whether each is declared and how it is placed.
#include <string>

#include "ovk/element.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::overlays {

[[nodiscard]] ovk::Element launcher_view(state::Halvoris& s);            // 1
[[nodiscard]] ovk::Element quick_settings_view(state::Halvoris& s);      // 2
[[nodiscard]] ovk::Element end_session_dialog_view(state::Halvoris& s);  // 3
[[nodiscard]] ovk::Element calendar_view(state::Halvoris& s);            // 4
[[nodiscard]] ovk::Element power_menu_view(state::Halvoris& s);          // 5
[[nodiscard]] ovk::Element closing_card_view(state::Halvoris& s);        // 6
[[nodiscard]] ovk::Element osd_view(state::Halvoris& s);                 // 8
[[nodiscard]] ovk::Element edit_menu_view(state::Halvoris& s);           // 9
[[nodiscard]] ovk::Element app_info_view(state::Halvoris& s);            // 10
[[nodiscard]] ovk::Element desktop_dock_view(state::Halvoris& s);        // 11
[[nodiscard]] ovk::Element dragged_icon_view(state::Halvoris& s);        // 12
[[nodiscard]] ovk::Element splash_view(state::Halvoris& s);              // 13

// The app-information card's first line, which names its overlay too: the application's name, or the
// notice that it is no longer installed.
[[nodiscard]] std::string app_info_heading(const state::Halvoris& s);

}  // namespace halvoris::overlays
