#pragma once
// The accessible tree the toolkit publishes: node ids, the adapter's vocabulary of roles and actions, and
// the tree rebuilt from the laid-out widgets of every visible surface.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "draw/records.hpp"

namespace ovk::a11y {

using NodeId = std::uint64_t;
inline constexpr NodeId kRootId = 1;

enum class NodeKind : std::uint8_t { Widget = 0, Leaf = 1, TextRun = 2, SurfaceContainer = 3 };

// 2^48 + surface × 2^40 + kind × 2^32 + index.
[[nodiscard]] NodeId node_id(std::uint8_t surface, NodeKind kind, std::uint64_t index);
// The ids of a surface's leaves, in their order. A leaf is known by what it shows (its kind and text) and
// by how many leaves showing the same come before it, not by its place among all leaves: it keeps its id
// while it stays in the tree, whatever comes or goes around it (a scroll dropping what left the view, a
// search dropping the results that no longer match), and an id does not come to say another text.
[[nodiscard]] std::vector<NodeId> leaf_ids(std::uint8_t surface, std::span<const draw::PassiveNode> leaves);
struct DecodedId {
  std::uint8_t surface = 0;
  std::uint8_t kind = 0;
  std::uint32_t index = 0;
};
// None for the root and anything else below 2^48.
[[nodiscard]] std::optional<DecodedId> decode_node_id(NodeId id);

enum class Role : std::uint8_t {
  Window,
  GenericContainer,
  Button,
  Switch,
  CheckBox,
  RadioButton,
  ListItem,
  TextInput,
  MultilineTextInput,
  Slider,
  TextRun,
  Dialog,
  Label,
  Image,
  Splitter,
  ProgressIndicator,
};

enum class Action : std::uint8_t {
  Click,
  Focus,
  Decrement,
  Increment,
  SetValue,
  ScrollDown,
  ScrollUp,
  ScrollLeft,
  ScrollRight,
  ScrollIntoView,
  ShowContextMenu,  // one of the kinds the toolkit ignores
};

class ActionSet {
 public:
  ActionSet() = default;
  ActionSet(std::initializer_list<Action> actions) {
    for (Action a : actions) add(a);
  }
  void add(Action a) { bits_ |= 1u << static_cast<unsigned>(a); }
  [[nodiscard]] bool has(Action a) const { return bits_ & (1u << static_cast<unsigned>(a)); }
  [[nodiscard]] bool empty() const { return bits_ == 0; }
  bool operator==(const ActionSet&) const = default;

 private:
  std::uint32_t bits_ = 0;
};

struct Bounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Bounds&) const = default;
};

struct TextPosition {
  NodeId node = 0;
  std::size_t character_index = 0;
  bool operator==(const TextPosition&) const = default;
};
struct TextSelection {
  TextPosition anchor;
  TextPosition focus;
  bool operator==(const TextSelection&) const = default;
};

struct Node {
  Role role = Role::GenericContainer;
  ActionSet actions;
  bool disabled = false;
  std::optional<std::string> name;
  std::optional<std::string> value;
  std::optional<double> numeric_value;
  std::optional<double> min_numeric_value;
  std::optional<double> max_numeric_value;
  std::optional<double> numeric_value_step;
  std::vector<std::uint8_t> character_lengths;
  std::optional<bool> toggled;
  // The toggled state is on or off (checked), not the press of a button.
  bool checkable = false;
  // Not seen: wholly outside its surface, or under an overlay that takes the input there. It is not
  // showing, and never the focus.
  bool hidden = false;
  bool live_polite = false;
  std::optional<Bounds> bounds;
  std::optional<TextSelection> text_selection;
  std::vector<NodeId> children;
  // What the widget was when the tree was built (empty for other nodes). A request made against the
  // node carries it back, so the loop can tell whether that index still holds the same widget.
  std::string identity;
};

struct TreeUpdate {
  std::vector<std::pair<NodeId, Node>> nodes;  // the root first
  NodeId root = kRootId;
  NodeId focus = kRootId;
};

// One surface as the tree sees it. It refers to the surface's records without copying them.
struct A11ySurface {
  std::optional<draw::NodeIndex> focused;
  std::optional<draw::NodeIndex> pressed;
  std::span<const draw::WidgetRecord> records;
  std::span<const draw::PassiveNode> leaves;
  const std::map<draw::NodeIndex, std::string>* edit_buffers = nullptr;
  const std::map<draw::NodeIndex, std::uint64_t>* carets = nullptr;
  // Where overlays above this surface take the input, in the records' pixels: what lies wholly inside
  // one of these rectangles, its part outside the surface left out, is hidden.
  std::vector<Rect> covered;
  std::optional<std::string> name;
  float width = 0;
  float height = 0;
  float origin_x = 0;
  float origin_y = 0;
  bool main = false;
  std::uint8_t number = 0;
  // The surface's buffer scale (at least 1). Sizes and origins above are logical; the tree's bounds are
  // all in physical pixels, the unit the records already have.
  std::int32_t scale = 1;
  // The overlay this surface is; none for the main surface. Part of each widget's identity.
  std::optional<std::uint32_t> overlay;
};

// What an assistive technology sees before the first painted turn: one window named "ovk".
[[nodiscard]] TreeUpdate initial_a11y_tree();
// The whole tree of the given surfaces (main first), focus taken from the keyboard-focus surface.
[[nodiscard]] TreeUpdate build_a11y_tree(std::span<const A11ySurface> surfaces, std::uint8_t focus_surface,
                                         std::string_view app_name);

// Who a widget is, as far as a request made against it cares: its surface, its kind and its key (or, for
// a widget without a key, its label and tooltip). Its position, value and text are not part of it.
[[nodiscard]] std::string widget_identity(std::optional<std::uint32_t> overlay, const draw::WidgetRecord& r);
// The start of every identity of that surface's widgets.
[[nodiscard]] std::string surface_identity(std::optional<std::uint32_t> overlay);

// Lengths in bytes of each UTF-8 character of a text, and the characters before a byte offset.
[[nodiscard]] std::vector<std::uint8_t> character_lengths(std::string_view text);
[[nodiscard]] std::size_t characters_before(std::string_view text, std::size_t byte_offset);

}  // namespace ovk::a11y
