// Stand-ins until these overlays' views are built; the module that builds them removes this file.
#include "overlays/views.hpp"

namespace halvoris::overlays {

ovk::Element end_session_dialog_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element calendar_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element power_menu_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element closing_card_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element edit_menu_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element app_info_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element desktop_dock_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element dragged_icon_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element splash_view(state::Halvoris&) { return ovk::Element{}; }

}  // namespace halvoris::overlays
