// Keyboard focus: caret and anchor on focusing a field, edit buffers dropped by focus changes, the
// text-input transitions that rebuild views, and the loop's focus request.
#include <gtest/gtest.h>

#include "event_loop/focus.hpp"
#include "key_fixture.hpp"

namespace ovk {
namespace {

using test::KeyFixture;
using K = SurfaceKey;

// Nodes 1 and 2 are text fields, 3 and 4 are buttons, so a test picks a kind of widget by its
// number. Both rebuild flags start cleared, so a flag found set afterwards was raised by the
// test's own calls.
struct FocusFixture : KeyFixture {
  FocusFixture() {
    main().layout.records = {field(1, "one"), field(2, "two"), button(3, "b"), button(4, "c")};
    data.view_flag = data.overlays_flag = false;
  }
};

TEST(SetFocus, FieldGetsItsCaretAtTheEnd) {
  FocusFixture f;
  // A leftover selection from 0 to 1 that focusing has to replace; without it the test could not
  // tell a reset from untouched state.
  f.main().layout.cursors[1] = 1;
  f.main().layout.anchors[1] = 0;
  f.data.set_focus(K::main(), 1);
  EXPECT_EQ(f.main().focus, 1u);
  // The largest offset stands for the end of the text, whatever its length, so the caret needs no
  // update when the text grows.
  EXPECT_EQ(f.caret(), UINT64_MAX);
  EXPECT_EQ(f.anchor(), UINT64_MAX);
  EXPECT_TRUE(f.main().dirty);
  EXPECT_TRUE(f.main().needs_relayout);
}

TEST(SetFocus, EditBuffersFollowFocus) {
  FocusFixture f;
  f.data.set_focus(K::main(), 1);
  // The caret is at the end after focusing, so "one" becomes "one!" in the edit buffer of node 1.
  f.data.insert_text(K::main(), "!");
  f.main().layout.cursors[1] = 0;
  f.data.set_focus(K::main(), 1);  // the same field again: buffer kept, caret reset
  EXPECT_EQ(f.text_of(1), "one!");
  EXPECT_EQ(f.caret(), UINT64_MAX);
  // Moving to another field drops the buffer of the field that is left. Focusing nothing, further
  // down, does the same for node 2.
  f.data.set_focus(K::main(), 2);
  EXPECT_EQ(f.text_of(1), "<no buffer>");
  f.data.insert_text(K::main(), "?");
  f.data.set_focus(K::main(), std::nullopt);
  EXPECT_EQ(f.text_of(2), "<no buffer>");
  EXPECT_FALSE(f.main().focus);
}

// No record has node 42, yet the number is stored as the focus. Neither the empty focus before nor
// node 42 counts as a text field, so no view rebuild is asked for.
TEST(SetFocus, UnknownNodeIsStoredAsAPlainWidget) {
  FocusFixture f;
  f.data.set_focus(K::main(), 42);
  EXPECT_EQ(f.main().focus, 42u);
  EXPECT_FALSE(f.data.view_flag);
}

struct TransitionCase {
  const char* name;
  std::optional<draw::NodeIndex> from;
  std::optional<draw::NodeIndex> to;
  bool want_rebuild;
  // Counts the second focusing alone; what the first one writes is captured and thrown away.
  int want_manager_lines;  // "no text_input_manager" lines written by this focusing
};

class TextInputTransitions : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(TextInputTransitions, RebuildViewsWhenTextInputStartsOrStops) {
  const TransitionCase& c = GetParam();
  FocusFixture f;
  testing::internal::CaptureStderr();
  // Puts the surface into the starting state. Its output and the flags it raises are discarded
  // before the step under test, or a case starting on a field would count one message too many and
  // see a rebuild that belongs to the setup.
  f.data.set_focus(K::main(), c.from);
  testing::internal::GetCapturedStderr();
  f.data.view_flag = f.data.overlays_flag = false;
  testing::internal::CaptureStderr();
  f.data.set_focus(K::main(), c.to);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.data.view_flag, c.want_rebuild);
  EXPECT_EQ(f.data.overlays_flag, c.want_rebuild);
  const std::string line =
      "ovk: activate_text_input: no text_input_manager (compositor did not advertise "
      "zwp_text_input_manager_v3)\n";
  // The whole of stderr is compared, so a case with zero lines also fails on any other message.
  std::string want;
  for (int i = 0; i < c.want_manager_lines; ++i) want += line;
  EXPECT_EQ(err, want);
  EXPECT_FALSE(f.data.text_input);
}

// A rebuild is expected just where one side is a field and the other is not: 1 to 3 changes the
// kind, 1 to 2 does not. The message depends on the target alone, so focusing field 1 again still
// writes it once.
INSTANTIATE_TEST_SUITE_P(Cases, TextInputTransitions,
                         ::testing::Values(TransitionCase{"field_to_field", 1, 2, false, 1},
                                           TransitionCase{"same_field_again", 1, 1, false, 1},
                                           TransitionCase{"field_to_button", 1, 3, true, 0},
                                           TransitionCase{"field_to_nothing", 1, std::nullopt, true, 0},
                                           TransitionCase{"button_to_field", 3, 1, true, 1},
                                           TransitionCase{"nothing_to_field", std::nullopt, 1, true, 1},
                                           TransitionCase{"button_to_button", 3, 4, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SetFocus, PasswordFlagIsRecorded) {
  FocusFixture f;
  std::get<interaction::TextEdit>(f.main().layout.records[1].interaction.value).password = true;
  // The capture keeps the text-input messages out of the test's output. It has to be ended before
  // the test returns, because gtest allows one stderr capture at a time.
  testing::internal::CaptureStderr();
  f.data.set_focus(K::main(), 2);
  EXPECT_TRUE(f.data.text_input_password);
  f.data.set_focus(K::main(), 1);
  EXPECT_FALSE(f.data.text_input_password);
  testing::internal::GetCapturedStderr();
}

// --- focus request ------------------------------------------------------------------------------------

struct RequestFixture : KeyFixture {
  // The wanted key sits on overlay 1 alone, at node 5 behind an unrelated button, and the main
  // surface has no records. The flags are cleared so that a request that finds nothing can be seen
  // raising them.
  RequestFixture() {
    draw::WidgetRecord search = field(5, "");
    search.key = "launcher/search";
    data.overlays.emplace(1, event_loop::SurfaceState{});
    data.overlays[1].layout.records = {button(1, "x"), search};
    data.view_flag = false;
    main().needs_relayout = false;
  }
};

TEST(FocusRequest, FindsTheKeyOnTheMainSurfaceFirstThenOverlays) {
  RequestFixture f;
  f.app->focus_answer = "launcher/search";
  testing::internal::CaptureStderr();
  event_loop::honour_focus_request(f.data);
  EXPECT_EQ(f.data.overlays[1].focus, 5u);
  EXPECT_TRUE(f.data.overlays[1].needs_relayout);
  EXPECT_FALSE(f.main().focus);

  // The same key now exists on both surfaces and the application still answers with it, so the
  // second request shows that the main surface wins over the overlay. The match is by key, not by
  // kind: this one is a button.
  draw::WidgetRecord same = KeyFixture::button(8, "m");
  same.key = "launcher/search";
  f.main().layout.records.push_back(same);
  event_loop::honour_focus_request(f.data);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.main().focus, 8u);
  EXPECT_FALSE(f.data.pending_focus);
}

// A key found on no surface is held in pending_focus, and a view rebuild and a relayout of the
// main surface are asked for, which gives the widget a chance to appear.
TEST(FocusRequest, MissingKeyIsKeptAndRetried) {
  RequestFixture f;
  f.app->focus_answer = "launcher/missing";
  event_loop::honour_focus_request(f.data);
  ASSERT_TRUE(f.data.pending_focus);
  EXPECT_STREQ(*f.data.pending_focus, "launcher/missing");
  EXPECT_TRUE(f.data.view_flag);
  EXPECT_TRUE(f.main().dirty);
  EXPECT_TRUE(f.main().needs_relayout);

  // The application no longer asks; the kept key is retried once the widget exists.
  f.app->focus_answer.reset();
  draw::WidgetRecord late = KeyFixture::button(3, "late");
  late.key = "launcher/missing";
  f.main().layout.records.push_back(late);
  event_loop::honour_focus_request(f.data);
  EXPECT_EQ(f.main().focus, 3u);
  EXPECT_FALSE(f.data.pending_focus);
}

// The fixture sets no focus answer and no key is pending, so the call must leave focus and rebuild
// flag alone.
TEST(FocusRequest, NothingAskedNothingDone) {
  RequestFixture f;
  event_loop::honour_focus_request(f.data);
  EXPECT_FALSE(f.main().focus);
  EXPECT_FALSE(f.data.view_flag);
}

}  // namespace
}  // namespace ovk

namespace ovk {
namespace {

TEST(SetFocus, WithoutASeatEveryFieldFocusSaysSo) {
  FocusFixture f;
  // A stand-in manager: with no seat it is never used, and it is let go without a destroy request.
  int stand_in = 0;
  f.data.globals.text_input_manager.reset(reinterpret_cast<zwp_text_input_manager_v3*>(&stand_in));
  testing::internal::CaptureStderr();
  f.data.set_focus(K::main(), 1);
  f.data.set_focus(K::main(), 2);
  f.data.set_focus(K::main(), 3);
  const std::string err = testing::internal::GetCapturedStderr();
  (void)f.data.globals.text_input_manager.release();
  // The manager is set here, so the message is about the seat instead of the manager. Three
  // focusings give two lines, because node 3 is a button.
  const std::string line = "ovk: activate_text_input: no seat available\n";
  EXPECT_EQ(err, line + line);
  EXPECT_FALSE(f.data.text_input);
}

// A rebuild that renumbers the widgets (a row appears above the fields): caret, selection, edit buffer,
// focus and the text menu stay with the widget that has the key, never with whatever took its number.
TEST(FollowWidgetIds, EditStateStaysWithTheKeyedWidget) {
  auto keyed = [](draw::NodeIndex node, const char* key) {
    draw::WidgetRecord r = KeyFixture::field(node, "");
    r.key = key;
    return r;
  };
  struct Case {
    const char* name;
    std::vector<draw::WidgetRecord> after;
    std::optional<draw::NodeIndex> want;  // where node 1's state is now
  };
  std::vector<Case> cases;
  // The state of "field" must go from node 1 to node 2, although node 1 still exists and now
  // belongs to "password".
  cases.push_back({"shifted_down", {keyed(1, "password"), keyed(2, "field")}, 2});
  cases.push_back({"same_place", {keyed(1, "field"), keyed(2, "password")}, 1});
  cases.push_back({"widget_gone", {keyed(1, "password")}, std::nullopt});
  for (Case& c : cases) {
    KeyFixture f;
    f.main().layout.records = {keyed(1, "field"), keyed(2, "password")};
    f.main().focus = 1;
    f.main().layout.cursors[1] = 3;
    f.main().layout.anchors[1] = 1;
    f.main().edit_buffers[1] = "typed";
    f.main().context_menu.emplace().widget = 1;
    // Has to be taken before the records are replaced, since it holds which key each node had in
    // the old layout.
    const event_loop::KeyedNodes before = event_loop::keyed_nodes(f.main());
    f.main().layout.records = std::move(c.after);  // what the next layout pass left
    // Cleared so that the flag checked below can only come from follow_widget_ids.
    f.main().needs_relayout = false;
    const bool moved = event_loop::follow_widget_ids(f.main(), before);
    // An empty want also differs from 1, so a vanished widget counts as a change just like a moved
    // one.
    EXPECT_EQ(moved, c.want != 1) << c.name;
    EXPECT_EQ(f.main().needs_relayout, c.want != 1) << c.name;
    EXPECT_EQ(f.main().focus, c.want) << c.name;
    const auto& s = f.main();
    // The sizes show that state is moved and not copied: after "shifted_down" one entry is left,
    // at node 2, and after "widget_gone" none.
    EXPECT_EQ(s.layout.cursors.size(), c.want ? 1u : 0u) << c.name;
    EXPECT_EQ(s.edit_buffers.size(), c.want ? 1u : 0u) << c.name;
    EXPECT_EQ(s.context_menu.has_value(), c.want.has_value()) << c.name;
    if (!c.want) continue;
    EXPECT_EQ(s.context_menu->widget, *c.want) << c.name;
    EXPECT_EQ(s.layout.cursors.at(*c.want), 3u) << c.name;
    EXPECT_EQ(s.layout.anchors.at(*c.want), 1u) << c.name;
    EXPECT_EQ(s.edit_buffers.at(*c.want), "typed") << c.name;
  }
}

TEST(FollowWidgetIds, UnkeyedWidgetsKeepTheirNumberUnlessAKeyedOneTookIt) {
  KeyFixture f;
  f.main().layout.records = {KeyFixture::field(1, "a"), KeyFixture::field(2, "b")};
  f.main().layout.cursors = {{1, 1}, {2, 1}};
  const event_loop::KeyedNodes before = event_loop::keyed_nodes(f.main());
  draw::WidgetRecord newcomer = KeyFixture::field(2, "");
  newcomer.key = "search";
  f.main().layout.records = {KeyFixture::field(1, "a"), newcomer, KeyFixture::field(3, "b")};
  EXPECT_TRUE(event_loop::follow_widget_ids(f.main(), before));
  // Node 2 now belongs to the keyed newcomer, so the old caret there is dropped. It does not
  // follow "b" to node 3, as "b" has no key to be found by. Node 1 keeps its caret.
  EXPECT_EQ(f.main().layout.cursors, (std::map<draw::NodeIndex, std::uint64_t>{{1, 1}}));
  // Nothing keyed on either side: a pass changes nothing.
  f.main().needs_relayout = false;
  // The one caret left is on unkeyed node 1 and the earlier map is empty, so nothing has to move
  // and no relayout is asked for.
  EXPECT_FALSE(event_loop::follow_widget_ids(f.main(), {}));
  EXPECT_FALSE(f.main().needs_relayout);
}

}  // namespace
}  // namespace ovk
