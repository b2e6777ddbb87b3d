// Stand-ins until these overlays' views are built; the module that builds them removes this file.
#include "overlays/views.hpp"

namespace halvoris::overlays {

ovk::Element launcher_view(state::Halvoris&) { return ovk::Element{}; }

}  // namespace halvoris::overlays
