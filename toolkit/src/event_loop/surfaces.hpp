#pragma once
// The surfaces registry: the main surface, the overlays by id and the wallpaper surfaces of further
// outputs. Part of the loop state that input handling works on as well.
#include <wayland-client.h>

#include <map>
#include <optional>
#include <vector>

#include "event_loop/surface.hpp"
#include "ovk/overlay.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::event_loop {

struct SecondarySurface {
  wl_output* output = nullptr;
  SurfaceState state;
};

struct Surfaces {
  SurfaceState main;
  std::map<OverlayId, SurfaceState> overlays;
  std::vector<SecondarySurface> secondaries;
  wl_output* primary_output = nullptr;

  [[nodiscard]] bool has_surface(SurfaceKey key) const;
  // Never fails for the main key; a missing overlay is a programming error.
  SurfaceState& surface_mut(SurfaceKey key);
  const SurfaceState& surface(SurfaceKey key) const;
};

}  // namespace ovk::event_loop
