#include "event_loop/surfaces.hpp"

#include <cstdio>
#include <cstdlib>

namespace ovk::event_loop {
namespace {

// The shared and the mutable lookup; `caller` names the one that was asked in the fatal message.
template <class S>
auto& find_surface(S& surfaces, SurfaceKey key, const char* caller) {
  if (key.is_main()) return surfaces.main;
  auto it = surfaces.overlays.find(key.id);
  if (it == surfaces.overlays.end()) {
    std::fprintf(stderr, "%s(): overlay not registered\n", caller);
    std::abort();
  }
  return it->second;
}

}  // namespace

bool Surfaces::has_surface(SurfaceKey key) const {
  return key.is_main() || overlays.contains(key.id);
}

SurfaceState& Surfaces::surface_mut(SurfaceKey key) {
  return find_surface(*this, key, "surface_mut");
}

const SurfaceState& Surfaces::surface(SurfaceKey key) const {
  return find_surface(*this, key, "surface");
}

}  // namespace ovk::event_loop
