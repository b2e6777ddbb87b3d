/*
 * Works out which AT-SPI events lead from one published tree to the next. tree_events() pairs
 * nodes by id and compares children, name, states, value and text of those found in both trees,
 * then handles the focus once for the whole tree. A node that appears or vanishes is told of
 * through its parent's child list. The functions only build Event values, in the order they should
 * be sent; sending them is the caller's work.
 */
#include "a11y/atspi_events.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "a11y/atspi_objects.hpp"

namespace ovk::a11y {
namespace {

struct StateName {
  std::uint32_t state;
  const char* name;
};
// Also a filter: a state missing from this table changes without an event, because state_name()
// finds no name for it.
constexpr StateName kStateNames[] = {
    {kStateActive, "active"},        {kStateChecked, "checked"},        {kStateEditable, "editable"},
    {kStateEnabled, "enabled"},      {kStateFocusable, "focusable"},    {kStateFocused, "focused"},
    {kStateMultiLine, "multi-line"}, {kStatePressed, "pressed"},        {kStateSensitive, "sensitive"},
    {kStateShowing, "showing"},      {kStateSingleLine, "single-line"}, {kStateVisible, "visible"},
    {kStateCheckable, "checkable"},
};

bool is_text_input(Role r) {
  return r == Role::TextInput || r == Role::MultilineTextInput;
}

// Joins the two 32-bit words so that a state number is a bit position: state 40 is bit 8 of `hi`
// and bit 40 here.
std::uint64_t state_bits(const Node& n, bool focused, bool window_active) {
  const auto [lo, hi] = atspi_states(n, focused, window_active);
  return std::uint64_t{lo} | (std::uint64_t{hi} << 32);
}

// The first number carries the new value of the state, 1 for on and 0 for off.
Event state_event(NodeId source, const char* name, bool on) {
  return Event{source, kEventObject, "StateChanged", name, on ? 1 : 0, 0, std::int32_t{0}};
}

// Substring of whole characters [from, from + count) of a text.
std::string chars(std::string_view text, const std::vector<std::uint8_t>& lengths, std::size_t from,
                  std::size_t count) {
  // `lengths` holds the bytes of each character, so character positions become byte positions by
  // summing. With lengths 1, 2, 1, character 1 starts at byte 1 and takes 2 bytes. `from + count`
  // must not exceed the number of characters.
  std::size_t start = 0;
  for (std::size_t i = 0; i < from; ++i) start += lengths[i];
  std::size_t size = 0;
  for (std::size_t i = from; i < from + count; ++i) size += lengths[i];
  return std::string(text.substr(start, size));
}

// A changed text as one deletion and one insertion around the common start and end.
void text_events(NodeId source, std::string_view before, std::string_view after, std::vector<Event>& out) {
  if (before == after) return;
  const std::vector<std::uint8_t> a = character_lengths(before);
  const std::vector<std::uint8_t> b = character_lengths(after);
  // Keeps a running byte position in `at`, so the scan from the front need not sum the lengths
  // again for each character.
  auto char_at = [](std::string_view t, const std::vector<std::uint8_t>& l, std::size_t i, std::size_t& at) {
    std::string_view c = t.substr(at, l[i]);
    at += l[i];
    return c;
  };
  std::size_t prefix = 0;
  for (std::size_t ia = 0, ib = 0; prefix < a.size() && prefix < b.size(); ++prefix) {
    if (char_at(before, a, prefix, ia) != char_at(after, b, prefix, ib)) break;
  }
  std::size_t suffix = 0;
  // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix is 2 and nothing of
  // the old text is left to compare; without this bound the same characters would count twice and
  // `removed` would wrap below zero.
  while (suffix < a.size() - prefix && suffix < b.size() - prefix) {
    const std::size_t ia = a.size() - 1 - suffix;
    const std::size_t ib = b.size() - 1 - suffix;
    if (chars(before, a, ia, 1) != chars(after, b, ib, 1)) break;
    ++suffix;
  }
  // From "hello" to "help" the prefix is 3 and the suffix 0, so two characters, "lo", are deleted
  // at 3 and then one, "p", is inserted at 3. The deletion goes first because the insertion's
  // position assumes it has been done.
  const std::size_t removed = a.size() - prefix - suffix;
  const std::size_t added = b.size() - prefix - suffix;
  if (removed > 0) {
    out.push_back(Event{source, kEventObject, "TextChanged", "delete", static_cast<std::int32_t>(prefix),
                        static_cast<std::int32_t>(removed), chars(before, a, prefix, removed)});
  }
  if (added > 0) {
    out.push_back(Event{source, kEventObject, "TextChanged", "insert", static_cast<std::int32_t>(prefix),
                        static_cast<std::int32_t>(added), chars(after, b, prefix, added)});
  }
}

// Removals carry the index in the old list and additions the index in the new one: from 1, 2, 3 to
// 1, 4, 3 node 2 is removed at 1 and node 4 added at 1. A mere change of order gives no event.
void children_events(NodeId source, const std::vector<NodeId>& before, const std::vector<NodeId>& after,
                     std::vector<Event>& out) {
  if (before == after) return;
  const std::unordered_set<NodeId> was(before.begin(), before.end());
  const std::unordered_set<NodeId> now(after.begin(), after.end());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!now.count(before[i]))
      out.push_back(Event{source, kEventObject, "ChildrenChanged", "remove", static_cast<std::int32_t>(i), 0,
                          ObjectRef{before[i]}});
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (!was.count(after[i]))
      out.push_back(Event{source, kEventObject, "ChildrenChanged", "add", static_cast<std::int32_t>(i), 0,
                          ObjectRef{after[i]}});
  }
}

}  // namespace

const char* state_name(std::uint32_t state) {
  for (const StateName& s : kStateNames)
    if (s.state == state) return s.name;
  return nullptr;
}

std::vector<Event> tree_events(const TreeUpdate& before, const TreeUpdate& after, bool window_active) {
  // Points into `before`, which outlives the map, so no node is copied.
  std::unordered_map<NodeId, const Node*> old_nodes;
  for (const auto& [id, n] : before.nodes) old_nodes.emplace(id, &n);
  std::vector<Event> out;
  for (const auto& [id, n] : after.nodes) {
    const auto it = old_nodes.find(id);
    // A new node has nothing to be compared with; its parent's ChildrenChanged announces it.
    if (it == old_nodes.end()) continue;
    const Node& o = *it->second;
    children_events(id, o.children, n.children, out);
    if (o.name != n.name) {
      out.push_back(Event{id, kEventObject, "PropertyChange", "accessible-name", 0, 0, n.name.value_or("")});
    }
    // The focused state moves with the focus, below.
    const std::uint64_t focused_bit = std::uint64_t{1} << kStateFocused;
    // Both sides use the same `window_active`, so a window gaining or losing activity makes no
    // difference here; window_active_event() reports that.
    const std::uint64_t was = state_bits(o, false, window_active) & ~focused_bit;
    const std::uint64_t now = state_bits(n, false, window_active) & ~focused_bit;
    for (std::uint32_t s = 0; s < 64; ++s) {
      const std::uint64_t bit = std::uint64_t{1} << s;
      if ((was & bit) == (now & bit)) continue;
      if (const char* name = state_name(s)) out.push_back(state_event(id, name, (now & bit) != 0));
    }
    // A value that disappears is not reported, only one that is new or different.
    if (n.numeric_value && o.numeric_value != n.numeric_value) {
      out.push_back(Event{id, kEventObject, "PropertyChange", "accessible-value", 0, 0, *n.numeric_value});
    }
    if (is_text_input(n.role)) {
      // The role of the new node decides, and a missing value counts as empty text, so a first
      // value arrives as one insertion.
      text_events(id, o.value.value_or(""), n.value.value_or(""), out);
      const auto caret = [](const Node& x) -> std::optional<std::size_t> {
        if (!x.text_selection) return std::nullopt;
        return x.text_selection->focus.character_index;
      };
      // The caret is the focus end of the selection. It is reported only when both trees have one,
      // so a field that just gained its selection sends no move.
      if (caret(n) && caret(o) != caret(n)) {
        out.push_back(Event{id, kEventObject, "TextCaretMoved", "", static_cast<std::int32_t>(*caret(n)), 0,
                            std::int32_t{0}});
      }
    }
  }
  if (before.focus != after.focus) {
    if (old_nodes.count(before.focus)) {
      const bool still_there = std::any_of(after.nodes.begin(), after.nodes.end(),
                                           [&](const auto& p) { return p.first == before.focus; });
      // A node that left the tree gets no "focused off", since a client could no longer ask about
      // it.
      if (still_there) out.push_back(state_event(before.focus, "focused", false));
    }
    // Sent even when the focused node is new in this tree. The same change goes out in two forms,
    // as a state change and as a Focus event.
    out.push_back(state_event(after.focus, "focused", true));
    out.push_back(Event{after.focus, kEventFocus, "Focus", "", 0, 0, std::int32_t{0}});
  }
  return out;
}

Event window_active_event(NodeId window, bool active) {
  return state_event(window, "active", active);
}

}  // namespace ovk::a11y
