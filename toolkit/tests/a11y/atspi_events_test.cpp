// The events that tell one published tree from the next.
#include <gtest/gtest.h>

#include "a11y/atspi_events.hpp"

namespace ovk::a11y {
namespace {

// Compares two hand-built trees through tree_events and checks the whole event list, so a missing,
// extra or misplaced event fails. The text tests build a window with one field and its run through
// with_field and vary only the text, the caret or the role. The tree tests copy a tree, change
// single nodes by their index and state which events must follow, in which order. No bus or
// adapter is involved.
const NodeId kField = node_id(0, NodeKind::Widget, 0);
const NodeId kRun = node_id(0, NodeKind::TextRun, 0);

// The run repeats the field's text, so every text change happens in two nodes at once and a test
// can tell which of them speaks. The caret is a selection whose two ends are equal.
TreeUpdate with_field(std::string text, std::size_t caret, Role role = Role::TextInput) {
  TreeUpdate t;
  Node root;
  root.role = Role::Window;
  root.children = {kField};
  Node f;
  f.role = role;
  f.value = std::move(text);
  f.text_selection = TextSelection{{kRun, caret}, {kRun, caret}};
  f.children = {kRun};
  Node r;
  r.role = Role::TextRun;
  r.value = f.value;
  t.nodes = {{kRootId, root}, {kField, f}, {kRun, r}};
  return t;
}

struct TextCase {
  // Printed when the case fails.
  const char* name;
  std::string before, after;
  std::vector<Event> want;
};

Event text(const char* detail, int start, int length, std::string data) {
  // start and length count characters and describe data, the text that was removed or added.
  return Event{kField, kEventObject, "TextChanged", detail, start, length, std::move(data)};
}

TEST(TextEvents, OneDeletionAndOneInsertionInCharacters) {
  // The common start and end are set aside and the rest is deleted, then inserted: "cat" to "cut"
  // keeps "c" and "t", so "a" goes at 1 and "u" comes at 1. The start is matched first, so "aa" to
  // "aaa" inserts at 2 and not at 0. "héllo" has length 5 although it takes 6 bytes in UTF-8.
  const TextCase cases[] = {
      {"unchanged", "hello", "hello", {}},
      {"typed at the end", "hell", "hello", {text("insert", 4, 1, "o")}},
      {"typed in the middle", "helo", "hello", {text("insert", 3, 1, "l")}},
      {"erased at the start", "hello", "ello", {text("delete", 0, 1, "h")}},
      {"replaced", "cat", "cut", {text("delete", 1, 1, "a"), text("insert", 1, 1, "u")}},
      {"cleared", "héllo", "", {text("delete", 0, 5, "héllo")}},
      // Offsets count characters, not bytes, and a changed accent is a changed character.
      {"after a two-byte character", "hé", "héy", {text("insert", 2, 1, "y")}},
      {"one accent for another", "hé", "hè", {text("delete", 1, 1, "é"), text("insert", 1, 1, "è")}},
      {"a repeated letter", "aa", "aaa", {text("insert", 2, 1, "a")}},
  };
  for (const TextCase& c : cases) {
    // The caret stays put so only the text speaks.
    const std::vector<Event> got = tree_events(with_field(c.before, 0), with_field(c.after, 0), true);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(TextEvents, CaretMovesAreToldAndTextRunsStayQuiet) {
  const std::vector<Event> got = tree_events(with_field("ab", 1), with_field("ab", 2), true);
  // The text is the same, so the move from 1 to 2 is the only event.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Event{kField, kEventObject, "TextCaretMoved", "", 2, 0, std::int32_t{0}}));
  // Only fields speak for their text, not the run under them, and not a label whose name changed.
  const std::vector<Event> multi = tree_events(with_field("a", 1, Role::MultilineTextInput),
                                               with_field("ab", 1, Role::MultilineTextInput), true);
  // The run's value also went from "a" to "ab"; a second event here would mean that it spoke too.
  // The caret stays at 1 and adds nothing.
  ASSERT_EQ(multi.size(), 1u);
  EXPECT_EQ(multi[0].source, kField);
}

// A toggle button switched on, and a button an overlay came over: each hears its state change.
TEST(TreeEvents, ATogglesCheckAndACoveredButtonsShowing) {
  const NodeId tile = node_id(1, NodeKind::Widget, 4);
  const NodeId icon = node_id(0, NodeKind::Widget, 2);
  Node toggle;
  toggle.role = Role::Button;
  toggle.actions = {Action::Click, Action::Focus};
  // This makes a changed toggled flag come out as "checked".
  toggle.checkable = true;
  toggle.toggled = false;
  Node button;
  button.role = Role::Button;
  button.actions = {Action::Click, Action::Focus};
  button.toggled = false;
  TreeUpdate before;
  // The root lists no children, yet changes in the other two nodes are expected, so nodes are
  // compared by their place in this list and not by walking down from the root.
  before.nodes = {{kRootId, Node{}}, {tile, toggle}, {icon, button}};
  TreeUpdate after = before;
  after.nodes[1].second.toggled = true;
  // Hidden is told as its opposite: true gives "showing" with 0.
  after.nodes[2].second.hidden = true;
  const std::vector<Event> want = {
      {tile, kEventObject, "StateChanged", "checked", 1, 0, std::int32_t{0}},
      {icon, kEventObject, "StateChanged", "showing", 0, 0, std::int32_t{0}},
  };
  EXPECT_EQ(tree_events(before, after, true), want);
  // Going back gives the same two events in the same order, with the opposite values.
  EXPECT_EQ(tree_events(after, before, true),
            (std::vector<Event>{{tile, kEventObject, "StateChanged", "checked", 0, 0, std::int32_t{0}},
                                {icon, kEventObject, "StateChanged", "showing", 1, 0, std::int32_t{0}}}));
}

TEST(TreeEvents, StructureNamesStatesValuesAndFocus) {
  const NodeId a = node_id(0, NodeKind::Widget, 1);
  const NodeId b = node_id(0, NodeKind::Widget, 2);
  const NodeId c = node_id(0, NodeKind::Widget, 3);
  TreeUpdate before;
  Node root;
  root.role = Role::Window;
  root.name = "ovk";
  root.children = {a, b};
  Node switch_node;
  switch_node.role = Role::Switch;
  switch_node.actions = {Action::Click, Action::Focus};
  switch_node.toggled = false;
  Node slider;
  slider.role = Role::Slider;
  slider.numeric_value = 0.5;
  before.nodes = {{kRootId, root}, {a, switch_node}, {b, slider}};
  before.focus = a;

  TreeUpdate after = before;
  after.nodes[0].second.name = "app";
  after.nodes[0].second.children = {a, c};
  after.nodes[1].second.toggled = true;
  // One flag, two events: both "enabled" and "sensitive" go to 0.
  after.nodes[1].second.disabled = true;
  Node added;
  added.role = Role::Button;
  added.name = "new";
  // Takes the place of b, which so disappears from the tree. Both are child 1 of the root, so the
  // removal and the addition carry the same index.
  after.nodes[2] = {c, added};
  after.focus = c;

  // The order is part of the check: removal before addition, then the name, then the states of a,
  // and the focus last, leaving a before it reaches c. The new node is announced by its parent
  // alone, with no event for its own name.
  const std::vector<Event> want = {
      {kRootId, kEventObject, "ChildrenChanged", "remove", 1, 0, ObjectRef{b}},
      {kRootId, kEventObject, "ChildrenChanged", "add", 1, 0, ObjectRef{c}},
      {kRootId, kEventObject, "PropertyChange", "accessible-name", 0, 0, std::string("app")},
      {a, kEventObject, "StateChanged", "checked", 1, 0, std::int32_t{0}},
      {a, kEventObject, "StateChanged", "enabled", 0, 0, std::int32_t{0}},
      {a, kEventObject, "StateChanged", "sensitive", 0, 0, std::int32_t{0}},
      {a, kEventObject, "StateChanged", "focused", 0, 0, std::int32_t{0}},
      {c, kEventObject, "StateChanged", "focused", 1, 0, std::int32_t{0}},
      {c, kEventFocus, "Focus", "", 0, 0, std::int32_t{0}},
  };
  EXPECT_EQ(tree_events(before, after, true), want);

  // A value that moves is told with its new number; a focus that vanished with its node is not undone.
  TreeUpdate moved = before;
  moved.nodes[2].second.numeric_value = 0.75;
  // Erases a, and has to follow the line above, because afterwards the slider sits at index 1.
  moved.nodes.erase(moved.nodes.begin() + 1);
  moved.nodes[0].second.children = {b};
  moved.focus = b;
  const std::vector<Event> got = tree_events(before, moved, true);
  // a had the focus but is gone, so no "focused" 0 is expected for it. b moves from child 1 to
  // child 0, and only the removal at 0 is told.
  const std::vector<Event> want_moved = {
      {kRootId, kEventObject, "ChildrenChanged", "remove", 0, 0, ObjectRef{a}},
      {b, kEventObject, "PropertyChange", "accessible-value", 0, 0, 0.75},
      {b, kEventObject, "StateChanged", "focused", 1, 0, std::int32_t{0}},
      {b, kEventFocus, "Focus", "", 0, 0, std::int32_t{0}},
  };
  EXPECT_EQ(got, want_moved);
  // Equal trees give no events, even though one of their nodes has the focus.
  EXPECT_TRUE(tree_events(before, before, true).empty());
}

}  // namespace
}  // namespace ovk::a11y
