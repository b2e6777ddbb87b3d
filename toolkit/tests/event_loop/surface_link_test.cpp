// A surface's link: the user data of its Wayland objects, which must keep pointing at the surface's state
// while that state moves between containers, and which input reads to learn where an event landed.
#include <gtest/gtest.h>

#include "event_loop/handlers.hpp"
#include "input/touch.hpp"
#include "support/offline_display.hpp"

namespace ovk {
namespace {

using event_loop::LayerRole;
using event_loop::SurfaceState;

struct LinkFixture {
  // A layer surface with a real wl_surface carrying the loop's link for `key`.
  SurfaceState make(std::optional<SurfaceKey> key) {
    LayerRole role;
    role.surface.reset(display.make_surface());
    event_loop::handlers::link_surface(data, role.surface.get(), key, role.link);
    return SurfaceState::create(std::move(role), "", 0);
  }
  // Surfaces go before the display they were made on.
  ~LinkFixture() {
    data.secondaries.clear();
    data.overlays.clear();
    data.main = SurfaceState{};
  }
  test::OfflineDisplay display;
  event_loop::AppData data;
};

TEST(SurfaceLink, FollowsItsStateThroughEveryMove) {
  LinkFixture f;
  f.data.main = f.make(SurfaceKey::main());
  f.data.overlays.emplace(2, f.make(SurfaceKey::overlay(2)));
  // Growing the vector moves its elements, erasing the first shifts the rest.
  for (int i = 0; i < 5; ++i) f.data.secondaries.push_back({nullptr, f.make(std::nullopt)});
  f.data.secondaries.erase(f.data.secondaries.begin());

  auto expect_linked = [](const SurfaceState& s, std::optional<SurfaceKey> key, const char* what) {
    const event_loop::SurfaceLink* link = event_loop::link_of(s.surface());
    ASSERT_NE(link, nullptr) << what;
    EXPECT_EQ(link->state, &s) << what;
    EXPECT_EQ(link->key, key) << what;
  };
  expect_linked(f.data.main, SurfaceKey::main(), "main");
  expect_linked(f.data.overlays.at(2), SurfaceKey::overlay(2), "overlay");
  for (const auto& sec : f.data.secondaries) expect_linked(sec.state, std::nullopt, "further output");
}

struct TargetCase {
  const char* name;
  enum Kind { Main, Overlay, Secondary, Foreign, Null } kind;
  input::Target want;
};

class SurfaceLinkTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(SurfaceLinkTarget, InputReadsWhereAnEventLandedFromTheLink) {
  const TargetCase& c = GetParam();
  LinkFixture f;
  f.data.main = f.make(SurfaceKey::main());
  f.data.overlays.emplace(5, f.make(SurfaceKey::overlay(5)));
  f.data.secondaries.push_back({nullptr, f.make(std::nullopt)});
  platform::SurfacePtr foreign(f.display.make_surface());
  const wl_surface* s = nullptr;
  switch (c.kind) {
    case TargetCase::Main: s = f.data.main.surface(); break;
    case TargetCase::Overlay: s = f.data.overlays.at(5).surface(); break;
    case TargetCase::Secondary: s = f.data.secondaries.front().state.surface(); break;
    case TargetCase::Foreign: s = foreign.get(); break;
    case TargetCase::Null: break;
  }
  const input::Target t = input::touch::target_for(f.data, s);
  EXPECT_EQ(t.key, c.want.key);
  EXPECT_EQ(t.secondary, c.want.secondary);
  EXPECT_EQ(t.unknown, c.want.unknown);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SurfaceLinkTarget,
    ::testing::Values(TargetCase{"main", TargetCase::Main, {SurfaceKey::main(), false, false}},
                      TargetCase{"overlay", TargetCase::Overlay, {SurfaceKey::overlay(5), false, false}},
                      TargetCase{"further_output", TargetCase::Secondary, {SurfaceKey::main(), true, false}},
                      // A subsurface or another library's surface: no link to read.
                      TargetCase{"foreign", TargetCase::Foreign, {SurfaceKey::main(), false, true}},
                      TargetCase{"null", TargetCase::Null, {SurfaceKey::main(), false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ovk
