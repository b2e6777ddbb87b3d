// What the compositor's popup events do to an overlay: popup_done dismisses and removes it, a configure
// applies the popup's size (at least 1 × 1), and a popup sits at the main surface's origin.
#include <gtest/gtest.h>

#include "event_loop/handlers.hpp"
#include "input/dispatch/outcomes.hpp"
#include "recording_app.hpp"

namespace ovk {
namespace {

// Calls popup_dismissed and configure_popup on a loop state whose overlay 3 is a popup record,
// then reads back what they left there. The fixture hands the loop an application whose overlays()
// answers with `declared`, so a test decides whether overlay 3 has a spec and whether that spec
// carries a dismiss message. No compositor takes part: the tests call the handlers where events
// would.
struct PopupApp : test::RecordingApp {
  std::vector<OverlaySpec> declared;
  std::vector<OverlaySpec> overlays() override { return declared; }
};

struct PopupFixture {
  PopupFixture() {
    auto a = std::make_unique<PopupApp>();
    app = a.get();
    data.app = std::move(a);
    // A popup record without compositor objects: its owners are empty, so dropping it sends nothing.
    data.overlays.emplace(3, event_loop::SurfaceState::create(event_loop::PopupRole{}, "", 0));
  }
  // Replaces the declared list with one spec whose id matches the record made in the constructor.
  // A test that skips this call leaves the list empty, so the popup exists in the loop but not in
  // the application's answer.
  void declare(std::optional<int> dismiss) {
    OverlaySpec s;
    s.id = 3;
    s.anchor_widget = "One";
    if (dismiss) s.dismiss = Message::of(*dismiss);
    app->declared = {s};
  }
  event_loop::SurfaceState& popup() { return data.overlays.at(3); }
  event_loop::AppData data;
  PopupApp* app = nullptr;
};

TEST(PopupDone, QueuesTheDismissMessageAndRemovesTheOverlay) {
  PopupFixture f;
  f.declare(41);
  // Both point at the popup beforehand, so that the move back to the main surface shows.
  f.data.pointer.surface = SurfaceKey::overlay(3);
  f.data.keyboard_focus = SurfaceKey::overlay(3);
  event_loop::handlers::popup_dismissed(f.data, 3);
  ASSERT_EQ(f.data.pending.size(), 1u);
  EXPECT_EQ(*f.data.pending[0].get<int>(), 41);
  EXPECT_FALSE(f.data.overlays.contains(3));
  EXPECT_EQ(f.data.pointer.surface, SurfaceKey::main()) << "nothing names the removed popup";
  EXPECT_EQ(f.data.keyboard_focus, SurfaceKey::main());
}

TEST(PopupDone, WithoutADismissMessageOnlyRemoves) {
  for (bool declared : {true, false}) {
    PopupFixture f;
    if (declared) f.declare(std::nullopt);
    event_loop::handlers::popup_dismissed(f.data, 3);
    EXPECT_TRUE(f.data.pending.empty()) << "declared " << declared;
    EXPECT_FALSE(f.data.overlays.contains(3));
  }
}

TEST(PopupConfigure, SizesBelowOneBecomeOne) {
  // Sizes arrive signed and are stored unsigned: without the lower bound, -5 would turn into
  // 4294967291. Each side is bounded by itself, so -5 × 30 gives 1 × 30.
  struct Case {
    std::int32_t w, h;
    std::uint32_t want_w, want_h;
  } cases[] = {{0, 0, 1, 1}, {-5, 30, 1, 30}, {180, -1, 180, 1}, {180, 120, 180, 120}};
  for (const Case& c : cases) {
    PopupFixture f;
    event_loop::handlers::configure_popup(f.data, f.popup(), c.w, c.h);
    EXPECT_EQ(f.popup().logical_width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(f.popup().logical_height, c.want_h) << c.w << "x" << c.h;
    EXPECT_TRUE(f.popup().configured && f.popup().dirty && f.popup().needs_relayout);
  }
}

TEST(PopupOrigin, APopupHasNoLayerAnchorsSoItsOriginIsZero) {
  PopupFixture f;
  // With these sizes a centred popup would start at (270, 580), so an origin of zero cannot come
  // about by chance.
  f.data.main.logical_width = 720;
  f.data.main.logical_height = 1280;
  event_loop::handlers::configure_popup(f.data, f.popup(), 180, 120);
  EXPECT_EQ(input::dispatch::surface_origin(f.data, SurfaceKey::overlay(3)), (Point{0, 0}));
}

}  // namespace
}  // namespace ovk
