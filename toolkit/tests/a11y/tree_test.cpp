// The accessible tree built from hand-made widget records and leaf items.
#include <gtest/gtest.h>

#include <set>

#include "a11y/atspi_events.hpp"
#include "a11y/tree.hpp"
#include "ovk/element/interaction.hpp"

namespace ovk::a11y {
namespace {

using draw::PassiveKind;
using draw::PassiveNode;
using draw::WidgetRecord;

Message msg(int v) {
  return Message::of(v);
}
// What these two callbacks return plays no part in the tree. That one is set at all is what makes
// a field or slider enabled.
const TextChangeFn kOnText = [](std::string) -> std::optional<Message> { return Message::of(1); };
const SliderFn kOnSlide = [](float) -> std::optional<Message> { return Message::of(2); };

// The rectangle is x, y, width and height, while the tree's bounds are two corners. The default
// {10, 20, 30, 40} therefore reads as {10, 20, 40, 60} in the tests below.
WidgetRecord record(Interaction i, draw::NodeIndex node, Rect rect = {10, 20, 30, 40}) {
  WidgetRecord r;
  r.interaction = std::move(i);
  r.node = node;
  r.rect = rect;
  return r;
}

// The result points into the given tree, so it lasts only as long as that tree does. It is null
// when the id is absent, and many tests dereference it directly, which turns a missing node into a
// crash instead of a failed check.
const Node* find(const TreeUpdate& t, NodeId id) {
  for (const auto& [nid, n] : t.nodes)
    if (nid == id) return &n;
  return nullptr;
}

// The id of a surface's k-th leaf, in leaf order (0 when there is none).
NodeId leaf_id(const TreeUpdate& t, std::uint8_t surface, std::size_t k) {
  for (const auto& [id, n] : t.nodes) {
    const auto d = decode_node_id(id);
    // The countdown comes last in the condition, so k drops only on leaves of the wanted surface.
    // With k = 1, widgets and text runs are passed over, the first leaf takes k to 0 and the
    // second one matches.
    if (d && d->surface == surface && d->kind == static_cast<std::uint8_t>(NodeKind::Leaf) && k-- == 0) return id;
  }
  return 0;
}
// Null when the surface has fewer than k + 1 leaves, as long as no node has the id 0 that stands
// for none.
const Node* leaf(const TreeUpdate& t, std::uint8_t surface, std::size_t k) {
  return find(t, leaf_id(t, surface, k));
}

// The surface refers to the caller's records and leaves rather than owning them, so both must
// outlive it and any build from it. The size is in logical pixels, and the number stays at its
// default, which the tests expect to be 0.
A11ySurface main_surface(std::span<const WidgetRecord> records, std::span<const PassiveNode> leaves = {}) {
  A11ySurface s;
  s.records = records;
  s.leaves = leaves;
  s.width = 400;
  s.height = 800;
  s.main = true;
  return s;
}

// An id is a marker at bit 48, then the surface from bit 40, the kind from bit 32 and the index in
// the low 32 bits. Surface 3, text run (kind 2) and index 7 add up to 2^48 + 3·2^40 + 2·2^32 + 7.
TEST(NodeIds, PackSurfaceKindAndIndex) {
  EXPECT_EQ(node_id(0, NodeKind::Widget, 0), NodeId{1} << 48);
  EXPECT_EQ(node_id(3, NodeKind::TextRun, 7), (NodeId{1} << 48) + (NodeId{3} << 40) + (NodeId{2} << 32) + 7);
  // 255 fills all eight surface bits, so this also checks that the largest surface number does not
  // run into the marker above it.
  EXPECT_EQ(node_id(255, NodeKind::SurfaceContainer, 0),
            (NodeId{1} << 48) + (NodeId{255} << 40) + (NodeId{3} << 32));
  // An index close to the 32-bit limit must come back whole, without touching the kind bits next
  // to it.
  const auto d = decode_node_id(node_id(9, NodeKind::Leaf, 0xfffffffe));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->surface, 9);
  EXPECT_EQ(d->kind, 1);
  EXPECT_EQ(d->index, 0xfffffffeu);
  EXPECT_FALSE(decode_node_id(kRootId));
  // The largest value below the marker is no packed id. Decoding gives nothing for it, just as for
  // the root, which is why leaf_id checks the result before using it.
  EXPECT_FALSE(decode_node_id((NodeId{1} << 48) - 1));
}

struct KindCase {
  // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores, or GoogleTest rejects it.
  const char* name;
  Interaction interaction;
  Role role;
  ActionSet actions;
  bool disabled;
  // Absent for kinds that have no on or off, which is different from being off.
  std::optional<bool> toggled;
};

class WidgetKinds : public ::testing::TestWithParam<KindCase> {};

// Builds a tree from a single record and checks the one widget node that comes of it.
TEST_P(WidgetKinds, RoleActionsAndState) {
  const KindCase& c = GetParam();
  const WidgetRecord records[] = {record(c.interaction, 4)};
  const A11ySurface s = main_surface(records);
  const TreeUpdate t = build_a11y_tree({&s, 1}, 0, "app");
  // The id is made from the record's node index, 4, and not from its position in the array, which
  // is 0.
  const Node* n = find(t, node_id(0, NodeKind::Widget, 4));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->role, c.role);
  EXPECT_EQ(n->actions, c.actions);
  EXPECT_EQ(n->disabled, c.disabled);
  EXPECT_EQ(n->toggled, c.toggled);
  EXPECT_EQ(n->bounds, (Bounds{10, 20, 40, 60}));
}

using A = Action;
using namespace interaction;
// A widget that can send nothing is disabled but keeps its actions, as the button without messages
// and the slider without a callback show. One message of any sort is enough: a long press or an
// escape alone keeps a button enabled. A button that only stops presses reads as a plain container
// with no actions, even when it takes escape, yet unlike the none kind it is not disabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetKinds,
    ::testing::Values(
        KindCase{"none", None{}, Role::GenericContainer, {}, true, std::nullopt},
        KindCase{"button", Button{false, msg(1)}, Role::Button, {A::Click, A::Focus}, false, false},
        KindCase{"button_long_press_only",
                 Button{false, std::nullopt, msg(1)},
                 Role::Button,
                 {A::Click, A::Focus},
                 false,
                 false},
        KindCase{"button_escape_only",
                 Button{false, std::nullopt, std::nullopt, std::nullopt, msg(1)},
                 Role::Button,
                 {A::Click, A::Focus},
                 false,
                 false},
        KindCase{"button_without_messages", Button{}, Role::Button, {A::Click, A::Focus}, true, false},
        KindCase{"only_stops_presses",
                 Button{.only_stops_presses = true},
                 Role::GenericContainer,
                 {},
                 false,
                 std::nullopt},
        KindCase{"only_stops_presses_and_takes_escape",
                 Button{.escape = msg(1), .only_stops_presses = true},
                 Role::GenericContainer,
                 {},
                 false,
                 std::nullopt},
        KindCase{"icon_button", IconButton{msg(1)}, Role::Button, {A::Click, A::Focus}, false, false},
        KindCase{"icon_button_without_press", IconButton{}, Role::Button, {A::Click, A::Focus}, true, false},
        KindCase{"list_item", ListItem{msg(1)}, Role::ListItem, {A::Click, A::Focus}, false, false},
        KindCase{"switch_on", Switch{true, msg(1)}, Role::Switch, {A::Click, A::Focus}, false, true},
        KindCase{
            "switch_off_without_message", Switch{false}, Role::Switch, {A::Click, A::Focus}, true, false},
        KindCase{"checkbox", Checkbox{true, msg(1)}, Role::CheckBox, {A::Click, A::Focus}, false, true},
        KindCase{"radio", Radio{false, msg(1)}, Role::RadioButton, {A::Click, A::Focus}, false, false},
        KindCase{"text_with_submit_only",
                 [] {
                   TextEdit t;
                   // Submit alone, with no change callback, is enough to keep the field enabled.
                   // The next case leaves out both and expects it disabled.
                   t.submit = msg(1);
                   return t;
                 }(),
                 Role::TextInput,
                 {A::Focus, A::SetValue},
                 false,
                 std::nullopt},
        KindCase{"text_without_change_or_submit",
                 TextEdit{},
                 Role::TextInput,
                 {A::Focus, A::SetValue},
                 true,
                 std::nullopt},
        KindCase{"multiline_text",
                 [] {
                   TextEdit t;
                   // This flag alone picks the multi-line role. The actions are the same as for a
                   // single-line field.
                   t.multiline_view = true;
                   t.on_change = kOnText;
                   return t;
                 }(),
                 Role::MultilineTextInput,
                 {A::Focus, A::SetValue},
                 false,
                 std::nullopt},
        KindCase{"slider",
                 Slider{false, 0.25f, 0, kOnSlide},
                 Role::Slider,
                 {A::Focus, A::Decrement, A::Increment, A::SetValue},
                 false,
                 std::nullopt},
        KindCase{"slider_without_change",
                 Slider{false, 0.25f},
                 Role::Slider,
                 {A::Focus, A::Decrement, A::Increment, A::SetValue},
                 true,
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Also shows that a list item reports a press through toggled, just as a button does.
TEST(WidgetNodes, PressedButtonIsToggledAndSliderCarriesItsRange) {
  const WidgetRecord records[] = {record(Button{false, msg(1)}, 1), record(ListItem{msg(1)}, 2),
                                  record(Slider{false, 0.25f, 0, kOnSlide}, 3)};
  A11ySurface s = main_surface(records);
  // A node index, not a position: it names the list item, which stands second in the array.
  s.pressed = 2;
  const TreeUpdate t = build_a11y_tree({&s, 1}, 0, "app");
  EXPECT_EQ(find(t, node_id(0, NodeKind::Widget, 1))->toggled, false);
  EXPECT_EQ(find(t, node_id(0, NodeKind::Widget, 2))->toggled, true);
  const Node* slider = find(t, node_id(0, NodeKind::Widget, 3));
  EXPECT_EQ(slider->min_numeric_value, 0.0);
  EXPECT_EQ(slider->max_numeric_value, 1.0);
  // Compared as a double without tolerance, so the step has to be the double 0.05. A float 0.05
  // widened to double would not be equal.
  EXPECT_EQ(slider->numeric_value_step, 0.05);
  // An exact comparison works here because 0.25 has an exact binary form, so widening the float
  // changes nothing.
  EXPECT_EQ(slider->numeric_value, 0.25);
}

// Two widgets of the same kind, which by itself offers no actions, differ only in focus. The
// focused one gains the focus action, so the node the tree names as its focus is never one that
// cannot take it.
TEST(WidgetNodes, TheFocusedWidgetCanAlwaysBeFocused) {
  const WidgetRecord records[] = {record(None{}, 0), record(None{}, 1)};
  A11ySurface s = main_surface(records);
  s.focused = 1;
  const TreeUpdate t = build_a11y_tree({&s, 1}, 0, "app");
  EXPECT_TRUE(find(t, node_id(0, NodeKind::Widget, 0))->actions.empty());
  EXPECT_EQ(find(t, node_id(0, NodeKind::Widget, 1))->actions, ActionSet{Action::Focus});
  EXPECT_EQ(t.focus, node_id(0, NodeKind::Widget, 1));
}

struct NameCase {
  const char* name;
  std::optional<std::string> label;
  std::optional<std::string> tooltip;
  bool password;
  std::optional<std::string> want;
};

// The order is password, then label, then tooltip, then no name at all. A password field is called
// "password" even when it has a label and a tooltip.
TEST(WidgetNodes, NameFromPasswordLabelOrTooltip) {
  const NameCase cases[] = {
      {"label wins", "Label", "Tip", false, "Label"},
      {"tooltip", std::nullopt, "Tip", false, "Tip"},
      {"neither", std::nullopt, std::nullopt, false, std::nullopt},
      {"password", "Label", "Tip", true, "password"},
  };
  for (const NameCase& c : cases) {
    TextEdit field;
    field.password = c.password;
    // Both arms are converted to Interaction because a text field and an icon button have no
    // common type for the conditional to yield.
    WidgetRecord r = record(c.password ? Interaction(field) : Interaction(IconButton{msg(1)}), 0);
    r.label = c.label;
    r.tooltip = c.tooltip;
    const A11ySurface s = main_surface({&r, 1});
    // The tree is a temporary that lives until the end of this statement, so the pointer into it
    // may be read here but must not be kept.
    EXPECT_EQ(find(build_a11y_tree({&s, 1}, 0, "app"), node_id(0, NodeKind::Widget, 0))->name, c.want)
        << c.name;
  }
}

struct FieldCase {
  const char* name;
  std::string text;
  bool password;
  std::optional<std::string> edit_buffer;
  // Counted in bytes of the UTF-8 text, while caret_char below counts characters.
  std::optional<std::uint64_t> caret;
  std::string value;
  // The number of bytes of each character, in order. Together they add up to the length of the
  // value.
  std::vector<std::uint8_t> lengths;
  std::size_t caret_char;
};

// Traces byte carets to character positions. In "h\xc3\xa9llo" caret 3 lies past a one-byte and a
// two-byte character, so it is character 2. A missing caret or one past the end gives the
// character count, so 99 in "abc" becomes 3. For a password the value, the lengths and the caret
// all come out empty or 0, so not even the length of the text shows.
TEST(TextFields, ValueRunAndCollapsedSelection) {
  const FieldCase cases[] = {
      {"accent", "h\xc3\xa9llo", false, std::nullopt, 3, "h\xc3\xa9llo", {1, 2, 1, 1, 1}, 2},
      {"no caret: end",
       "h\xc3\xa9llo",
       false,
       std::nullopt,
       std::nullopt,
       "h\xc3\xa9llo",
       {1, 2, 1, 1, 1},
       5},
      {"caret past the end", "abc", false, std::nullopt, 99, "abc", {1, 1, 1}, 3},
      {"edit buffer wins", "old", false, "n\xe2\x82\xacw", 4, "n\xe2\x82\xacw", {1, 3, 1}, 2},
      {"password", "secret", true, std::nullopt, 3, "", {}, 0},
      {"four-byte character", "\xf0\x9f\x98\x80!", false, std::nullopt, 4, "\xf0\x9f\x98\x80!", {4, 1}, 1},
  };
  for (const FieldCase& c : cases) {
    TextEdit field;
    field.text = c.text;
    field.password = c.password;
    field.on_change = kOnText;
    const WidgetRecord records[] = {record(field, 6)};
    std::map<draw::NodeIndex, std::string> buffers;
    std::map<draw::NodeIndex, std::uint64_t> carets;
    // An entry in the map replaces the record's own text. Without one the map is still handed
    // over, and the field falls back to that text.
    if (c.edit_buffer) buffers[6] = *c.edit_buffer;
    // Offsets count within the text that is shown: in the edit buffer's case 4 is 1 + 3 bytes into
    // the buffer, hence character 2, and lies beyond the three bytes of "old".
    if (c.caret) carets[6] = *c.caret;
    A11ySurface s = main_surface(records);
    // The surface holds only the addresses of these maps, so they have to stay alive until the
    // tree is built.
    s.edit_buffers = &buffers;
    s.carets = &carets;
    const TreeUpdate t = build_a11y_tree({&s, 1}, 0, "app");
    const NodeId field_id = node_id(0, NodeKind::Widget, 6);
    const NodeId run_id = node_id(0, NodeKind::TextRun, 6);
    // Root, field and run. This stops the test on a mismatch, since the lines below index the
    // second and third nodes directly.
    ASSERT_EQ(t.nodes.size(), 3u) << c.name;
    EXPECT_EQ(t.nodes[1].first, field_id) << c.name;
    EXPECT_EQ(t.nodes[2].first, run_id) << "the run follows its field: " << c.name;
    const Node& f = t.nodes[1].second;
    const Node& run = t.nodes[2].second;
    EXPECT_EQ(f.value, c.value) << c.name;
    // The run is there even when the value is empty, as for the password, so the selection always
    // has a node to point at.
    EXPECT_EQ(f.children, std::vector<NodeId>{run_id}) << c.name;
    // Both ends of the selection are the same position, in the run and not in the field itself.
    const TextPosition at{run_id, c.caret_char};
    EXPECT_EQ(f.text_selection, (TextSelection{at, at})) << c.name;
    EXPECT_EQ(run.role, Role::TextRun) << c.name;
    EXPECT_EQ(run.value, c.value) << c.name;
    EXPECT_EQ(run.character_lengths, c.lengths) << c.name;
    EXPECT_EQ(run.bounds, f.bounds) << c.name;
    EXPECT_TRUE(run.actions.empty()) << c.name;
  }
}

// One leaf of each passive kind, read back in the order given. Only the first is marked as live,
// so the bar's check shows that changing progress does not make a leaf live by itself.
TEST(Leaves, RolesValuesAndLiveRegions) {
  const PassiveNode leaves[] = {
      {"Hello", PassiveKind::Text, 0, {1, 2, 3, 4}, false, true},
      {std::nullopt, PassiveKind::Image, 0, {0, 0, 10, 10}, false, false},
      {std::nullopt, PassiveKind::Divider, 0, {0, 0, 10, 1}, false, false},
      {std::nullopt, PassiveKind::ProgressBar, 0.4f, {0, 0, 10, 2}, false, false},
  };
  const A11ySurface s = main_surface({}, leaves);
  const TreeUpdate t = build_a11y_tree({&s, 1}, 0, "app");
  const Node* text = leaf(t, 0, 0);
  EXPECT_EQ(text->role, Role::Label);
  EXPECT_EQ(text->name, "Hello");
  EXPECT_TRUE(text->live_polite);
  EXPECT_EQ(text->bounds, (Bounds{1, 2, 4, 6}));
  EXPECT_EQ(leaf(t, 0, 1)->role, Role::Image);
  EXPECT_FALSE(leaf(t, 0, 1)->name);
  EXPECT_EQ(leaf(t, 0, 2)->role, Role::Splitter);
  const Node* bar = leaf(t, 0, 3);
  EXPECT_EQ(bar->role, Role::ProgressIndicator);
  // Compared as floats because 0.4 has no exact binary form: the widened float differs from the
  // double 0.4.
  EXPECT_FLOAT_EQ(static_cast<float>(*bar->numeric_value), 0.4f);
  EXPECT_EQ(bar->max_numeric_value, 1.0);
  EXPECT_FALSE(bar->live_polite);
  for (const auto& [id, n] : t.nodes) {
    // The root is left out because it has the leaves as its children.
    if (id != kRootId) {
      EXPECT_TRUE(n.actions.empty() && n.children.empty());
    }
  }
}

// A leaf keeps its id while it stays: leaves coming or going before it (a scroll dropping what left the
// view, a search dropping results) move neither its id nor what that id says.
TEST(Leaves, KeepTheirIdsWhateverComesOrGoesAroundThem) {
  auto text = [](const char* t) { return PassiveNode{t, PassiveKind::Text, 0, {0, 0, 10, 10}, false, false}; };
  auto image = [](std::optional<std::string> t) {
    return PassiveNode{std::move(t), PassiveKind::Image, 0, {0, 0, 10, 10}, false, false};
  };
  struct Case {
    const char* name;
    std::vector<PassiveNode> before, after;
    // For each leaf after, the leaf before that it is (its position), or -1 for one that is new.
    std::vector<int> same_as;
  } cases[] = {
      {"scrolled: the first ones left the view, one entered",
       {text("Calculator"), image(std::nullopt), text("Calendar"), text("Camera")},
       {text("Calendar"), text("Camera"), text("Chess")},
       {2, 3, -1}},
      {"searched: results before and between went", {text("Alpha"), text("Beta"), text("Gamma"), text("Delta")},
       {text("Beta"), text("Delta")}, {1, 3}},
      {"a text that changed is another leaf", {text("12:01"), text("Monday")}, {text("12:02"), text("Monday")},
       {-1, 1}},
      {"the same text twice, the first gone", {text("Terminal"), text("Files"), text("Terminal")},
       {text("Files"), text("Terminal")}, {1, 0}},
      {"the same name as a label and as a picture", {text("Play"), image("Play")}, {image("Play"), text("Play")},
       {1, 0}},
      {"unnamed pictures, one fewer", {image(std::nullopt), image(std::nullopt), text("Title")}, {image(std::nullopt), text("Title")},
       {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const A11ySurface before_s = main_surface({}, c.before);
    const A11ySurface after_s = main_surface({}, c.after);
    const TreeUpdate before = build_a11y_tree({&before_s, 1}, 0, "app");
    const TreeUpdate after = build_a11y_tree({&after_s, 1}, 0, "app");
    std::set<NodeId> old_ids;
    for (std::size_t k = 0; k < c.before.size(); ++k) old_ids.insert(leaf_id(before, 0, k));
    // Must hold before the ids are compared: if two leaves shared one, the set would be smaller
    // and a match below would prove little.
    ASSERT_EQ(old_ids.size(), c.before.size()) << "one id a leaf";
    for (std::size_t k = 0; k < c.after.size(); ++k) {
      const NodeId id = leaf_id(after, 0, k);
      if (c.same_as[k] < 0) {
        // A new leaf must not reuse any id of the old tree, or a client would take it for the leaf
        // it already knows.
        EXPECT_FALSE(old_ids.contains(id)) << k;
      } else {
        EXPECT_EQ(id, leaf_id(before, 0, static_cast<std::size_t>(c.same_as[k]))) << k;
      }
    }
    // What a client holds never comes to say another text: no name changes, only what left and came.
    for (const Event& e : tree_events(before, after, true))
      EXPECT_STRNE(e.member, "PropertyChange") << e.detail;
  }
}

// Covers a large surface with many repeated names as well as leaves that have no name.
TEST(Leaves, EveryLeafOfASurfaceHasItsOwnId) {
  std::vector<std::string> names;
  // The remainder makes the last 500 names repeat: numbers 1500 to 1999 give "Application 0" to
  // "Application 499" again. Distinct ids thus cannot come from the text alone.
  for (int i = 0; i < 2000; ++i) names.push_back("Application " + std::to_string(i % 1500));
  std::vector<PassiveNode> leaves;
  for (const std::string& n : names) leaves.push_back({n, PassiveKind::Text, 0, {0, 0, 1, 1}, false, false});
  leaves.push_back({std::nullopt, PassiveKind::Divider, 0, {0, 0, 1, 1}, false, false});
  leaves.push_back({std::nullopt, PassiveKind::ProgressBar, 0.5f, {0, 0, 1, 1}, false, false});
  const std::vector<NodeId> ids = leaf_ids(3, leaves);
  ASSERT_EQ(ids.size(), leaves.size());
  // A set drops duplicates, so equal sizes mean that all 2002 ids differ.
  EXPECT_EQ(std::set<NodeId>(ids.begin(), ids.end()).size(), ids.size());
  for (NodeId id : ids) {
    const auto d = decode_node_id(id);
    ASSERT_TRUE(d);
    // However the index part is chosen, it must leave the surface and kind bits intact, or the id
    // would decode as some other node.
    EXPECT_EQ(d->surface, 3);
    EXPECT_EQ(d->kind, static_cast<std::uint8_t>(NodeKind::Leaf));
  }
}

// A main surface and one overlay, for the tree's shape and its focus.
class TwoSurfaces : public ::testing::Test {
 protected:
  // The surfaces refer to the vectors in this fixture, so those are filled first. A test may
  // change a record in place afterwards and the next build sees it, but growing a vector could
  // move its elements and leave the surface pointing at the old ones.
  void SetUp() override {
    main_records_ = {record(Button{false, msg(1)}, 0), record(Switch{false, msg(2)}, 1)};
    main_leaves_ = {{"Title", PassiveKind::Text, 0, {0, 0, 50, 10}, false, false}};
    // Its rectangle is relative to the overlay. With the origin at (100, 700), the corner (5, 5)
    // ends up at (105, 705) in the tree.
    overlay_records_ = {record(ListItem{msg(3)}, 0, {5, 5, 10, 10})};
    main_ = main_surface(main_records_, main_leaves_);
    overlay_.records = overlay_records_;
    overlay_.width = 200;
    overlay_.height = 100;
    overlay_.origin_x = 100;
    overlay_.origin_y = 700;
    overlay_.number = 1;
  }
  // Copies both surfaces at the time of the call, so a test sets their fields first and then
  // builds.
  TreeUpdate build(std::uint8_t focus_surface = 0) {
    const A11ySurface both[] = {main_, overlay_};
    return build_a11y_tree(both, focus_surface, "halvoris");
  }
  std::vector<WidgetRecord> main_records_, overlay_records_;
  std::vector<PassiveNode> main_leaves_;
  A11ySurface main_, overlay_;
};

// The main surface has no container of its own: its widgets and leaves hang directly from the
// root, followed by the overlay's container, which holds the overlay's nodes. In the list a
// container comes before its children.
TEST_F(TwoSurfaces, RootThenEachSurfaceInOrder) {
  const TreeUpdate t = build();
  const NodeId container = node_id(1, NodeKind::SurfaceContainer, 0);
  const NodeId overlay_item = node_id(1, NodeKind::Widget, 0);
  std::vector<NodeId> order;
  for (const auto& [id, n] : t.nodes) order.push_back(id);
  EXPECT_EQ(order,
            (std::vector<NodeId>{kRootId, node_id(0, NodeKind::Widget, 0), node_id(0, NodeKind::Widget, 1),
                                 leaf_id(t, 0, 0), container, overlay_item}));
  const Node& root = t.nodes[0].second;
  EXPECT_EQ(root.role, Role::Window);
  EXPECT_EQ(root.name, "halvoris");
  EXPECT_EQ(root.bounds, (Bounds{0, 0, 400, 800}));
  EXPECT_EQ(root.children,
            (std::vector<NodeId>{node_id(0, NodeKind::Widget, 0), node_id(0, NodeKind::Widget, 1),
                                 leaf_id(t, 0, 0), container}));
  const Node* c = find(t, container);
  EXPECT_EQ(c->role, Role::Dialog);
  EXPECT_FALSE(c->name);
  // The origin plus the size: 100 + 200 = 300 and 700 + 100 = 800.
  EXPECT_EQ(c->bounds, (Bounds{100, 700, 300, 800}));
  EXPECT_EQ(c->children, std::vector<NodeId>{overlay_item});
  EXPECT_EQ(find(t, overlay_item)->bounds, (Bounds{105, 705, 115, 715})) << "overlay origin added";
  EXPECT_EQ(t.root, kRootId);
  EXPECT_EQ(t.focus, kRootId);
}

// At scale 2 the overlay's origin becomes (200, 1400) and its size 400 × 200, so its container
// ends at (600, 1600). The item adds its unscaled 5 to that origin and keeps its width of 10,
// giving 205 to 215. A scale of 0 counts as 1.
TEST_F(TwoSurfaces, BoundsAreInPhysicalPixelsAtEveryScale) {
  struct ScaleCase {
    std::int32_t scale;
    Bounds root, container, overlay_item, main_button;
  };
  // Records come in physical pixels already; logical sizes and overlay origins are scaled to match.
  const ScaleCase cases[] = {
      {0, {0, 0, 400, 800}, {100, 700, 300, 800}, {105, 705, 115, 715}, {10, 20, 40, 60}},
      {1, {0, 0, 400, 800}, {100, 700, 300, 800}, {105, 705, 115, 715}, {10, 20, 40, 60}},
      {2, {0, 0, 800, 1600}, {200, 1400, 600, 1600}, {205, 1405, 215, 1415}, {10, 20, 40, 60}},
      {3, {0, 0, 1200, 2400}, {300, 2100, 900, 2400}, {305, 2105, 315, 2115}, {10, 20, 40, 60}},
  };
  for (const ScaleCase& c : cases) {
    main_.scale = c.scale;
    overlay_.scale = c.scale;
    const TreeUpdate t = build();
    EXPECT_EQ(t.nodes[0].second.bounds, c.root) << c.scale;
    EXPECT_EQ(find(t, node_id(1, NodeKind::SurfaceContainer, 0))->bounds, c.container) << c.scale;
    EXPECT_EQ(find(t, node_id(1, NodeKind::Widget, 0))->bounds, c.overlay_item) << c.scale;
    EXPECT_EQ(find(t, node_id(0, NodeKind::Widget, 0))->bounds, c.main_button) << c.scale;
  }
}

// An identity joins the overlay, if there is one, with what the widget says about itself.
TEST_F(TwoSurfaces, WidgetsCarryWhoTheyAre) {
  main_records_[0].key = "ok";
  main_records_[0].label = "OK";
  main_records_[1].label = "Dark mode";
  // This is separate from the surface number, which stays 1 and goes into the node ids. The
  // identity is built from this value instead.
  overlay_.overlay = 7;
  const TreeUpdate t = build();
  const std::string button = find(t, node_id(0, NodeKind::Widget, 0))->identity;
  const std::string toggle = find(t, node_id(0, NodeKind::Widget, 1))->identity;
  const std::string item = find(t, node_id(1, NodeKind::Widget, 0))->identity;
  EXPECT_EQ(button, widget_identity(std::nullopt, main_records_[0]));
  EXPECT_EQ(item, widget_identity(7, overlay_records_[0]));
  EXPECT_NE(button, toggle);
  EXPECT_NE(item, widget_identity(8, overlay_records_[0])) << "another overlay, another widget";
  EXPECT_NE(item, widget_identity(std::nullopt, overlay_records_[0]));
  // The root comes from no widget record, so it has no identity to carry.
  EXPECT_TRUE(find(t, kRootId)->identity.empty());
  // A key decides alone; without one, label and tooltip do, and their split cannot be mistaken.
  WidgetRecord r = main_records_[0];
  // The key is still set, so a new label must leave the identity as it was.
  r.label = "Okay";
  EXPECT_EQ(widget_identity(std::nullopt, r), button);
  // The key has to go before the copy is taken. Otherwise both records would share it, and their
  // labels and tooltips would not count.
  r.key.reset();
  WidgetRecord other = r;
  // Simply joined, both pairs would read "abc": "ab" with "c" here, "a" with "bc" in the other
  // record.
  r.label = "ab";
  r.tooltip = "c";
  other.label = "a";
  other.tooltip = "bc";
  EXPECT_NE(widget_identity(std::nullopt, r), widget_identity(std::nullopt, other));
}

// The root takes its size from the main surface alone. An overlay by itself does not lend it one,
// yet still hangs from it as a child.
TEST_F(TwoSurfaces, WithoutMainSurfaceRootHasNoBounds) {
  const TreeUpdate t = build_a11y_tree({&overlay_, 1}, 0, "halvoris");
  EXPECT_EQ(t.nodes[0].second.bounds, (Bounds{0, 0, 0, 0}));
  EXPECT_EQ(t.nodes[0].second.children, std::vector<NodeId>{node_id(1, NodeKind::SurfaceContainer, 0)});
}

struct FocusCase {
  const char* name;
  std::optional<draw::NodeIndex> main_focus;
  std::optional<draw::NodeIndex> overlay_focus;
  // The number of the surface that has the keyboard. A focused widget on the other surface is
  // ignored.
  std::uint8_t focus_surface;
  NodeId want;
};

// Whenever the keyboard's surface yields no widget, the focus falls back to the root and not to
// the other surface's widget. That includes index 9, which no record has, so the tree never names
// a focus that is not among its nodes.
TEST_F(TwoSurfaces, FocusFollowsTheKeyboardSurface) {
  const FocusCase cases[] = {
      {"nothing focused", std::nullopt, std::nullopt, 0, kRootId},
      {"main widget", 1, std::nullopt, 0, node_id(0, NodeKind::Widget, 1)},
      {"overlay widget, keyboard on main", std::nullopt, 0, 0, kRootId},
      {"overlay widget, keyboard on overlay", 1, 0, 1, node_id(1, NodeKind::Widget, 0)},
      {"keyboard surface has no focused widget", 1, std::nullopt, 1, kRootId},
      {"focused index without record", 9, std::nullopt, 0, kRootId},
  };
  for (const FocusCase& c : cases) {
    // Both are set in every round, empty values included, so that no case inherits the focus of
    // the one before.
    main_.focused = c.main_focus;
    overlay_.focused = c.overlay_focus;
    const TreeUpdate t = build(c.focus_surface);
    EXPECT_EQ(t.focus, c.want) << c.name;
  }
}

TEST_F(TwoSurfaces, TheOverlaysNameIsItsDialogs) {
  overlay_.name = "Quick settings";
  // The built tree is a temporary, and the node is read before the statement ends and the tree
  // goes with it.
  EXPECT_EQ(find(build(), node_id(1, NodeKind::SurfaceContainer, 0))->name, "Quick settings");
}

// A button that is a toggle says whether it is on, whether or not a finger is on it; a plain one says
// whether it is pressed.
TEST(WidgetNodes, AToggleButtonIsCheckedByItsStateNotByAPress) {
  struct Case {
    const char* name;
    // Absent for a plain button. Any value, even false, makes the button a toggle.
    std::optional<bool> checked;
    bool pressed;
    bool checkable;
    bool toggled;
  };
  const Case cases[] = {
      {"plain, pressed", std::nullopt, true, false, true},
      {"plain, not pressed", std::nullopt, false, false, false},
      {"on", true, false, true, true},
      {"off while pressed", false, true, true, false},
      {"on while pressed", true, true, true, true},
  };
  for (const Case& c : cases) {
    // The state is the last of the six values, after the press message and the three optional
    // messages that are left empty.
    const WidgetRecord records[] = {record(Button{false, msg(1), std::nullopt, std::nullopt, std::nullopt, c.checked}, 3)};
    A11ySurface s = main_surface(records);
    // Left unset otherwise, so that no widget counts as pressed.
    if (c.pressed) s.pressed = 3;
    const TreeUpdate tree = build_a11y_tree({&s, 1}, 0, "app");
    const Node* n = find(tree, node_id(0, NodeKind::Widget, 3));
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_EQ(n->role, Role::Button) << c.name;
    EXPECT_EQ(n->checkable, c.checkable) << c.name;
    EXPECT_EQ(n->toggled, c.toggled) << c.name;
  }
}

// What an overlay that takes the input covers wholly is covered; what sticks out from under it is not.
// A covered widget is never the focus, its text run and the leaves under the overlay are covered too.
TEST(WidgetNodes, WhatLiesUnderACoveringRectangleIsCovered) {
  TextEdit field;
  field.on_change = kOnText;
  const WidgetRecord records[] = {record(Button{false, msg(1)}, 0, {10, 100, 50, 50}),
                                  record(Button{false, msg(2)}, 1, {10, 80, 50, 50}),
                                  record(field, 2, {100, 300, 200, 40})};
  const PassiveNode leaves[] = {{"Inside", PassiveKind::Text, 0, {10, 160, 50, 10}, false, false},
                                {"Above", PassiveKind::Text, 0, {10, 10, 50, 10}, false, false},
                                {std::nullopt, PassiveKind::Image, 0, {-100, 100, 600, 900}, false, false}};
  A11ySurface s = main_surface(records, leaves);
  s.covered = {{0, 100, 400, 700}};
  s.focused = 2;
  const TreeUpdate t = build_a11y_tree({&s, 1}, 0, "app");
  EXPECT_TRUE(find(t, node_id(0, NodeKind::Widget, 0))->hidden) << "wholly under it";
  EXPECT_FALSE(find(t, node_id(0, NodeKind::Widget, 1))->hidden) << "its top sticks out";
  EXPECT_TRUE(find(t, node_id(0, NodeKind::Widget, 2))->hidden);
  EXPECT_TRUE(find(t, node_id(0, NodeKind::TextRun, 2))->hidden);
  EXPECT_TRUE(leaf(t, 0, 0)->hidden);
  EXPECT_FALSE(leaf(t, 0, 1)->hidden);
  EXPECT_TRUE(leaf(t, 0, 2)->hidden) << "what sticks out of the surface is not seen";
  EXPECT_EQ(t.focus, kRootId) << "the focused field is covered";
  s.covered.clear();
  // Only the covering was removed. The field was still marked as focused, so the focus returns to
  // it without being set again.
  EXPECT_EQ(build_a11y_tree({&s, 1}, 0, "app").focus, node_id(0, NodeKind::Widget, 2));
}

// A node is seen only where it meets its surface (in the records' pixels: the logical size times the
// scale); one wholly beside or past it is hidden, widget, text run and leaf alike, and never the focus.
TEST(WidgetNodes, WhatLiesWhollyOutsideItsSurfaceIsHidden) {
  struct Case {
    const char* name;
    Rect rect;
    std::int32_t scale;
    bool overlay;
    bool hidden;
  };
  // The surface is 400 × 800 logical pixels.
  const Case cases[] = {
      {"inside", {10, 20, 30, 40}, 1, false, false},
      {"sticking out on the right", {390, 20, 30, 40}, 1, false, false},
      {"sticking out above", {10, -20, 30, 40}, 1, false, false},
      {"on the next page", {410, 20, 30, 40}, 1, false, true},
      {"starting at the right edge", {400, 20, 30, 40}, 1, false, true},
      {"ending at the left edge", {-30, 20, 30, 40}, 1, false, true},
      {"below the bottom", {10, 810, 30, 40}, 1, false, true},
      {"no size, inside", {10, 20, 0, 0}, 1, false, false},
      {"no size, on the edge", {400, 20, 0, 0}, 1, false, true},
      {"at scale 2, past the logical width", {410, 20, 30, 40}, 2, false, false},
      {"at scale 2, past the physical width", {810, 20, 30, 40}, 2, false, true},
      {"inside an overlay right of the main surface", {10, 20, 30, 40}, 1, true, false},
      {"beside an overlay", {410, 20, 30, 40}, 1, true, true},
  };
  for (const Case& c : cases) {
    TextEdit field;
    field.on_change = kOnText;
    // The field and the leaf share one rectangle, so a single case checks the widget, its text run
    // and the leaf by the same measure.
    const WidgetRecord records[] = {record(field, 4, c.rect)};
    const PassiveNode leaves[] = {{"Label", PassiveKind::Text, 0, c.rect, false, false}};
    A11ySurface s = main_surface(records, leaves);
    s.scale = c.scale;
    s.focused = 4;
    std::uint8_t focus_surface = 0;
    if (c.overlay) {
      s.main = false;
      // The ids and the keyboard must name the same surface, or the focus would be the root even
      // for a node that is seen.
      s.number = focus_surface = 1;
      s.origin_x = 400;  // its own area counts, wherever it lies over the main surface
    }
    const TreeUpdate t = build_a11y_tree({&s, 1}, focus_surface, "app");
    const std::uint8_t n = s.number;
    EXPECT_EQ(find(t, node_id(n, NodeKind::Widget, 4))->hidden, c.hidden) << c.name;
    EXPECT_EQ(find(t, node_id(n, NodeKind::TextRun, 4))->hidden, c.hidden) << c.name;
    EXPECT_EQ(leaf(t, n, 0)->hidden, c.hidden) << c.name;
    // Focus was requested in every case, so the root here can only come from the node being
    // hidden.
    EXPECT_EQ(t.focus, c.hidden ? kRootId : node_id(n, NodeKind::Widget, 4)) << c.name;
  }
}

// At scale 2 what the overlay leaves free of the node is measured in the records' pixels too: a node
// whose right part lies beyond the covering rectangle, though past the logical width, is seen there.
TEST(WidgetNodes, ACoveringRectangleIsMeasuredInTheRecordsPixels) {
  const WidgetRecord records[] = {record(Button{false, msg(1)}, 0, {300, 100, 200, 50})};
  A11ySurface s = main_surface(records);
  s.scale = 2;
  s.covered = {{0, 0, 420, 1600}};
  EXPECT_FALSE(find(build_a11y_tree({&s, 1}, 0, "app"), node_id(0, NodeKind::Widget, 0))->hidden);
  s.covered = {{0, 0, 500, 1600}};
  EXPECT_TRUE(find(build_a11y_tree({&s, 1}, 0, "app"), node_id(0, NodeKind::Widget, 0))->hidden);
}

// The tree to show before any surface exists. It must be complete by itself, so its root and its
// focus both name the one node it holds.
TEST(InitialTree, OneWindowNamedOvk) {
  const TreeUpdate t = initial_a11y_tree();
  // Stops here on a mismatch, because the next checks read the first node directly.
  ASSERT_EQ(t.nodes.size(), 1u);
  EXPECT_EQ(t.nodes[0].first, kRootId);
  EXPECT_EQ(t.nodes[0].second.role, Role::Window);
  EXPECT_EQ(t.nodes[0].second.name, "ovk");
  EXPECT_EQ(t.root, kRootId);
  EXPECT_EQ(t.focus, kRootId);
}

}  // namespace
}  // namespace ovk::a11y
