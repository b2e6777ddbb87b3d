// How nodes read in AT-SPI's vocabulary: roles, state sets and action order.
#include <gtest/gtest.h>

#include <algorithm>

#include "a11y/atspi_objects.hpp"

namespace ovk::a11y {
namespace {

// AT-SPI state numbers.
enum : unsigned {
  kActive = 1,
  kChecked = 4,
  kEditable = 7,
  kEnabled = 8,
  kFocusable = 11,
  kFocused = 12,
  kMultiLine = 17,
  kPressed = 20,
  kSensitive = 24,
  kShowing = 25,
  kSingleLine = 26,
  kVisible = 30,
  // The one number here above 31, so it comes back in the second word, at bit 41 - 32 = 9.
  kCheckable = 41,
};

// Turns the two state words into a list of state numbers, so that a failing case prints numbers
// that can be looked up above rather than a bit mask.
std::vector<unsigned> states_of(const Node& n, bool focused = false, bool window_active = false) {
  const auto [lo, hi] = atspi_states(n, focused, window_active);
  // The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // Bit 9 of the high word lands on bit 41.
  const std::uint64_t bits = (std::uint64_t{hi} << 32) | lo;
  std::vector<unsigned> out;
  // Walking the bits upwards leaves the list in ascending order, which the comparison in the test
  // relies on.
  for (unsigned i = 0; i < 64; ++i)
    if (bits & (std::uint64_t{1} << i)) out.push_back(i);
  return out;
}

// An absent toggled value differs from false: the text fields and windows below leave it out,
// while an unpressed button or a switch that is off passes false.
Node node(Role role, ActionSet actions = {}, bool disabled = false, std::optional<bool> toggled = {}) {
  Node n;
  n.role = role;
  n.actions = actions;
  n.disabled = disabled;
  n.toggled = toggled;
  return n;
}

// A toggle: its toggled state is its checked state.
Node checkable(Node n) {
  n.checkable = true;
  return n;
}

// Under an overlay that takes the input there.
Node covered(Node n) {
  // Being hidden costs a node only the showing state. The covered button below still expects to be
  // visible, enabled, sensitive and focusable.
  n.hidden = true;
  return n;
}

struct StateCase {
  const char* name;
  Node node;
  bool focused;
  bool window_active;
  // May be written in any order, since the test sorts a copy before comparing.
  std::vector<unsigned> want;
};

// Compares whole state sets, so a state too many fails just like a missing one. Some rows pin a
// rule between inputs: a disabled button loses enabled and sensitive but stays focusable and
// focused, and an active window lends its active state to the window node, not to a container.
TEST(AtspiStates, FromFlagsToggleAndRole) {
  const ActionSet click_focus{Action::Click, Action::Focus};
  const StateCase cases[] = {
      {"button",
       node(Role::Button, click_focus, false, false),
       false,
       false,
       {kEnabled, kFocusable, kSensitive, kShowing, kVisible}},
      {"pressed button",
       node(Role::Button, click_focus, false, true),
       false,
       false,
       {kEnabled, kFocusable, kPressed, kSensitive, kShowing, kVisible}},
      {"focused disabled button",
       node(Role::Button, click_focus, true, false),
       true,
       false,
       {kFocusable, kFocused, kShowing, kVisible}},
      {"checked checkbox",
       node(Role::CheckBox, click_focus, false, true),
       false,
       false,
       {kChecked, kEnabled, kFocusable, kSensitive, kShowing, kVisible, kCheckable}},
      {"switch off",
       node(Role::Switch, click_focus, false, false),
       false,
       false,
       {kEnabled, kFocusable, kSensitive, kShowing, kVisible, kCheckable}},
      {"single-line field",
       node(Role::TextInput, {Action::Focus, Action::SetValue}),
       false,
       false,
       {kEditable, kEnabled, kFocusable, kSensitive, kShowing, kVisible, kSingleLine}},
      {"multi-line field",
       node(Role::MultilineTextInput, {Action::Focus, Action::SetValue}),
       false,
       false,
       {kEditable, kEnabled, kFocusable, kMultiLine, kSensitive, kShowing, kVisible}},
      {"active window", node(Role::Window), false, true, {kActive, kEnabled, kSensitive, kShowing, kVisible}},
      {"inactive window", node(Role::Window), false, false, {kEnabled, kSensitive, kShowing, kVisible}},
      {"container", node(Role::GenericContainer, {}, true), false, true, {kShowing, kVisible}},
      {"toggle button on",
       checkable(node(Role::Button, click_focus, false, true)),
       false,
       false,
       {kChecked, kEnabled, kFocusable, kSensitive, kShowing, kVisible, kCheckable}},
      {"toggle button off",
       checkable(node(Role::Button, click_focus, false, false)),
       false,
       false,
       {kEnabled, kFocusable, kSensitive, kShowing, kVisible, kCheckable}},
      {"covered button",
       covered(node(Role::Button, click_focus, false, false)),
       false,
       false,
       {kEnabled, kFocusable, kSensitive, kVisible}},
  };
  for (const StateCase& c : cases) {
    std::vector<unsigned> want = c.want;
    // Needed because some rows are not in numeric order: the single-line field lists 30 before 26,
    // while the actual list is ascending.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(states_of(c.node, c.focused, c.window_active), want) << c.name;
  }
}

// Both kinds of text input share number 79. What tells them apart for a client is the single-line
// or multi-line state tested above.
TEST(AtspiRoles, EveryRoleHasItsNumber) {
  const std::pair<Role, std::uint32_t> cases[] = {
      {Role::Window, 69},
      {Role::GenericContainer, 39},
      {Role::Button, 43},
      {Role::Switch, 62},
      {Role::CheckBox, 7},
      {Role::RadioButton, 44},
      {Role::ListItem, 32},
      {Role::TextInput, 79},
      {Role::MultilineTextInput, 79},
      {Role::Slider, 51},
      {Role::TextRun, 116},
      {Role::Dialog, 16},
      {Role::Label, 29},
      {Role::Image, 27},
      {Role::Splitter, 50},
      {Role::ProgressIndicator, 42},
  };
  // The role is printed beside the mismatch because the expected number alone may not name the
  // row, as 79 stands for two roles.
  for (const auto& [role, number] : cases) EXPECT_EQ(atspi_role(role), number) << static_cast<int>(role);
}

TEST(AtspiActions, NumberedInAFixedOrder) {
  // The set is filled out of order on purpose, so that the expected list can only come from the
  // function's own fixed order and not from the order of insertion.
  const ActionSet slider{Action::SetValue, Action::Increment, Action::Focus, Action::Decrement};
  EXPECT_EQ(ordered_actions(slider),
            (std::vector<Action>{Action::Focus, Action::Decrement, Action::Increment, Action::SetValue}));
  // No actions must give an empty list, not a placeholder entry.
  EXPECT_TRUE(ordered_actions({}).empty());
  // The name is a C string, so its characters are compared and not its address.
  EXPECT_STREQ(action_name(Action::Click), "click");
}

}  // namespace
}  // namespace ovk::a11y
