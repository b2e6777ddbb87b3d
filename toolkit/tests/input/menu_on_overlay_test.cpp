// The text context menu over a field of an overlay that a release on its empty space dismisses: a press
// the menu takes, on a row or beside the menu, ends at the menu, and its release dismisses nothing.
#include <gtest/gtest.h>

#include "event_loop/context_menu.hpp"
#include "input/pointer/frame.hpp"
#include "input/pointer/press.hpp"
#include "input/touch.hpp"
#include "input_app.hpp"

namespace ovk {
namespace {

namespace pe = input::pointer_event;
namespace te = input::touch_event;
using Strings = std::vector<std::string>;

constexpr OverlayId kOverlay = 1;
constexpr int kDismiss = 20;

struct Case {
  const char* name;
  bool touch;
  bool on_paste;  // else beside the menu, on the overlay's empty space
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class MenuOnOverlay : public ::testing::TestWithParam<Case> {};

TEST_P(MenuOnOverlay, ItsPressEndsThere) {
  const Case& c = GetParam();
  test::InputFixture f;
  const SurfaceKey key = SurfaceKey::overlay(kOverlay);
  event_loop::SurfaceState& s = f.add_overlay(kOverlay, 400, 800, Anchors{true, true, true, true});
  OverlaySpec overlay;
  overlay.id = kOverlay;
  overlay.dismiss = test::msg(kDismiss);
  f.app->overlay_list = {std::move(overlay)};
  interaction::TextEdit field;
  field.text = "ab";
  s.layout.records = {test::record(5, {0, 0, 400, 50}, field)};
  s.focus = 5;
  f.data.clipboard_text = "XY";
  event_loop::context_menu::open_context_menu(f.data, key, 5, {100, 100});
  ASSERT_TRUE(s.context_menu);
  const Rect menu = s.context_menu->rect;
  const Point at = c.on_paste ? Point{menu.x + 90, menu.y + 2 * 44 + 22} : Point{300, 600};

  if (c.touch) {
    for (auto e : {input::TouchEvent{te::Down{1, {key, false}, 0, at.x, at.y}}, input::TouchEvent{te::Up{0}}})
      input::touch::queue_event(f.data, std::move(e));
    input::touch::frame(f.data);
  } else {
    constexpr std::uint32_t kLeft = input::pointer::press::kLeftButton;
    input::pointer::frame::pointer_frame(
        f.data, {pe::Enter{1, {key, false}, at.x, at.y}, pe::Motion{at.x, at.y}, pe::Button{2, kLeft, true}});
    input::pointer::frame::pointer_frame(f.data, {pe::Button{3, kLeft, false}});
  }
  const event_loop::SurfaceState& after = f.data.overlays.at(kOverlay);
  EXPECT_FALSE(after.context_menu) << "the press closed the menu";
  EXPECT_EQ(after.edit_buffers.contains(5) ? after.edit_buffers.at(5) : "", c.on_paste ? "abXY" : "");
  EXPECT_EQ(f.pending(), Strings{}) << "the overlay stays";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, MenuOnOverlay,
    ::testing::Values(Case{"pointer_on_paste", false, true}, Case{"pointer_beside", false, false},
                      Case{"touch_on_paste", true, true}, Case{"touch_beside", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ovk
