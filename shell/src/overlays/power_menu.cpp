// The power menu overlay: the rows with the icons rendered when the state was built.
#include "overlays/views.hpp"
#include "powermenu/row.hpp"
#include "state.hpp"

namespace halvoris::overlays {

ovk::Element power_menu_view(state::Halvoris& s) { return powermenu::menu_view(s.power_icons); }

}  // namespace halvoris::overlays
