// Presses the compositor gives the main surface where an overlay above it takes input: an overlay just
// declared (the edit menu a long press opens) is not on screen until the compositor has configured it and
// shown its first buffer, and until then a tap meant for it lands on the main surface beneath, on the
// very icon that was held. Such a press must reach nothing there.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <tuple>

#include "input/hold.hpp"
#include "input/pointer/frame.hpp"
#include "input/pointer/press.hpp"
#include "input/touch.hpp"
#include "input_app.hpp"

namespace ovk {
namespace {

using namespace std::chrono_literals;
using input::Clock;
namespace pe = input::pointer_event;
namespace te = input::touch_event;
using Strings = std::vector<std::string>;

Clock::time_point g_now = Clock::now();

constexpr std::uint32_t kLeft = input::pointer::press::kLeftButton;
constexpr std::uint32_t kRight = input::pointer::press::kRightButton;
constexpr std::uint8_t kOverlayLayer = 3, kBackgroundLayer = 0;
constexpr Anchors kAll{true, true, true, true};

enum class Device { Pointer, Touch };

// The main surface (400 × 800) holds an icon at (100, 700) that launches (1) on a tap and opens its edit
// menu (30) and starts its drag (31) on a hold.
struct BeneathFixture : test::InputFixture {
  BeneathFixture() {
    data.clock.now = [] { return g_now; };
    data.pointer.target = input::Target{};  // the pointer is on the main surface
    data.main.layout.records = {test::button(1, {50, 650, 100, 100}, 1, 30, 31)};
  }
  // An overlay the compositor has configured, drawn or not.
  event_loop::SurfaceState& shown(std::uint32_t w, std::uint32_t h, Anchors a, std::uint8_t layer,
                                  std::optional<std::vector<Rect>> region = std::nullopt) {
    event_loop::SurfaceState& s = add_overlay(9, w, h, a);
    s.layer = layer;
    s.input_region = std::move(region);
    return s;
  }
  // An overlay just declared: made, but the compositor has not answered yet.
  void declared(std::uint32_t asked_w, std::uint32_t asked_h, Anchors a) {
    event_loop::SurfaceState& s = data.overlays[9];
    s.role = event_loop::LayerSpec{};
    s.anchors = a;
    s.layer = kOverlayLayer;
    s.applied_width = asked_w;
    s.applied_height = asked_h;
  }
  void pointer(std::vector<input::PointerEvent> events) { input::pointer::frame::pointer_frame(data, events); }
  void touch(std::vector<input::TouchEvent> events) {
    for (auto& e : events) input::touch::queue_event(data, std::move(e));
    input::touch::frame(data);
  }
  void press(Device d, float x, float y) {
    if (d == Device::Pointer) {
      pointer({pe::Motion{x, y}, pe::Button{5, kLeft, true}});
    } else {
      touch({te::Down{5, {}, 0, x, y}});
    }
  }
  void release(Device d) {
    if (d == Device::Pointer) {
      pointer({pe::Button{6, kLeft, false}});
    } else {
      touch({te::Up{0}});
    }
  }
  void tap(Device d, float x, float y) {
    press(d, x, y);
    release(d);
  }
  // The messages queued and the application calls made, taken out.
  Strings taken() {
    Strings out = pending();
    data.pending.clear();
    for (auto& c : app->calls) out.push_back(std::move(c));
    app->calls.clear();
    return out;
  }
};

struct Case {
  const char* name;
  std::function<void(BeneathFixture&)> overlay;
  float x, y;          // where the tap lands on the main surface
  bool reaches_main;   // the icon beneath launches
};

const Case kCases[] = {
    {"ShownFullScreen", [](BeneathFixture& f) { f.shown(400, 800, kAll, kOverlayLayer); }, 100, 700, false},
    {"DeclaredFullScreenNotYetConfigured", [](BeneathFixture& f) { f.declared(0, 0, kAll); }, 100, 700, false},
    // A bar asked 150 px high at the bottom, not yet configured: it covers y from 650 on.
    {"DeclaredBarOverThePoint", [](BeneathFixture& f) { f.declared(0, 150, {false, true, true, true}); }, 100,
     700, false},
    {"DeclaredBarBelowThePoint", [](BeneathFixture& f) { f.declared(0, 100, {false, true, true, true}); }, 100,
     690, true},
    // A 200 × 200 card centred on the screen (100 ... 300, 300 ... 500).
    {"CentredCardElsewhere", [](BeneathFixture& f) { f.shown(200, 200, {}, kOverlayLayer); }, 100, 700, true},
    {"InputRegionOverThePoint",
     [](BeneathFixture& f) { f.shown(400, 800, kAll, kOverlayLayer, std::vector<Rect>{{0, 600, 400, 200}}); },
     100, 700, false},
    {"InputRegionElsewhere",
     [](BeneathFixture& f) { f.shown(400, 800, kAll, kOverlayLayer, std::vector<Rect>{{0, 0, 400, 100}}); }, 100,
     700, true},
    {"NoInputAtAll", [](BeneathFixture& f) { f.shown(400, 800, kAll, kOverlayLayer, std::vector<Rect>{}); }, 100,
     700, true},
    // Beside the main surface on the background layer, an overlay there is not above it.
    {"SameLayerAsTheMainSurface", [](BeneathFixture& f) { f.shown(400, 800, kAll, kBackgroundLayer); }, 100, 700,
     true},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}
void PrintTo(Device d, std::ostream* os) {
  *os << (d == Device::Pointer ? "pointer" : "touch");
}

class BeneathOverlay : public ::testing::TestWithParam<std::tuple<Case, Device>> {};

TEST_P(BeneathOverlay, ATapReachesTheMainSurfaceOnlyWhereNoOverlayTakesIt) {
  const auto& [c, device] = GetParam();
  BeneathFixture f;
  c.overlay(f);
  f.tap(device, c.x, c.y);
  EXPECT_EQ(f.taken(), c.reaches_main ? Strings{"1"} : Strings{});
  // Nothing of the press stays armed: holding it would have opened the icon's edit menu.
  input::hold::drag_tick(f.data, g_now + 1s);
  EXPECT_TRUE(f.data.pending.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, BeneathOverlay,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Device::Pointer, Device::Touch)),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).name) +
                                  (std::get<1>(i.param) == Device::Pointer ? "_Pointer" : "_Touch");
                         });

// The path of the launch: a hold on the icon opens its edit menu (and starts its drag), the hold ends
// where it began, and a tap meant for the menu, which the compositor does not show yet, comes to the
// main surface on the same icon. Held or tapped, the icon must not launch.
TEST(BeneathOverlay, ATapMeantForTheMenuAHoldOpenedDoesNotLaunchTheHeldIcon) {
  for (Device device : {Device::Pointer, Device::Touch}) {
    SCOPED_TRACE(device == Device::Pointer ? "pointer" : "touch");
    BeneathFixture f;
    const auto t0 = g_now;
    f.press(device, 100, 700);
    input::hold::drag_tick(f.data, t0 + 500ms);
    EXPECT_EQ(f.taken(), (Strings{"30", "31"}));
    // The application answers the two messages with the edit menu and the dragged icon's overlay.
    f.declared(0, 0, kAll);
    f.release(device);
    EXPECT_EQ(f.taken(), Strings{"drop_item(100,700)"});
    f.tap(device, 100, 700);
    EXPECT_EQ(f.taken(), Strings{});
    // Once it has gone, the icon takes taps again.
    f.data.overlays.clear();
    f.tap(device, 100, 700);
    EXPECT_EQ(f.taken(), Strings{"1"});
  }
}

TEST(BeneathOverlay, ARightClickBeneathAnOverlayOpensNoEditMenu) {
  BeneathFixture f;
  f.shown(400, 800, kAll, kOverlayLayer);
  f.pointer({pe::Motion{100, 700}, pe::Button{5, kRight, true}});
  f.pointer({pe::Button{6, kRight, false}});
  EXPECT_EQ(f.taken(), Strings{});
}

// The release of a withheld press ends nothing either, not even as a release on empty space (which
// would end the home screen's edit mode), also when the overlay went away meanwhile.
TEST(BeneathOverlay, TheReleaseOfAWithheldPressEndsNothing) {
  BeneathFixture f;
  f.shown(400, 800, kAll, kOverlayLayer);
  f.press(Device::Pointer, 300, 100);
  f.data.overlays.clear();
  f.release(Device::Pointer);
  EXPECT_EQ(f.taken(), Strings{});
  f.tap(Device::Pointer, 300, 100);
  EXPECT_EQ(f.taken(), (Strings{"gesture_released(SwipeCancel)", "gesture_released(OutsideRelease)"}))
      << "a press of its own on empty space";
}

}  // namespace
}  // namespace ovk
