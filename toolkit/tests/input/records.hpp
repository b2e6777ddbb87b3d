/*
 * Supplies widget records for a hand-made layout and turns messages and gesture outcomes into
 * short strings, so that a test can compare a whole result with one literal. The builders fill in
 * an interaction and pass it to record(), which adds the node and geometry. The describe overloads
 * build on each other: a list joins its outcomes, and an outcome that carries a message describes
 * that message in turn. Int and float payloads print differently, which keeps button and slider
 * messages apart in one list.
 */
#pragma once
// Hand-built layout records and readable forms of gesture outcomes, for the input tests.
#include <sstream>
#include <string>
#include <vector>

#include "draw/records.hpp"
#include "input/gesture.hpp"

namespace ovk::test {

inline Message msg(int v) {
  return Message::of(v);
}

// The same rectangle goes into rect and bounds; a test that needs them to differ must change the
// returned record.
inline draw::WidgetRecord record(draw::NodeIndex node, Rect rect, Interaction i) {
  draw::WidgetRecord r;
  r.node = node;
  r.rect = rect;
  r.bounds = rect;
  r.interaction = std::move(i);
  return r;
}

// A message left out stays unset in the interaction. button(3, r, 3, 30), for example, sends 3 on
// a press and 30 on a long press, and has no drag.
inline draw::WidgetRecord button(draw::NodeIndex node, Rect rect, std::optional<int> press,
                                 std::optional<int> long_press = {}, std::optional<int> drag = {},
                                 bool repeat = false) {
  interaction::Button b;
  b.repeat = repeat;
  if (press) b.press = msg(*press);
  if (long_press) b.long_press = msg(*long_press);
  if (drag) b.drag_start = msg(*drag);
  return record(node, rect, b);
}

// A slider whose callables report the value they were given as a float message.
inline draw::WidgetRecord slider(draw::NodeIndex node, Rect rect, float thumb, bool vertical = false,
                                 bool with_change = true, bool with_release = true) {
  interaction::Slider s;
  s.vertical = vertical;
  s.thumb = thumb;
  if (with_change) s.on_change = [](float v) -> std::optional<Message> { return Message::of(v); };
  // For values from 0 to 1 the release lands between -1 and -2, so it cannot be mistaken for a
  // change: 0.5 is reported as 0.5 on change and -1.5 on release.
  if (with_release) s.on_release = [](float v) -> std::optional<Message> { return Message::of(-1.0f - v); };
  return record(node, rect, s);
}

inline draw::WidgetRecord text_edit(draw::NodeIndex node, Rect rect, std::optional<int> toggle = {}) {
  interaction::TextEdit t;
  if (toggle) {
    t.password = true;
    t.toggle = msg(*toggle);
  }
  return record(node, rect, t);
}

// A payload that is neither int nor float gives an empty string.
inline std::string describe(const Message& m) {
  std::ostringstream o;
  if (const int* i = m.get<int>()) o << *i;
  if (const float* f = m.get<float>()) o << "f" << *f;
  return o.str();
}

// The dash keeps an absent value apart from a present 0.
inline std::string opt(const std::optional<float>& v) {
  if (!v) return "-";
  std::ostringstream o;
  o << *v;
  return o.str();
}

// An alternative that no line here tests for comes out as an empty string.
inline std::string describe(const input::gesture::MotionOutcome& outcome) {
  namespace m = input::gesture::motion;
  std::ostringstream o;
  if (std::holds_alternative<m::Nothing>(outcome)) o << "Nothing";
  if (const auto* d = std::get_if<m::DragMove>(&outcome)) o << "DragMove(" << d->x << "," << d->y << ")";
  if (const auto* e = std::get_if<m::Emit>(&outcome))
    o << "Emit(" << (e->message ? describe(*e->message) : "-") << ")";
  if (std::holds_alternative<m::Redraw>(outcome)) o << "Redraw";
  if (const auto* p = std::get_if<m::Pull>(&outcome)) o << "Pull(" << p->progress << ")";
  if (const auto* p = std::get_if<m::Pan>(&outcome)) {
    o << "Pan(" << opt(p->up) << "," << opt(p->down) << "," << opt(p->horizontal) << ")";
  }
  return o.str();
}

inline std::string describe(const input::gesture::ReleaseOutcome& outcome) {
  namespace r = input::gesture::release;
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, r::DragDrop>) {
          std::ostringstream o;
          o << "DragDrop(" << v.x << "," << v.y << ")";
          return o.str();
        } else if constexpr (std::is_same_v<T, r::SwipeLeft>) {
          return "SwipeLeft";
        } else if constexpr (std::is_same_v<T, r::SwipeRight>) {
          return "SwipeRight";
        } else if constexpr (std::is_same_v<T, r::SwipeUp>) {
          return "SwipeUp";
        } else if constexpr (std::is_same_v<T, r::EdgeSwipeDown>) {
          return "EdgeSwipeDown";
        } else if constexpr (std::is_same_v<T, r::PullRelease>) {
          return v.committed ? "PullRelease(committed)" : "PullRelease(uncommitted)";
        } else if constexpr (std::is_same_v<T, r::PanEnd>) {
          return "PanEnd";
        } else if constexpr (std::is_same_v<T, r::SwipeCancel>) {
          return "SwipeCancel";
        } else if constexpr (std::is_same_v<T, r::Message>) {
          return "Message(" + describe(v.message) + ")";
        } else {
          // This branch takes whatever the tests above did not match, so a new alternative needs
          // its own branch or it will read as OutsideRelease.
          return "OutsideRelease";
        }
      },
      outcome);
}

inline std::string describe(const std::vector<input::gesture::ReleaseOutcome>& list) {
  std::string s;
  for (const auto& o : list) s += (s.empty() ? "" : ",") + describe(o);
  return s;
}

}  // namespace ovk::test
