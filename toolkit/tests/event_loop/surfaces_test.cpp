// Looking a surface up by key: the main key always finds the main surface, an overlay key its overlay,
// and an overlay that was never registered stops the program with the name of the lookup that was asked.
#include <gtest/gtest.h>

#include "event_loop/surfaces.hpp"

namespace ovk {
namespace {

using event_loop::Surfaces;

TEST(Surfaces, KeysFindTheirSurface) {
  Surfaces s;
  s.overlays.emplace(3, event_loop::SurfaceState{});
  EXPECT_EQ(&s.surface_mut(SurfaceKey::main()), &s.main);
  EXPECT_EQ(&s.surface(SurfaceKey::overlay(3)), &s.overlays.at(3));
  EXPECT_EQ(&s.surface_mut(SurfaceKey::overlay(3)), &s.overlays.at(3));
}

TEST(SurfacesDeathTest, AnUnregisteredOverlayStopsWithTheLookupsName) {
  Surfaces s;
  s.overlays.emplace(3, event_loop::SurfaceState{});
  const Surfaces& shared = s;
  EXPECT_DEATH((void)shared.surface(SurfaceKey::overlay(4)), "(^|\n)surface\\(\\): overlay not registered");
  EXPECT_DEATH((void)s.surface_mut(SurfaceKey::overlay(4)), "surface_mut\\(\\): overlay not registered");
}

}  // namespace
}  // namespace ovk
