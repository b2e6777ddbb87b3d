// The main surface: wallpaper strip, home pages or desktop grid, dock; and drops onto it.
#include "ovk/element.hpp"
#include "state.hpp"

namespace halvoris::state {

ovk::Element Halvoris::view() { return ovk::Element{}; }

bool Halvoris::can_drop(float, float) { return false; }

void Halvoris::drop_item(float, float) {}

}  // namespace halvoris::state
