// Key handling on hand-made records: focus cycling, activation by Space and Return, the Escape chain,
// list navigation and where the application's key mapping is asked.
#include <gtest/gtest.h>

#include "key_fixture.hpp"

namespace ovk {
namespace {

using test::KeyFixture;
using test::msg;
using test::texts;
using K = SurfaceKey;

// Focusable nodes 2, 4 and 6 between unfocusable 1, 3 and 5.
struct CycleCase {
  const char* name;
  // Empty means nothing has focus. The value may also name a node without a record, as 9 does in
  // the stale cases.
  std::optional<draw::NodeIndex> focus;
  std::uint32_t key;
  bool shift;
  draw::NodeIndex want;
};

class FocusCycling : public ::testing::TestWithParam<CycleCase> {};

TEST_P(FocusCycling, VisitsFocusableRecordsInPaintOrder) {
  const CycleCase& c = GetParam();
  KeyFixture f;
  // Only even nodes are focusable, so a step that merely added one to the node would land on a
  // wrong record.
  for (draw::NodeIndex n = 1; n <= 6; ++n)
    f.main().layout.records.push_back(KeyFixture::button(n, "b", n % 2 == 0));
  f.main().focus = c.focus;
  // Shift comes from the loop state, not from the key itself, so it has to be set before the key
  // is sent.
  f.data.shift = c.shift;
  f.key(c.key);
  EXPECT_EQ(f.main().focus, c.want);
  // The mapping is asked even though Tab ends up moving the focus: it gets the first chance at the
  // key, and cycling follows because it has no answer here.
  EXPECT_EQ(f.app->asked, std::vector<std::uint32_t>{c.key});
  EXPECT_EQ(f.app->asked_shift, std::vector<bool>{c.shift});
}

// The focusable order is 2, 4, 6. Tab from 6 wraps to 2, and Shift with Tab from 2 wraps to 6.
// ISO_Left_Tab goes backward by its symbol alone, so from 4 it reaches 2 with the Shift flag off.
// A focus that is not in that order counts as no focus: from 3 Tab gives 2, not 4, and from the
// missing 9 the backward step gives 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusCycling,
    ::testing::Values(CycleCase{"tab_from_nothing", std::nullopt, XKB_KEY_Tab, false, 2},
                      CycleCase{"tab_next", 2, XKB_KEY_Tab, false, 4},
                      CycleCase{"tab_wraps", 6, XKB_KEY_Tab, false, 2},
                      CycleCase{"shift_tab_from_nothing", std::nullopt, XKB_KEY_Tab, true, 6},
                      CycleCase{"shift_tab_wraps", 2, XKB_KEY_Tab, true, 6},
                      CycleCase{"iso_left_tab_back", 4, XKB_KEY_ISO_Left_Tab, false, 2},
                      CycleCase{"stale_focus_forward", 9, XKB_KEY_Tab, false, 2},
                      CycleCase{"stale_focus_backward", 9, XKB_KEY_ISO_Left_Tab, false, 6},
                      CycleCase{"unfocusable_focus_forward", 3, XKB_KEY_Tab, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FocusCycling, ApplicationMappingWinsAndNoFocusableChangesNothing) {
  KeyFixture f;
  f.main().layout.records.push_back(KeyFixture::button(1, "b"));
  // With an answer from the mapping the key is used up: its message is queued and the focusable
  // button does not get focus.
  f.app->key_answer = "next";
  f.key(XKB_KEY_Tab);
  EXPECT_FALSE(f.main().focus);
  EXPECT_EQ(texts(f.data.pending), std::vector<std::string>{"next"});

  KeyFixture g;
  g.main().layout.records.push_back(KeyFixture::button(1, "b", false));
  // Cleared first, so that the value checked at the end must come from the key press. The surface
  // is marked even though no focus could move.
  g.main().needs_relayout = false;
  g.key(XKB_KEY_Tab);
  EXPECT_FALSE(g.main().focus);
  EXPECT_TRUE(g.main().dirty);
  EXPECT_TRUE(g.main().needs_relayout);
}

TEST(FocusCycling, TabIntoATextFieldSelectsNothingAndPutsTheCaretAtTheEnd) {
  KeyFixture f;
  f.main().layout.records.push_back(KeyFixture::field(1, "abc"));
  f.key(XKB_KEY_Tab);
  EXPECT_EQ(f.main().focus, 1u);
  // The end is stored as the largest value and not as 3, the length of "abc". Caret and anchor are
  // equal, which makes the selection empty.
  EXPECT_EQ(f.caret(), UINT64_MAX);
  EXPECT_EQ(f.anchor(), UINT64_MAX);
}

// --- activation -----------------------------------------------------------------------------------------

struct ActivationCase {
  const char* name;
  std::uint32_t key;
  std::optional<draw::NodeIndex> focus;
  std::optional<draw::NodeIndex> hovered;
  // When true the mapping would answer "mapped" to any key, so its absence from the queue shows
  // that the key was used before the mapping was asked.
  bool mapping_answers;
  std::vector<std::string> want_queue;
  // Kept apart from the queue because a mapping that is asked but has no answer leaves no message
  // behind.
  bool want_asked;
  const char* want_field_text;  // node 1's edit buffer
};

class Activation : public ::testing::TestWithParam<ActivationCase> {};

// Node 1 a single-line field with a submit message, 2 a switch, 3 a list item, 4 a button without a press
// message, 5 a multi-line field with a submit message.
TEST_P(Activation, SpaceAndReturn) {
  const ActivationCase& c = GetParam();
  KeyFixture f;
  draw::WidgetRecord field = KeyFixture::field(1, "ab");
  // std::get throws if the record holds another kind of interaction; field() has just put a
  // TextEdit there.
  std::get<interaction::TextEdit>(field.interaction.value).submit = msg("submit");
  draw::WidgetRecord multi = KeyFixture::field(5, "ab", true);
  std::get<interaction::TextEdit>(multi.interaction.value).submit = msg("submit5");
  f.main().layout.records = {field, KeyFixture::switch_(2, "toggle"), KeyFixture::list_item(3, "item"),
                             KeyFixture::button(4, std::nullopt), multi};
  f.main().focus = c.focus;
  f.main().hovered = c.hovered;
  if (c.mapping_answers) f.app->key_answer = "mapped";
  // Space carries its text because a field types what the key carries. Return carries none, so the
  // newline in the multi-line case has to come from the key handling itself.
  f.key(c.key, c.key == XKB_KEY_space ? std::optional<std::string>(" ") : std::nullopt);
  std::vector<std::string> queued;
  // Typing also queues the field's change messages. They are dropped here, so want_queue lists
  // activation and mapping messages alone; the edit itself is checked through the buffer.
  for (const std::string& s : texts(f.data.pending)) {
    if (s.rfind("changed:", 0) != 0) queued.push_back(s);
  }
  EXPECT_EQ(queued, c.want_queue);
  EXPECT_EQ(!f.app->asked.empty(), c.want_asked);
  // This reads the buffer of the focused node, such as node 5 in the multi-line case. Without
  // focus it falls back to node 1, to show that the field was left alone.
  EXPECT_EQ(f.text_of(c.focus.value_or(1)), c.want_field_text);
}

// Space and Return differ in three ways. Space ignores the hovered node, while Return uses it when
// nothing has focus: with 3 hovered it queues "item". Focus goes before hover, so focus 2 with 3
// hovered gives "toggle". On button 4, which has no message, Space ends without asking the
// mapping, while Return goes on to ask it. A stale focus such as 9 behaves for Return like having
// no target.
INSTANTIATE_TEST_SUITE_P(
    Cases, Activation,
    ::testing::Values(
        ActivationCase{
            "space_toggles_a_switch", XKB_KEY_space, 2, std::nullopt, true, {"toggle"}, false, "<no buffer>"},
        ActivationCase{"space_types_into_a_field", XKB_KEY_space, 1, std::nullopt, true, {}, false, "ab "},
        ActivationCase{"space_without_focus_does_nothing",
                       XKB_KEY_space,
                       std::nullopt,
                       3,
                       true,
                       {},
                       false,
                       "<no buffer>"},
        ActivationCase{"space_on_button_without_message_does_nothing",
                       XKB_KEY_space,
                       4,
                       std::nullopt,
                       true,
                       {},
                       false,
                       "<no buffer>"},
        ActivationCase{"return_submits_a_single_line_field",
                       XKB_KEY_Return,
                       1,
                       std::nullopt,
                       true,
                       {"submit"},
                       false,
                       "<no buffer>"},
        ActivationCase{"return_in_multiline_types_a_newline",
                       XKB_KEY_KP_Enter,
                       5,
                       std::nullopt,
                       true,
                       {},
                       false,
                       "ab\n"},
        ActivationCase{
            "return_activates_focused_switch", XKB_KEY_Return, 2, 3, true, {"toggle"}, false, "<no buffer>"},
        ActivationCase{"return_activates_hovered_item",
                       XKB_KEY_Return,
                       std::nullopt,
                       3,
                       true,
                       {"item"},
                       false,
                       "<no buffer>"},
        ActivationCase{"return_with_nothing_asks_the_mapping",
                       XKB_KEY_Return,
                       std::nullopt,
                       std::nullopt,
                       true,
                       {"mapped"},
                       true,
                       "<no buffer>"},
        ActivationCase{"return_without_message_asks_the_mapping",
                       XKB_KEY_Return,
                       4,
                       std::nullopt,
                       false,
                       {},
                       true,
                       "<no buffer>"},
        ActivationCase{"return_on_a_stale_node_asks_the_mapping",
                       XKB_KEY_Return,
                       9,
                       std::nullopt,
                       true,
                       {"mapped"},
                       true,
                       "<no buffer>"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Escape
// -------------------------------------------------------------------------------------------------

OverlaySpec overlay(OverlayId id, bool anchored, std::optional<std::string> dismiss) {
  OverlaySpec s;
  s.id = id;
  // Having an anchor widget is what makes Escape dismiss an overlay in these tests.
  if (anchored) s.anchor_widget = "anchor";
  if (dismiss) s.dismiss = msg(*dismiss);
  return s;
}

TEST(Escape, DismissesEveryWidgetAnchoredOverlayInOrder) {
  KeyFixture f;
  f.focus_field("abc", 1, 3);
  // Surface state exists for overlay 1 alone, yet "d4" is expected below: the messages follow the
  // application's list of overlays, not the surfaces that are open.
  f.data.overlays.emplace(1, event_loop::SurfaceState{});
  f.app->overlay_answer = {overlay(1, true, "d1"), overlay(2, false, "free"), overlay(3, true, std::nullopt),
                           overlay(4, true, "d4")};
  f.main().context_menu = event_loop::TextContextMenu{1, {}};
  f.key(XKB_KEY_Escape);
  // Overlay 2 is skipped because it has no anchor widget, and 3 because it has no dismiss message.
  // A single key press queues both remaining messages, in the order of the list.
  EXPECT_EQ(texts(f.data.pending), (std::vector<std::string>{"d1", "d4"}));
  EXPECT_EQ(f.anchor(), 3u);  // the selection is untouched
  EXPECT_TRUE(f.main().context_menu) << "the chain ended with the overlays";
  EXPECT_TRUE(f.app->asked.empty());
}

// Each press takes one step of the chain, so the order of the three presses is part of what is
// tested. State is carried from one press to the next.
TEST(Escape, ChainWithoutAnchoredOverlays) {
  KeyFixture f;
  f.focus_field("abc", 1, 3);
  draw::WidgetRecord pressable;
  pressable.node = 2;
  // The fifth initialiser is the message that Escape sends. The values are given by position, so a
  // change to the order of the button's members has to be followed here.
  pressable.interaction = interaction::Button{false, std::nullopt, std::nullopt, std::nullopt, msg("escape")};
  f.main().layout.records.push_back(pressable);
  f.data.overlays.emplace(1, event_loop::SurfaceState{});
  // An overlay without an anchor widget must not stop the chain: its "free" message does not
  // appear, and the first press goes on to the context menu.
  f.app->overlay_answer = {overlay(1, false, "free")};
  f.main().context_menu = event_loop::TextContextMenu{1, {}};

  f.key(XKB_KEY_Escape);  // 1: the context menu
  EXPECT_FALSE(f.main().context_menu);
  EXPECT_EQ(f.anchor(), 3u);
  f.key(XKB_KEY_Escape);  // 2: the selection collapses, focus stays
  // The selection runs from caret 1 to anchor 3. Collapsing moves the anchor to the caret, so 1 is
  // expected and not 3.
  EXPECT_EQ(f.anchor(), 1u);
  EXPECT_EQ(f.main().focus, 1u);
  EXPECT_TRUE(f.data.pending.empty());
  f.key(XKB_KEY_Escape);  // 3: the escape message
  EXPECT_EQ(texts(f.data.pending), std::vector<std::string>{"escape"});
  // An escape message takes the place of clearing the focus, so the field is still focused and the
  // mapping is still not asked.
  EXPECT_EQ(f.main().focus, 1u);
  EXPECT_TRUE(f.app->asked.empty());
}

// Without menu, overlays or escape message, the first press collapses the selection and the second
// does two things at once: it clears the focus and asks the mapping. The single entry in asked
// shows that the first press stopped before that point.
TEST(Escape, ClearsFocusThenAsksTheMapping) {
  KeyFixture f;
  f.focus_field("abc", 1, 3);
  f.key(XKB_KEY_Escape);
  EXPECT_EQ(f.main().focus, 1u);
  f.key(XKB_KEY_Escape);
  EXPECT_FALSE(f.main().focus);
  EXPECT_EQ(f.app->asked, std::vector<std::uint32_t>{XKB_KEY_Escape});
}

// Only Escape closes the menu, as one step of its chain; other keys do what they do with the menu open.
TEST(ContextMenu, KeysOtherThanEscapeLeaveItOpen) {
  struct Case {
    const char* name;
    std::uint32_t key;
    std::optional<std::string> text;
    bool ctrl;
    std::string want_text;
    std::uint64_t want_caret;
  };
  // The caret starts at 1 in "abc". Typing x gives "axbc" with the caret at 2, and BackSpace
  // removes the a and leaves it at 0. Left and Ctrl with A move the caret without editing, so no
  // buffer comes into being; selecting everything puts the caret at 3.
  const Case cases[] = {
      {"typed", 'x', "x", false, "axbc", 2},
      {"backspace", XKB_KEY_BackSpace, std::nullopt, false, "bc", 0},
      {"left", XKB_KEY_Left, std::nullopt, false, "<no buffer>", 0},
      {"select all", XKB_KEY_a, "a", true, "<no buffer>", 3},
  };
  for (const Case& c : cases) {
    KeyFixture f;
    f.focus_field("abc", 1, 1);
    f.main().context_menu = event_loop::TextContextMenu{1, {}};
    f.data.ctrl = c.ctrl;
    f.key(c.key, c.text);
    EXPECT_TRUE(f.main().context_menu) << c.name;
    EXPECT_EQ(f.text_of(), c.want_text) << c.name;
    EXPECT_EQ(f.caret(), c.want_caret) << c.name;
  }
}

// --- list navigation
// ----------------------------------------------------------------------------------------

struct NavCase {
  const char* name;
  // Empty, or a node that is not an item such as 99, means that the movement has no starting
  // point.
  std::optional<draw::NodeIndex> hovered;
  std::uint32_t key;
  float scroll_y;
  draw::NodeIndex want_hovered;
  float want_scroll_y;
};

class ListNavigation : public ::testing::TestWithParam<NavCase> {};

// The last region with items (node 20) holds items 21..24, 40 px tall, in a 100 px viewport; an earlier
// region (node 10) has items too, a later one (node 30) has none.
TEST_P(ListNavigation, MovesTheHighlightAndScrollsItIntoView) {
  const NavCase& c = GetParam();
  KeyFixture f;
  auto& l = f.main().layout;
  l.scroll_regions = {draw::ScrollRegion{Rect{0, 0, 100, 300}, 10},
                      draw::ScrollRegion{Rect{0, 0, 100, 100}, 20},
                      draw::ScrollRegion{Rect{0, 0, 100, 100}, 30}};
  l.nav_items[10] = {draw::NavItem{11, 0, 40}};
  // Each item gives its node, its top and its height, so item 23 covers 80 to 120 and item 24
  // covers 120 to 160.
  l.nav_items[20] = {draw::NavItem{21, 0, 40}, draw::NavItem{22, 40, 40}, draw::NavItem{23, 80, 40},
                     draw::NavItem{24, 120, 40}};
  l.nav_items[30] = {};
  // The horizontal offset of 5 must come through unchanged, since only the vertical one follows
  // the highlight.
  l.scroll_offsets[20] = {5, c.scroll_y};
  f.main().hovered = c.hovered;
  f.key(c.key);
  EXPECT_EQ(f.main().hovered, c.want_hovered);
  EXPECT_EQ(l.scroll_offsets[20], (std::pair<float, float>{5, c.want_scroll_y}));
  // The earlier region also has items, so this shows that it was not the one chosen. The lookup
  // uses contains because operator[] would add the entry it is looking for.
  EXPECT_FALSE(l.scroll_offsets.contains(10));
}

// The offset moves just far enough to show the item in the 100 px viewport. Item 23 ends at 120,
// so the offset becomes 20; item 24 ends at 160, which gives 60. Going up to item 21 from offset
// 30 uses its top, 0. Item 22 covers 40 to 80 and is already inside 10 to 110, so the offset stays
// at 10. The highlight does not wrap at either end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListNavigation,
    ::testing::Values(NavCase{"down_from_nothing", std::nullopt, XKB_KEY_Down, 0, 21, 0},
                      NavCase{"up_from_nothing", std::nullopt, XKB_KEY_Up, 0, 24, 60},
                      NavCase{"down_scrolls_the_item_in", 22, XKB_KEY_Down, 0, 23, 20},
                      NavCase{"down_on_last_stays", 24, XKB_KEY_Down, 60, 24, 60},
                      NavCase{"up_on_first_stays", 21, XKB_KEY_Up, 0, 21, 0},
                      NavCase{"up_scrolls_back_to_the_top_of_the_item", 22, XKB_KEY_Up, 30, 21, 0},
                      NavCase{"visible_item_keeps_the_offset", 21, XKB_KEY_Down, 10, 22, 10},
                      NavCase{"stale_hover_down_starts_at_first", 99, XKB_KEY_Down, 0, 21, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListNavigation, MappingFirstAndNothingWithoutLists) {
  KeyFixture f;
  f.main().layout.scroll_regions = {draw::ScrollRegion{Rect{0, 0, 100, 100}, 20}};
  f.main().layout.nav_items[20] = {draw::NavItem{21, 0, 40}};
  // An answer from the mapping uses up the key, so the highlight stays empty although the list has
  // an item.
  f.app->key_answer = "down";
  f.key(XKB_KEY_Down);
  EXPECT_FALSE(f.main().hovered);
  EXPECT_EQ(texts(f.data.pending), std::vector<std::string>{"down"});

  KeyFixture g;
  g.key(XKB_KEY_Up);
  EXPECT_FALSE(g.main().hovered);
  // With no regions in the layout the key must not leave an offset entry behind.
  EXPECT_TRUE(g.main().layout.scroll_offsets.empty());
}

// --- other keys
// ---------------------------------------------------------------------------------------------

TEST(OtherKeys, TextGoesToTheFocusedWidgetElseToTheMapping) {
  // Nothing has focus for the first key, so its text has no widget to go to and the mapping is
  // asked.
  KeyFixture f;
  f.key('q', "q");
  EXPECT_EQ(f.app->asked, std::vector<std::uint32_t>{'q'});
  f.main().layout.records.push_back(KeyFixture::button(1, "b"));
  f.main().focus = 1;
  f.key('w', "w");  // a focused button takes no text, and the mapping is not asked
  EXPECT_EQ(f.app->asked.size(), 1u);
  EXPECT_TRUE(f.data.pending.empty());
}

TEST(OtherKeys, CaretKeysWithoutAFieldDoNothingButMarkTheSurface) {
  for (std::uint32_t k : {XKB_KEY_Left, XKB_KEY_Home, XKB_KEY_End, XKB_KEY_BackSpace, XKB_KEY_Delete}) {
    KeyFixture f;
    f.main().layout.records.push_back(KeyFixture::button(1, "b"));
    f.main().focus = 1;
    // Reset for each key, so that the flag checked below can only have been set by this press.
    f.main().needs_relayout = false;
    f.key(k);
    EXPECT_TRUE(f.data.pending.empty());
    EXPECT_TRUE(f.main().dirty);
    EXPECT_TRUE(f.main().needs_relayout);
  }
}

TEST(OtherKeys, KeysForARemovedOverlayAreIgnored) {
  KeyFixture f;
  // No state exists for overlay 7. The key is dropped and does not fall back to the main surface,
  // where the mapping would have been asked.
  f.data.handle_key(K::overlay(7), KeyInput{'x', 0, 0, "x"});
  EXPECT_TRUE(f.app->asked.empty());
}

TEST(OtherKeys, KeysGoToTheirOverlaySurface) {
  KeyFixture f;
  f.data.overlays.emplace(2, event_loop::SurfaceState{});
  // Node 1 here belongs to the overlay: node numbers and edit buffers are kept per surface, so the
  // main surface could hold its own node 1. No caret is stored, and typing then appends, turning
  // "ab" into "abx".
  f.data.overlays[2].layout.records.push_back(KeyFixture::field(1, "ab"));
  f.data.overlays[2].focus = 1;
  f.data.handle_key(K::overlay(2), KeyInput{'x', 0, 0, "x"});
  EXPECT_EQ(f.data.overlays[2].edit_buffers[1], "abx");
  EXPECT_TRUE(f.main().edit_buffers.empty());
}

}  // namespace
}  // namespace ovk
