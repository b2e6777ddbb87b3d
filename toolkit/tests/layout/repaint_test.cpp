// Surface painting against the test compositor, which logs every request: which rectangles a highlight
// change sends with wl_surface.damage_buffer, and when the paint becomes a full one.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "event_loop/app_data.hpp"
#include "event_loop/frame.hpp"
#include "event_loop/recording_app.hpp"
#include "layout/fixtures.hpp"
#include "testcomp_client.hpp"

namespace ovk::layout_test {
namespace {

using event_loop::PaintResult;

// Collects what the registry announces. The pointers stay null until on_global has bound them;
// SetUp then hands both proxies to the globals, which own them from there on.
struct Bound {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  std::vector<std::uint32_t> formats;
};

void on_format(void* data, wl_shm*, std::uint32_t format) {
  static_cast<Bound*>(data)->formats.push_back(format);
}
// libwayland keeps the pointer to a listener, not a copy, so both listener tables live at
// namespace scope.
const wl_shm_listener kShm{on_format};

void on_global(void* data, wl_registry* reg, std::uint32_t name, const char* iface, std::uint32_t) {
  auto* b = static_cast<Bound*>(data);
  if (std::strcmp(iface, "wl_compositor") == 0) {
    // Version 4 is the first whose surfaces have damage_buffer, the request these tests look for.
    b->compositor = static_cast<wl_compositor*>(wl_registry_bind(reg, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(iface, "wl_shm") == 0) {
    b->shm = static_cast<wl_shm*>(wl_registry_bind(reg, name, &wl_shm_interface, 1));
    wl_shm_add_listener(b->shm, &kShm, b);
  }
}
// Has to exist although it does nothing: libwayland aborts when an event meets a null handler.
void on_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry{on_global, on_remove};

// Two IconButtons placed absolutely on a 400 × 300 surface; each paints 5 px beyond its rectangle.
Element two_icons(Rect a, Rect b) {
  element::Stack stack;
  // Placed in this order, a is node 0 and b is node 1, the values the tests give to hovered.
  for (const Rect& r : {a, b}) {
    StackPlacement p;
    p.absolute = true;
    p.rect = r;
    element::IconButton icon;
    icon.press = Message::of(1);
    stack.push_placed(icon, p);
  }
  return stack;
}

class RepaintOnTestComp : public ::testing::Test {
 protected:
  void SetUp() override {
    const bench::Env env = tc_.client_env();
    const std::string socket = env.at("XDG_RUNTIME_DIR") + "/" + env.at("WAYLAND_DISPLAY");
    display_ = wl_display_connect(socket.c_str());
    ASSERT_NE(display_, nullptr);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, &bound_);
    // The first round trip brings the globals, which on_global binds; the second brings the shm
    // formats sent in answer to the bind.
    wl_display_roundtrip(display_);
    wl_display_roundtrip(display_);
    ASSERT_TRUE(bound_.compositor && bound_.shm);
    auto& g = fixture_.data.globals;
    g.compositor.reset(bound_.compositor);
    g.shm.reset(bound_.shm);
    g.shm_formats = bound_.formats;
    surface().role =
        event_loop::LayerRole{platform::SurfacePtr(wl_compositor_create_surface(bound_.compositor)), {}};
    event_loop::on_configure(surface(), bound_.shm, 400, 300);
  }
  void TearDown() override {
    // These hold Wayland proxies, so they go before the registry and the connection. The null
    // checks matter because googletest runs TearDown even after SetUp has stopped at a failed
    // ASSERT.
    surface() = event_loop::SurfaceState{};
    fixture_.data.globals = {};
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
  }

  event_loop::SurfaceState& surface() { return fixture_.data.main; }

  // Paints once and returns the damage_buffer requests the compositor received for it.
  std::vector<std::string> paint(const Element& view, PaintResult want = PaintResult::Painted) {
    // Only log text after this length belongs to this paint.
    const std::size_t before = tc_.log().size();
    EXPECT_EQ(event_loop::paint_surface(fixture_.data, surface(), view, std::nullopt, std::nullopt), want);
    surface().frame_pending = false;
    wl_display_roundtrip(display_);
    wl_display_roundtrip(display_);
    std::vector<std::string> out;
    std::istringstream lines(tc_.log().substr(before));
    for (std::string line; std::getline(lines, line);) {
      // rfind at position 0 tests for the prefix, which is 29 characters long; x, y, width and
      // height are what is left. Commits go into the same list, so a comparison also checks that
      // damage comes before the commit.
      if (line.rfind("req wl_surface.damage_buffer ", 0) == 0) out.push_back(line.substr(29));
      if (line == "req wl_surface.commit") out.push_back("commit");
    }
    return out;
  }

  bench::TestComp tc_ = bench::TestComp::start({"wl_compositor:5", "wl_shm:1"}, "400x300");
  test::RecordingFixture fixture_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  Bound bound_;
};

TEST_F(RepaintOnTestComp, AHighlightChangeSendsOnlyTheChangedWidgetsBounds) {
  const Element view = two_icons({20.5f, 30, 40, 40}, {200, 100, 60, 60});
  using V = std::vector<std::string>;
  EXPECT_EQ(paint(view), (V{"0 0 400 300", "commit"}));  // the first paint is full
  surface().hovered = 0;
  EXPECT_EQ(paint(view), (V{"15 25 51 50", "commit"}));  // (15.5, 25, 50, 50) snapped outward
  // Moving the highlight sends two rectangles: the bounds of the icon that loses it and those of
  // the new one, (200 - 5, 100 - 5) with sides of 60 + 10.
  surface().hovered = 1;
  EXPECT_EQ(paint(view), (V{"15 25 51 50", "195 95 70 70", "commit"}));
  // Nothing changed: nothing is drawn or committed.
  EXPECT_EQ(paint(view, PaintResult::Skipped), V{});
  // A press on empty space adds no rectangle.
  surface().hovered = 7;
  EXPECT_EQ(paint(view), (V{"195 95 70 70", "commit"}));
  EXPECT_EQ(surface().layout.painted_hovered, 7u);
}

TEST_F(RepaintOnTestComp, HalfTheBufferOrMoreIsRepaintedFully) {
  using V = std::vector<std::string>;
  // Bounds of (0, 0, 400, 150): exactly half of 400 × 300.
  const Element half = two_icons({5, 5, 390, 140}, {0, 290, 10, 10});
  paint(half);
  surface().hovered = 0;
  EXPECT_EQ(paint(half), (V{"0 0 400 300", "commit"}));
  // One pixel lower: below half, so the repaint is partial.
  const Element less = two_icons({5, 5, 390, 139}, {0, 290, 10, 10});
  // The view has changed, so the layout kept from the first one must not be reused.
  surface().needs_relayout = true;
  paint(less);
  // Node 0 was still hovered in the last paint, so clearing this damages its bounds: 400 × 149 =
  // 59600 of 120000 px.
  surface().hovered = std::nullopt;
  EXPECT_EQ(paint(less), (V{"0 0 400 149", "commit"}));
}

TEST_F(RepaintOnTestComp, TheTitleBarKeepsItsCloseButtonOnEveryPaint) {
  surface().title_bar_height = 36;
  const Element view = two_icons({20, 60, 40, 40}, {200, 100, 60, 60});
  paint(view);
  // The button is 36 - 8 = 28 px square, with 4 px above it and 8 px to its right.
  EXPECT_EQ(surface().close_button, (Rect{400 - 28 - 8, 4, 28, 28}));
  ASSERT_FALSE(surface().layout.records.empty());
  EXPECT_FLOAT_EQ(surface().layout.records[0].rect.y, 36 + 60);  // laid out below the bar
  // Cleared so that the partial paint has to set it again; the value left from the first paint
  // would hide a miss.
  surface().close_button = Rect{};
  surface().hovered = 1;
  paint(view);  // partial
  EXPECT_EQ(surface().close_button, (Rect{400 - 28 - 8, 4, 28, 28}));
}

}  // namespace
}  // namespace ovk::layout_test
