// The context menu on a password field, opened the two ways a person opens it (right click, hold): its
// Copy and Cut never put a masked password on the clipboard; revealed, the field copies like any other.
#include <gtest/gtest.h>

#include "event_loop/context_menu.hpp"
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

Clock::time_point g_now = Clock::now();

enum class Opening { RightClick, Hold };
enum class Row { Copy = 0, Cut = 1 };

struct Case {
  const char* name;
  Opening opening;
  Row row;
  bool masked;
  std::string want_clipboard;
};

struct MaskedMenuFixture : test::InputFixture {
  explicit MaskedMenuFixture(bool masked) {
    data.clock.now = [] { return g_now; };
    data.pointer.target = input::Target{};
    interaction::TextEdit t;
    t.text = "secret";
    t.password = true;
    t.masked = masked;
    data.main.layout.records = {test::record(5, {0, 300, 400, 50}, t)};
    data.main.focus = 5;
    select_all();
    data.clipboard_text = "kept";
  }
  void select_all() {
    data.main.layout.cursors[5] = 6;
    data.main.layout.anchors[5] = 0;
  }
  void open(Opening how) {
    if (how == Opening::RightClick) {
      pointer({pe::Motion{50, 320}, pe::Button{5, input::pointer::press::kRightButton, true}});
      pointer({pe::Button{6, input::pointer::press::kRightButton, false}});
    } else {
      touch({te::Down{7, {}, 0, 50, 320}});
      // The touch put the caret under the finger; select all again, as a person would before holding.
      select_all();
      input::hold::drag_tick(data, g_now + 500ms);
      touch({te::Up{0}});
    }
  }
  // A tap in the middle of the row, by the same device that opened the menu.
  void choose(Opening how, Row row) {
    const Rect r = data.main.context_menu->rect;
    const float x = r.x + r.width / 2, y = r.y + r.height / 8 + r.height / 4 * static_cast<float>(row);
    if (how == Opening::RightClick) {
      pointer({pe::Motion{x, y}, pe::Button{8, input::pointer::press::kLeftButton, true}});
      pointer({pe::Button{9, input::pointer::press::kLeftButton, false}});
    } else {
      touch({te::Down{10, {}, 1, x, y}});
      touch({te::Up{1}});
    }
  }
  void pointer(std::vector<input::PointerEvent> events) { input::pointer::frame::pointer_frame(data, events); }
  void touch(std::vector<input::TouchEvent> events) {
    for (auto& e : events) input::touch::queue_event(data, std::move(e));
    input::touch::frame(data);
  }
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MaskedContextMenu : public ::testing::TestWithParam<Case> {};

TEST_P(MaskedContextMenu, ClipboardKeepsItsContentUnlessRevealed) {
  const Case& c = GetParam();
  MaskedMenuFixture f(c.masked);
  f.open(c.opening);
  ASSERT_TRUE(f.data.main.context_menu) << "the menu opened";
  ASSERT_TRUE(f.data.main.context_menu->has_selection);
  f.choose(c.opening, c.row);
  EXPECT_FALSE(f.data.main.context_menu) << "the row was chosen";
  EXPECT_EQ(f.data.clipboard_text, c.want_clipboard);
}

const Case kCases[] = {
    {"right_click_copy_masked", Opening::RightClick, Row::Copy, true, "kept"},
    {"right_click_cut_masked", Opening::RightClick, Row::Cut, true, "kept"},
    {"hold_copy_masked", Opening::Hold, Row::Copy, true, "kept"},
    {"hold_cut_masked", Opening::Hold, Row::Cut, true, "kept"},
    {"right_click_copy_revealed", Opening::RightClick, Row::Copy, false, "secret"},
    {"hold_cut_revealed", Opening::Hold, Row::Cut, false, "secret"},
};

INSTANTIATE_TEST_SUITE_P(Routes, MaskedContextMenu, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ovk
