#include "event_loop/surfaces.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ovk::event_loop {

bool Surfaces::has_surface(SurfaceKey key) const {
  return key.is_main() || overlays.contains(key.id);
}

SurfaceState& Surfaces::surface_mut(SurfaceKey key) {
  return const_cast<SurfaceState&>(std::as_const(*this).surface(key));
}

const SurfaceState& Surfaces::surface(SurfaceKey key) const {
  if (key.is_main()) return main;
  auto it = overlays.find(key.id);
  if (it == overlays.end()) {
    std::fputs("surface(): overlay not registered\n", stderr);
    std::abort();
  }
  return it->second;
}

}  // namespace ovk::event_loop
