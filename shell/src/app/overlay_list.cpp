// Every overlay declared from the state, subsurfaces, and finished gestures.
#include "overlays/osd.hpp"
#include "overlays/quick_settings.hpp"
#include "ovk/element.hpp"
#include "state.hpp"

namespace halvoris::state {

std::vector<ovk::OverlaySpec> Halvoris::overlays() {
  std::vector<ovk::OverlaySpec> out;
  if (auto qs = overlays::quick_settings_overlay(*this)) out.push_back(std::move(*qs));
  if (auto osd = overlays::osd_overlay(*this)) out.push_back(std::move(*osd));
  return out;
}

std::vector<ovk::SubsurfaceSpec> Halvoris::subsurface_view() { return {}; }

std::string Halvoris::overlay_title(ovk::OverlayId) { return {}; }

void Halvoris::gesture_released(const ovk::input::gesture::ReleaseOutcome&) {}

void Halvoris::pull_progress(float) {}

void Halvoris::vertical_pan(std::optional<float>, std::optional<float>) {}

bool Halvoris::main_view_settled() { return !panning && !settle.active(); }

}  // namespace halvoris::state
