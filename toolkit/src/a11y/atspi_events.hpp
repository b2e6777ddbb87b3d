#pragma once
// The AT-SPI events that tell assistive technology what changed between two published trees: focus,
// states, children, names, values, text and caret. They are signals on the accessibility bus, sent from
// the object of the node they are about.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "a11y/tree.hpp"

namespace ovk::a11y {

inline constexpr const char* kEventObject = "org.a11y.atspi.Event.Object";
inline constexpr const char* kEventFocus = "org.a11y.atspi.Event.Focus";

// A reference to another object of the tree, for the data of a children-changed event.
struct ObjectRef {
  NodeId id = 0;
  bool operator==(const ObjectRef&) const = default;
};

// One signal: interface and member, then AT-SPI's arguments (detail, detail1, detail2, any data).
struct Event {
  NodeId source = 0;
  const char* interface = kEventObject;
  const char* member = "";
  std::string detail;
  std::int32_t detail1 = 0;
  std::int32_t detail2 = 0;
  std::variant<std::int32_t, double, std::string, ObjectRef> data = std::int32_t{0};
  // Names compare by their text: equal literals of two files need not share an address.
  bool operator==(const Event& o) const {
    return source == o.source && std::string_view(interface) == o.interface &&
           std::string_view(member) == o.member && detail == o.detail && detail1 == o.detail1 &&
           detail2 == o.detail2 && data == o.data;
  }
};

// The AT-SPI name of a state number, or null for one the tree never sets.
[[nodiscard]] const char* state_name(std::uint32_t state);

// What changed from `before` to `after`, for the nodes that are in both, and the move of the focus.
// Nodes that appear or vanish are told by their parent's children-changed events.
[[nodiscard]] std::vector<Event> tree_events(const TreeUpdate& before, const TreeUpdate& after,
                                             bool window_active);

// The window's active state when the window gains or loses the keyboard.
[[nodiscard]] Event window_active_event(NodeId window, bool active);

}  // namespace ovk::a11y
