// Pointing into a text field the way the program does it: the field painted by the layout pass on the
// surface's canvas, presses and drags handed to the pointer and touch handlers, and the caret found again
// in the pixels of the next paint. The field's letters are all one width, so a tolerance of half a letter
// tells "under the point" from "somewhere else".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "../widgets/widget_env.hpp"
#include "event_loop/surface_paint.hpp"
#include "input/pointer/frame.hpp"
#include "input/pointer/press.hpp"
#include "input/touch.hpp"
#include "input_app.hpp"

namespace ovk {
namespace {

using input::Clock;
namespace pe = input::pointer_event;
namespace tev = input::touch_event;

Clock::time_point g_now = Clock::now();
constexpr std::uint32_t kWidth = 400, kHeight = 300;
constexpr std::uint32_t kLeft = input::pointer::press::kLeftButton;

struct Columns {
  int first = -1;
  int last = -1;
  [[nodiscard]] bool empty() const { return first < 0; }
};

class PaintedField : public ::testing::Test {
 protected:
  PaintedField() {
    widgets_test::use_gallery_theme();
    f_.data.clock.now = [] { return g_now; };
    f_.data.pointer.target = input::Target{};  // the pointer is on the main surface
    test::InputFixture::configure(f_.data.main, kWidth, kHeight);
    f_.data.main.canvas.emplace(render::SoftwareCanvas(kWidth, kHeight));
  }
  ~PaintedField() override { theme::active::testing::reset(); }

  event_loop::SurfaceState& s() { return f_.data.main; }

  // The field alone, 40 px in from the top and the sides.
  [[nodiscard]] Element view() const {
    element::Column c;
    c.padding = Length::px(40);
    c.center_x = false;
    c.children.push_back(Element(field_));
    return c;
  }

  // One full repaint as the runtime makes it: the pass's records, carets and anchors are kept.
  std::vector<std::uint8_t> paint() {
    render::Canvas& canvas = *s().canvas;
    canvas.reset_clip();
    canvas.fill(Color{1, 1, 1, 1});
    const draw::damage::Tracked now{s().focus, s().hovered, s().input.gesture.pressed};
    auto ctx = event_loop::paint_contents(s(), canvas, view(), kWidth, kHeight, 1, now, false);
    std::move(ctx).commit(s().layout, now.focus, now.hovered, now.pressed);
    const auto px = canvas.software()->pixels();
    return {px.begin(), px.end()};
  }
  // The same without focus: no caret, no selection, the same scrolling.
  std::vector<std::uint8_t> paint_unfocused() {
    const auto focus = std::exchange(s().focus, std::nullopt);
    auto px = paint();
    s().focus = focus;
    return px;
  }

  [[nodiscard]] const draw::WidgetRecord& field_record() const {
    for (const auto& r : f_.data.main.layout.records)
      if (r.interaction.as<interaction::TextEdit>()) return r;
    throw std::logic_error("no text field painted");
  }
  [[nodiscard]] draw::NodeIndex node() const { return field_record().node; }

  // The columns in which two paints differ, between rows `top` and `bottom` and inside the field's text
  // area (clear of its rounded frame and its eye).
  [[nodiscard]] Columns differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                  float top, float bottom) const {
    const Rect r = field_record().rect;
    const float eye = field_.password_toggle ? 38.0f : 0.0f;
    Columns c;
    for (int x = int(r.x) + 12; x < int(r.x + r.width - 12 - eye); ++x) {
      for (int y = int(top); y < int(bottom); ++y) {
        const std::size_t i = (std::size_t(y) * kWidth + std::size_t(x)) * 4;
        if (!std::equal(a.begin() + long(i), a.begin() + long(i) + 4, b.begin() + long(i))) {
          if (c.first < 0) c.first = x;
          c.last = x;
          break;
        }
      }
    }
    return c;
  }
  // The rows of a single-line field's text and caret, clear of its frame.
  [[nodiscard]] std::pair<float, float> band() const {
    const Rect r = field_record().rect;
    return {r.y + r.height / 2 - 10, r.y + r.height / 2 + 10};
  }

  // Where the field's text is inked, unfocused.
  Columns ink() {
    const auto with_text = paint_unfocused();
    const std::string text = std::exchange(field_.text, "");
    const auto empty = paint_unfocused();
    field_.text = text;
    paint_unfocused();
    const auto [top, bottom] = band();
    return differing(with_text, empty, top, bottom);
  }
  // Where the caret (and the selection, when there is one) is drawn now.
  Columns caret_and_selection(float top, float bottom) {
    const auto focused = paint();
    const auto plain = paint_unfocused();
    paint();
    return differing(focused, plain, top, bottom);
  }
  Columns caret_and_selection() {
    const auto [top, bottom] = band();
    return caret_and_selection(top, bottom);
  }

  // Half the width of one of the field's letters (a bullet while masked), the tolerance of "under the
  // point", plus the caret's own two pixels.
  float tolerance(bool masked) {
    render::Canvas& c = *s().canvas;
    const float px = render::responsive_font_px(c, 16);
    return c.measure_text(masked ? "\u2022" : "m", nullptr, px) * 0.5f + 2;
  }
  float letter(float px = 0) {
    render::Canvas& c = *s().canvas;
    return c.measure_text("m", nullptr, px > 0 ? px : render::responsive_font_px(c, 16));
  }

  void pointer(std::vector<input::PointerEvent> events) { input::pointer::frame::pointer_frame(f_.data, events); }
  void click(float x, float y) {
    pointer({pe::Enter{1, {}, x, y}, pe::Motion{x, y}, pe::Button{2, kLeft, true}});
    pointer({pe::Button{3, kLeft, false}});
  }
  void touch(std::vector<input::TouchEvent> events) {
    for (auto& e : events) input::touch::queue_event(f_.data, std::move(e));
    input::touch::frame(f_.data);
  }
  void tap(float x, float y) {
    touch({tev::Down{7, {}, 0, x, y}});
    touch({tev::Up{0}});
  }

  std::optional<std::uint64_t> caret() const {
    auto it = f_.data.main.layout.cursors.find(node());
    return it == f_.data.main.layout.cursors.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::uint64_t> anchor() const {
    auto it = f_.data.main.layout.anchors.find(node());
    return it == f_.data.main.layout.anchors.end() ? std::nullopt : std::optional(it->second);
  }

  test::InputFixture f_;
  element::TextEdit field_;
};

struct AlignCase {
  const char* name;
  TextAlign align;
  bool password;
  std::optional<bool> eye;  // a reveal toggle, revealed or not
  float at;                 // the click, as a fraction across the inked text
  friend void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }
};

class PointingCase : public PaintedField, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(PointingCase, AClickPutsTheCaretUnderThePoint) {
  const AlignCase& c = GetParam();
  field_.text = "mmmmmmmm";
  field_.align = c.align;
  field_.password = c.password;
  if (c.eye) field_.password_toggle = PasswordToggle{*c.eye, Message::of(9)};
  field_.width = Length::px(300);
  paint();
  const Columns text = ink();
  ASSERT_FALSE(text.empty());
  const Rect r = field_record().rect;
  const float x = float(text.first) + c.at * float(text.last - text.first);
  click(x, r.y + r.height / 2);
  ASSERT_EQ(s().focus, node());
  ASSERT_EQ(caret(), anchor()) << "a click selects nothing";
  const Columns drawn = caret_and_selection();
  ASSERT_FALSE(drawn.empty()) << "a focused field draws its caret";
  const bool masked = c.eye ? !*c.eye : c.password;
  EXPECT_NEAR(float(drawn.first), x, tolerance(masked)) << "caret at offset " << *caret();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PointingCase,
    ::testing::Values(AlignCase{"start", TextAlign::Start, false, std::nullopt, 0.4f},
                      AlignCase{"centred", TextAlign::Center, false, std::nullopt, 0.6f},
                      AlignCase{"end_beside_a_revealed_eye", TextAlign::End, false, true, 0.3f},
                      AlignCase{"centred_and_hidden_behind_the_eye", TextAlign::Center, false, false, 0.5f},
                      AlignCase{"password_without_eye", TextAlign::Start, true, std::nullopt, 0.7f}),
    [](const auto& info) { return std::string(info.param.name); });

// A long text scrolls with its caret; a press picks the letter shown under it in the paint the person
// looked at, although focusing the field again puts its caret at the end first.
TEST_F(PaintedField, APressOnScrolledTextPicksTheLetterShownThere) {
  field_.text = std::string(80, 'm');
  paint();
  f_.data.set_focus(SurfaceKey::main(), node());
  s().layout.cursors[node()] = 40;
  s().layout.anchors[node()] = 40;
  const Columns shown = caret_and_selection();
  ASSERT_FALSE(shown.empty());
  const Rect r = field_record().rect;
  const float w = letter();
  // Three letters and a third right of the caret drawn at offset 40.
  click(float(shown.first) + 1 + 3.3f * w, r.y + r.height / 2);
  EXPECT_EQ(caret(), 43u);
  EXPECT_EQ(anchor(), 43u);
}

TEST_F(PaintedField, AClickOnTheSecondRowOfAWrappedFieldPutsTheCaretThere) {
  field_.text = "mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm";
  field_.multiline = true;
  field_.rows = 3;
  paint();
  const Rect r = field_record().rect;
  const float row_top = r.y + 12 + 22.4f;
  const float x = r.x + 20 + 1.4f * letter(16);
  click(x, row_top + 11);
  // The caret of the second row, alone in its rows.
  const Columns drawn = caret_and_selection(row_top + 2, row_top + 20);
  ASSERT_FALSE(drawn.empty());
  EXPECT_NEAR(float(drawn.first), x, letter(16) * 0.5f + 2);
  EXPECT_TRUE(caret_and_selection(r.y + 12 + 2, r.y + 12 + 20).empty()) << "nothing on the first row";
}

TEST_F(PaintedField, DraggingWithTheButtonHeldSelectsFromThePressToThePointer) {
  field_.text = "mmmmmmmmmm";
  paint();
  const Columns text = ink();
  const Rect r = field_record().rect;
  const float y = r.y + r.height / 2;
  const float from = float(text.first) + 0.2f * float(text.last - text.first);
  const float to = float(text.first) + 0.7f * float(text.last - text.first);
  pointer({pe::Enter{1, {}, from, y}, pe::Motion{from, y}, pe::Button{2, kLeft, true}});
  paint();
  pointer({pe::Motion{(from + to) / 2, y}, pe::Motion{to, y}});
  pointer({pe::Button{3, kLeft, false}});
  ASSERT_TRUE(caret() && anchor());
  EXPECT_LT(*anchor(), *caret());
  const Columns drawn = caret_and_selection();
  EXPECT_NEAR(float(drawn.first), from, tolerance(false));
  EXPECT_NEAR(float(drawn.last), to, tolerance(false) + 2);
}

TEST_F(PaintedField, ATouchDoubleTapSelectsTheWordUnderTheFinger) {
  field_.text = "mmm mmm mmm";
  paint();
  const Columns text = ink();
  const Rect r = field_record().rect;
  const float x = float(text.first) + 0.5f * float(text.last - text.first);
  tap(x, r.y + r.height / 2);
  paint();
  EXPECT_EQ(caret(), anchor()) << "the first tap places the caret";
  tap(x, r.y + r.height / 2);
  EXPECT_EQ(anchor(), 4u);
  EXPECT_EQ(caret(), 7u);
  const Columns drawn = caret_and_selection();
  EXPECT_LT(float(drawn.first), x);
  EXPECT_GT(float(drawn.last), x);
  EXPECT_LT(drawn.last - drawn.first, text.last - text.first) << "one word, not all of the text";
}

}  // namespace
}  // namespace ovk
