// Gathering device events into frames, on the touch and pointer parts alone: when a touch frame is
// complete without a frame event, and how a pointer frame's scrolling adds up to one axis event.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "input/pointer/frame.hpp"
#include "input/pointer/state.hpp"
#include "input/touch.hpp"

namespace ovk {
namespace {

namespace te = input::touch_event;
namespace pe = input::pointer_event;
using input::TouchEvent;

// The third field of a Down is the finger's id, which is what the lift names and what down lists.
struct GatherCase {
  const char* name;
  std::vector<TouchEvent> events;
  // Answers to earlier events are overwritten in the loop, so a row tests a single answer however
  // many events it gathers.
  bool completes;                  // what gathering the last event answered
  std::vector<std::int32_t> down;  // fingers down afterwards
};

class TouchGather : public ::testing::TestWithParam<GatherCase> {};

TEST_P(TouchGather, CompletesOnlyWhenTheLastFingerLifts) {
  const GatherCase& c = GetParam();
  input::touch::TouchState touch;
  bool completes = false;
  for (const TouchEvent& e : c.events) completes = input::touch::gather(touch, e);
  EXPECT_EQ(completes, c.completes);
  // Read before the frame is taken and again afterwards: a finger may rest through many frames, so
  // taking the events must not forget it.
  EXPECT_EQ(touch.queue.down, c.down);
  EXPECT_EQ(input::touch::take_frame(touch).size(), c.events.size()) << "every event is kept";
  EXPECT_TRUE(touch.queue.events.empty());
  EXPECT_EQ(touch.queue.down, c.down) << "taking the frame leaves the fingers down";
}

// The set of fingers decides, not the number of downs: finger 0 going down twice is lifted by a
// single Up. With 3 and 1 down, lifting 3 leaves {1} and the frame stays open. An empty set is not
// enough either: in the last row nothing is down any more, yet the Motion and Other after the lift
// answer false, as it is the lift itself that completes a frame.
INSTANTIATE_TEST_SUITE_P(
    Table, TouchGather,
    ::testing::Values(
        GatherCase{"one_finger_down", {te::Down{1, {}, 0, 5, 5}}, false, {0}},
        GatherCase{"down_then_up", {te::Down{1, {}, 0, 5, 5}, te::Up{0}}, true, {}},
        GatherCase{
            "one_of_two_lifts", {te::Down{1, {}, 3, 5, 5}, te::Down{2, {}, 1, 9, 9}, te::Up{3}}, false, {1}},
        GatherCase{
            "fingers_kept_ascending", {te::Down{1, {}, 4, 0, 0}, te::Down{2, {}, 2, 0, 0}}, false, {2, 4}},
        GatherCase{"a_repeated_down_counts_once",
                   {te::Down{1, {}, 0, 5, 5}, te::Down{2, {}, 0, 6, 6}, te::Up{0}},
                   true,
                   {}},
        GatherCase{"motion_and_shape_never_complete",
                   {te::Down{1, {}, 0, 5, 5}, te::Up{0}, te::Motion{0, 1, 1}, te::Other{}},
                   false,
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TouchGather, DroppingForgetsEventsAndFingers) {
  input::touch::TouchState touch;
  (void)input::touch::gather(touch, te::Down{1, {}, 0, 5, 5});
  // Unlike take_frame, dropping also clears the fingers, so a later Down starts from an empty set.
  input::touch::drop_frame(touch);
  EXPECT_TRUE(touch.queue.events.empty());
  EXPECT_TRUE(touch.queue.down.empty());
  EXPECT_TRUE(input::touch::gather(touch, te::Up{0})) << "nothing down: the lift completes its frame";
}

struct Scroll {
  std::uint32_t axis;
  float value;
};

constexpr std::uint32_t kV = WL_POINTER_AXIS_VERTICAL_SCROLL;
constexpr std::uint32_t kH = WL_POINTER_AXIS_HORIZONTAL_SCROLL;

struct AxisCase {
  const char* name;
  // The raw protocol number, so a row can also pass one that has no AxisSource, such as 77, and
  // expect None.
  std::optional<std::uint32_t> source;  // a wl_pointer axis source, when one was announced
  std::vector<Scroll> scrolls;
  // Filled as horizontal, vertical, source. Empty means that the frame must end without an axis
  // event.
  std::optional<pe::Axis> want;  // the axis event that ends the frame, if any
};

class PointerFrame : public ::testing::TestWithParam<AxisCase> {};

TEST_P(PointerFrame, ScrollingBecomesOneAxisEventAtTheEnd) {
  const AxisCase& c = GetParam();
  input::pointer::PointerState pointer;
  // An ordinary event put in first, so the test can tell whether the axis event lands behind it.
  pointer.frame.push_back(pe::Motion{4, 4});
  if (c.source) input::pointer::frame::set_axis_source(pointer, *c.source);
  for (const Scroll& s : c.scrolls) input::pointer::frame::add_axis(pointer, s.axis, s.value);
  const std::vector<input::PointerEvent> events = input::pointer::frame::take_frame(pointer);
  // An ASSERT, because front() and back() below need a frame that isn't empty.
  ASSERT_EQ(events.size(), c.want ? 2u : 1u);
  EXPECT_TRUE(std::holds_alternative<pe::Motion>(events.front())) << "the frame's own events come first";
  if (c.want) {
    const auto* axis = std::get_if<pe::Axis>(&events.back());
    ASSERT_NE(axis, nullptr);
    // Exact float comparison works here because the rows add small whole numbers.
    EXPECT_EQ(axis->horizontal, c.want->horizontal);
    EXPECT_EQ(axis->vertical, c.want->vertical);
    EXPECT_EQ(axis->source, c.want->source);
  }
  // The next frame starts from nothing.
  EXPECT_TRUE(pointer.frame.empty());
  EXPECT_FALSE(pointer.axis_pending);
  EXPECT_EQ(pointer.axis_h, 0.0f);
  EXPECT_EQ(pointer.axis_v, 0.0f);
  // This matters most in a_source_alone_adds_nothing: no axis event is sent, yet the announced
  // wheel must still be forgotten, or it would label the next frame's scrolling.
  EXPECT_EQ(pointer.axis_source, pe::AxisSource::None);
}

// Values add up for each axis apart: 3 and 1 horizontally give 4 while the −2 between them goes to
// the vertical sum. Whether an axis event is sent depends on a scroll having arrived, not on the
// sum, so 2 and −2 still send an event with 0. A source without a scroll sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PointerFrame,
    ::testing::Values(AxisCase{"no_scrolling", std::nullopt, {}, std::nullopt},
                      AxisCase{"a_source_alone_adds_nothing", WL_POINTER_AXIS_SOURCE_WHEEL, {}, std::nullopt},
                      AxisCase{"wheel_notches_add_up",
                               WL_POINTER_AXIS_SOURCE_WHEEL,
                               {{kV, 10}, {kV, 5}},
                               pe::Axis{0, 15, pe::AxisSource::Wheel}},
                      AxisCase{"both_axes_from_a_finger",
                               WL_POINTER_AXIS_SOURCE_FINGER,
                               {{kH, 3}, {kV, -2}, {kH, 1}},
                               pe::Axis{4, -2, pe::AxisSource::Finger}},
                      AxisCase{"continuous",
                               WL_POINTER_AXIS_SOURCE_CONTINUOUS,
                               {{kV, 1}},
                               pe::Axis{0, 1, pe::AxisSource::Continuous}},
                      AxisCase{"wheel_tilt",
                               WL_POINTER_AXIS_SOURCE_WHEEL_TILT,
                               {{kH, 1}},
                               pe::Axis{1, 0, pe::AxisSource::WheelTilt}},
                      AxisCase{
                          "an_unknown_source_is_none", 77, {{kV, 1}}, pe::Axis{0, 1, pe::AxisSource::None}},
                      AxisCase{"no_source", std::nullopt, {{kV, 2}}, pe::Axis{0, 2, pe::AxisSource::None}},
                      AxisCase{"scrolls_that_cancel_still_send",
                               std::nullopt,
                               {{kV, 2}, {kV, -2}},
                               pe::Axis{0, 0, pe::AxisSource::None}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointerFrame, DroppingForgetsEventsAndScrolling) {
  input::pointer::PointerState pointer;
  pointer.frame.push_back(pe::Motion{4, 4});
  // Source and scroll are both set, so a drop that emptied just the event list would still let
  // take_frame append an axis event.
  input::pointer::frame::set_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
  input::pointer::frame::add_axis(pointer, kV, 10);
  input::pointer::frame::drop_frame(pointer);
  EXPECT_TRUE(input::pointer::frame::take_frame(pointer).empty()) << "no axis event survives the drop";
}

}  // namespace
}  // namespace ovk
