// Stand-ins until these overlays' views are built; the module that builds them removes this file.
#include "overlays/views.hpp"

namespace halvoris::overlays {

ovk::Element quick_settings_view(state::Halvoris&) { return ovk::Element{}; }
ovk::Element osd_view(state::Halvoris&) { return ovk::Element{}; }

}  // namespace halvoris::overlays
