// Operations whose full behaviour arrives with the views and the system handler; until then they keep
// the shell running with nothing shown but the wallpaper.
#include "ovk/element.hpp"
#include "state.hpp"

namespace halvoris::state {

std::vector<ovk::OverlaySpec> Halvoris::overlays() { return {}; }

ovk::Element Halvoris::view() { return ovk::Element{}; }

std::vector<ovk::SubsurfaceSpec> Halvoris::subsurface_view() { return {}; }

std::string Halvoris::overlay_title(ovk::OverlayId) { return {}; }

bool Halvoris::can_drop(float, float) { return false; }

void Halvoris::drop_item(float, float) {}

void Halvoris::gesture_released(const ovk::input::gesture::ReleaseOutcome&) {}

void Halvoris::pull_progress(float) {}

void Halvoris::vertical_pan(std::optional<float>, std::optional<float>) {}

bool Halvoris::main_view_settled() { return !panning && !settle.active(); }

bool Halvoris::handle_system_message(const Message& m) {
  auto tag = m.index();
  return (tag >= 31 && tag <= 34) || (tag >= 51 && tag <= 63);
}

}  // namespace halvoris::state
