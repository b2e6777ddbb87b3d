#pragma once
// Subsurfaces: full-size children of the application's surfaces, repainted only when their content
// version or the parent's size changes and otherwise just moved. Painted through EGL when they ask for
// it and the process has a context; one whose GPU path fails is painted through shared memory instead.
#include <cstdint>
#include <optional>
#include <vector>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

void update_subsurfaces(AppData& data);
// Destroys the subsurfaces on `parent`, to be called before the parent's wl_surface goes (a main surface
// described again, an overlay removed): children left on a dead parent would never be shown again.
// The next update makes them afresh on the parent's new surface.
void drop_subsurfaces_of(AppData& data, SurfaceKey parent);

struct SubsurfaceParent {
  wl_surface* surface = nullptr;
  std::uint32_t width = 0;  // physical
  std::uint32_t height = 0;
  std::int32_t scale = 1;
};
[[nodiscard]] std::optional<SubsurfaceParent> subsurface_parent(const AppData& data, SurfaceKey key);

// Wayland positions are logical: physical pixels divided by the scale, truncated toward zero.
[[nodiscard]] constexpr std::int32_t logical_position(std::int32_t physical, std::int32_t scale) {
  return physical / (scale > 1 ? scale : 1);
}

}  // namespace ovk::event_loop
