// Text field editing: insertion and deletion over the selection and multibyte text, caret keys over
// wrapped lines, word selection by pointing, the double-tap test and the clipboard shortcuts.
#include <gtest/gtest.h>

#include "event_loop/focus.hpp"
#include "event_loop/text_editing/cursor.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "event_loop/text_editing/selection.hpp"
#include "event_loop/text_editing/utf8.hpp"
#include "key_fixture.hpp"

namespace ovk {
namespace {

using event_loop::text_editing::END_OFFSET;
using test::KeyFixture;
using test::texts;
using K = SurfaceKey;

enum class Op { Insert, Type, Backspace, Delete };

struct EditCase {
  const char* name;
  const char* text;
  std::optional<std::uint64_t> caret;
  std::optional<std::uint64_t> anchor;
  Op op;
  const char* arg;                  // inserted or typed text
  std::optional<std::string> want;  // none: nothing changed, nothing queued
  std::uint64_t want_caret;
};

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, ChangesTextCaretAndQueuesOneChange) {
  const EditCase& c = GetParam();
  KeyFixture f;
  f.focus_field(c.text, c.caret, c.anchor);
  switch (c.op) {
    case Op::Insert:
      f.data.insert_text(K::main(), c.arg);
      break;
    case Op::Type:
      f.key('x', std::string(c.arg));
      break;
    case Op::Backspace:
      f.key(XKB_KEY_BackSpace);
      break;
    case Op::Delete:
      f.key(XKB_KEY_Delete);
      break;
  }
  if (!c.want) {
    EXPECT_EQ(f.text_of(), "<no buffer>");
    EXPECT_TRUE(f.data.pending.empty());
    EXPECT_EQ(f.caret(), c.caret);
    return;
  }
  EXPECT_EQ(f.text_of(), *c.want);
  EXPECT_EQ(f.caret(), c.want_caret);
  EXPECT_EQ(f.anchor(), c.want_caret);
  EXPECT_EQ(texts(f.data.pending), std::vector<std::string>{"changed:" + *c.want});
  EXPECT_TRUE(f.main().dirty);
  EXPECT_TRUE(f.main().needs_relayout);
}

constexpr auto none = std::nullopt;
INSTANTIATE_TEST_SUITE_P(
    Cases, Editing,
    ::testing::Values(
        EditCase{"insert_middle", "hello world", 5, 5, Op::Insert, ",", "hello, world", 6},
        EditCase{"insert_over_selection", "hello world", 5, 0, Op::Insert, "bye", "bye world", 3},
        EditCase{"insert_start", "ab", 0, none, Op::Insert, "X", "Xab", 1},
        EditCase{"insert_without_caret_goes_to_end", "ab", none, none, Op::Insert, "X", "abX", 3},
        EditCase{"insert_at_end_offset", "ab", END_OFFSET, END_OFFSET, Op::Insert, "X", "abX", 3},
        EditCase{"insert_multibyte_middle", "ab", 1, 1, Op::Insert, "ž", "ažb", 3},
        EditCase{"caret_inside_a_character_moves_to_its_start", "é", 1, 1, Op::Insert, "x", "xé", 1},
        EditCase{"empty_insertion_still_deletes_the_selection", "abc", 1, 3, Op::Insert, "", "a", 1},
        EditCase{"typed_text", "ab", 1, 1, Op::Type, "€", "a€b", 4},
        EditCase{"typed_delete_char_inserts_nothing", "ab", 1, 1, Op::Type, "\x7f", none, 0},
        EditCase{"typed_text_with_tab_inserts_nothing", "ab", 1, 1, Op::Type, "a\tb", none, 0},
        EditCase{"typed_c1_control_inserts_nothing", "ab", 1, 1, Op::Type, "\u0085", none, 0},
        EditCase{"backspace_at_start", "abc", 0, 0, Op::Backspace, "", none, 0},
        EditCase{"backspace_middle", "abc", 2, 2, Op::Backspace, "", "ac", 1},
        EditCase{"backspace_two_byte_character", "aéb", 3, 3, Op::Backspace, "", "ab", 1},
        EditCase{"backspace_without_caret_removes_last", "abé", none, none, Op::Backspace, "", "ab", 2},
        EditCase{"backspace_removes_only_the_selection", "abcd", 3, 1, Op::Backspace, "", "ad", 1},
        EditCase{"delete_at_end", "abc", 3, 3, Op::Delete, "", none, 0},
        EditCase{"delete_without_caret_is_at_end", "abc", none, none, Op::Delete, "", none, 0},
        EditCase{"delete_start", "abc", 0, 0, Op::Delete, "", "bc", 0},
        EditCase{"delete_multibyte", "éa", 0, 0, Op::Delete, "", "a", 0},
        EditCase{"delete_selection", "abcd", 1, 3, Op::Delete, "", "ad", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Editing, NothingWithoutAFocusedTextField) {
  KeyFixture f;
  f.main().layout.records.push_back(KeyFixture::button(1, "press"));
  f.main().focus = 1;
  f.data.insert_text(K::main(), "x");
  f.key(XKB_KEY_BackSpace);
  f.key('x', "x");
  EXPECT_TRUE(f.main().edit_buffers.empty());
  EXPECT_TRUE(f.data.pending.empty());
  EXPECT_FALSE(f.data.delete_selection(K::main()));
}

TEST(Editing, DeleteSelectionWithoutSelectionLeavesTheBuffer) {
  KeyFixture f;
  f.focus_field("abcdef", 3, 3);
  f.main().edit_buffers[1] = "abcdef";
  EXPECT_FALSE(f.data.delete_selection(K::main()));
  EXPECT_EQ(f.text_of(), "abcdef");
  EXPECT_FALSE(f.data.selected_text(K::main()));
  f.main().layout.anchors[1] = END_OFFSET;
  EXPECT_EQ(f.data.selected_text(K::main()), "def");
}

TEST(Editing, SelectOnFocusFieldReplacesEverythingAndKeepsTheCaretAtTheEnd) {
  KeyFixture f;
  draw::WidgetRecord r = KeyFixture::field(1, "search");
  std::get<interaction::TextEdit>(r.interaction.value).select_on_focus = true;
  f.main().layout.records.push_back(r);
  f.data.set_focus(K::main(), 1);
  EXPECT_EQ(f.caret(), END_OFFSET);
  EXPECT_EQ(f.anchor(), 0u);
  f.key('q', "q");
  EXPECT_EQ(f.text_of(), "q");
  f.key('w', "w");
  EXPECT_EQ(f.text_of(), "qw");
  EXPECT_EQ(f.caret(), END_OFFSET);
  EXPECT_EQ(f.anchor(), END_OFFSET);
  f.key(XKB_KEY_BackSpace);
  EXPECT_EQ(f.text_of(), "q");
  EXPECT_EQ(f.caret(), END_OFFSET);
}

// Deleting a selection leaves the caret where the selection was, also in a field that pins its caret to
// the end after other edits; typing over a selection therefore puts the text in its place.
TEST(Editing, SelectOnFocusFieldDeletesASelectionInPlace) {
  struct Case {
    const char* name;
    std::uint32_t key;
    const char* typed;
    std::string want;
    std::uint64_t want_caret;
  };
  const Case cases[] = {
      {"backspace", XKB_KEY_BackSpace, nullptr, "sech", 2},
      {"delete", XKB_KEY_Delete, nullptr, "sech", 2},
      {"typing", 'x', "x", "sexch", END_OFFSET},
  };
  for (const Case& c : cases) {
    KeyFixture f;
    draw::WidgetRecord r = KeyFixture::field(1, "search");
    std::get<interaction::TextEdit>(r.interaction.value).select_on_focus = true;
    f.main().layout.records.push_back(r);
    f.main().focus = 1;
    f.main().layout.cursors[1] = 2;
    f.main().layout.anchors[1] = 4;
    f.key(c.key, c.typed ? std::optional<std::string>(c.typed) : std::nullopt);
    EXPECT_EQ(f.text_of(), c.want) << c.name;
    EXPECT_EQ(f.caret(), c.want_caret) << c.name;
    EXPECT_EQ(f.anchor(), c.want_caret) << c.name;
    EXPECT_EQ(texts(f.data.pending), std::vector<std::string>{"changed:" + c.want}) << c.name;
  }
}

// --- caret keys ---------------------------------------------------------------------------------------

struct CaretCase {
  const char* name;
  const char* text;
  bool multiline;
  std::optional<std::uint64_t> caret;
  std::optional<std::uint64_t> anchor;
  std::uint32_t key;
  bool shift;
  std::uint64_t want_caret;
  std::uint64_t want_anchor;
};

class CaretKeys : public ::testing::TestWithParam<CaretCase> {};

TEST_P(CaretKeys, MoveCaretAndAnchor) {
  const CaretCase& c = GetParam();
  KeyFixture f;
  f.focus_field(c.text, c.caret, c.anchor, c.multiline);
  f.data.shift = c.shift;
  f.key(c.key);
  EXPECT_EQ(f.caret(), c.want_caret);
  EXPECT_EQ(f.anchor(), c.want_anchor);
  EXPECT_TRUE(f.data.pending.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaretKeys,
    ::testing::Values(
        CaretCase{"left_collapses_to_selection_start", "abcdef", false, 4, 1, XKB_KEY_Left, false, 1, 1},
        CaretCase{"right_collapses_to_selection_end", "abcdef", false, 1, 4, XKB_KEY_Right, false, 4, 4},
        CaretCase{"shift_left_keeps_anchor", "abcdef", false, 5, 5, XKB_KEY_Left, true, 4, 5},
        CaretCase{"left_after_shift_left_collapses", "abcdef", false, 4, 5, XKB_KEY_Left, false, 4, 4},
        CaretCase{"left_over_two_bytes", "aé", false, 3, 3, XKB_KEY_Left, false, 1, 1},
        CaretCase{"right_over_two_bytes", "éa", false, 0, 0, XKB_KEY_Right, false, 2, 2},
        CaretCase{"shift_right_extends", "abc", false, 1, 1, XKB_KEY_Right, true, 2, 1},
        CaretCase{"left_at_start_stays", "abc", false, 0, 0, XKB_KEY_Left, false, 0, 0},
        CaretCase{"right_at_end_stays", "abc", false, 3, 3, XKB_KEY_Right, false, 3, 3},
        CaretCase{"home_single_line", "abc def", false, 5, 5, XKB_KEY_Home, false, 0, 0},
        CaretCase{"end_single_line", "abc def", false, 1, 1, XKB_KEY_End, false, 7, 7},
        CaretCase{"home_multiline_unpainted", "ab\ncd", true, 4, 4, XKB_KEY_Home, false, 3, 3},
        CaretCase{"end_multiline_unpainted", "ab\ncd", true, 4, 4, XKB_KEY_End, false, 5, 5},
        CaretCase{"end_first_line_stops_at_newline", "ab\ncd", true, 0, 0, XKB_KEY_End, false, 2, 2},
        CaretCase{"shift_home_keeps_anchor", "ab\ncd", true, 5, 5, XKB_KEY_Home, true, 3, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// "aaa aaa aaa" in a field whose wrap width holds "aaa " but not "aaa a": the field wraps it into
// "aaa " | "aaa " | "aaa", and every character is as wide as the next, so a column is a character count.
struct WrappedFixture : KeyFixture {
  explicit WrappedFixture(std::string text = "aaa aaa aaa", std::uint64_t caret = 0) {
    focus_field(std::move(text), caret, caret, true);
    main().canvas.emplace(render::SoftwareCanvas(4, 4));
    main().layout.records[0].rect.width = 40 + main().canvas->measure_text("aaa ", nullptr, 16) + 1;
    // A list beside the field, to see where Up and Down go when the caret cannot move.
    main().layout.records.push_back(KeyFixture::list_item(7, "item"));
    main().layout.scroll_regions.push_back(draw::ScrollRegion{Rect{0, 0, 100, 100}, 6});
    main().layout.nav_items[6] = {draw::NavItem{7, 0, 20}};
  }
};

struct LineCase {
  const char* name;
  std::uint64_t caret;
  std::uint32_t key;
  bool shift;
  std::uint64_t want_caret;
  std::uint64_t want_anchor;
  bool navigates_list;
};

class WrappedLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(WrappedLines, MoveOverTheLinesTheFieldWrapsItsTextInto) {
  const LineCase& c = GetParam();
  WrappedFixture f("aaa aaa aaa", c.caret);
  f.data.shift = c.shift;
  f.key(c.key);
  EXPECT_EQ(f.caret(), c.want_caret);
  EXPECT_EQ(f.anchor(), c.want_anchor);
  EXPECT_EQ(f.main().hovered.has_value(), c.navigates_list);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrappedLines,
    ::testing::Values(LineCase{"up_keeps_column", 10, XKB_KEY_Up, false, 6, 6, false},
                      LineCase{"down_keeps_column", 6, XKB_KEY_Down, false, 10, 10, false},
                      LineCase{"down_to_a_shorter_line", 7, XKB_KEY_Down, false, 11, 11, false},
                      LineCase{"shift_up_keeps_anchor", 6, XKB_KEY_Up, true, 2, 6, false},
                      LineCase{"up_on_first_line_navigates", 1, XKB_KEY_Up, false, 1, 1, true},
                      LineCase{"down_on_last_line_navigates", 9, XKB_KEY_Down, false, 9, 9, true},
                      LineCase{"home_of_a_wrapped_line", 6, XKB_KEY_Home, false, 4, 4, false},
                      LineCase{"end_of_a_wrapped_line", 5, XKB_KEY_End, false, 8, 8, false},
                      LineCase{"shift_end_keeps_anchor", 9, XKB_KEY_End, true, 11, 9, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A password shown in clear in a multi-line field is painted wrapped, and its caret keys follow; a field
// shown on one line (a single-line one, or a masked password) goes to the list.
TEST(WrappedLines, ARevealedPasswordFollowsItsLinesAOneLineFieldGoesToTheList) {
  struct Case {
    const char* name;
    bool password;
    bool multiline_view;
    std::uint64_t after_up;
    std::optional<draw::NodeIndex> hovered;
    std::uint64_t after_home;
  } cases[] = {
      {"revealed multi-line password", true, true, 2, std::nullopt, 0},
      {"masked password", true, false, 6, 7, 0},
      {"single-line field", false, false, 6, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrappedFixture f("aaa aaa aaa", 6);
    auto& t = std::get<interaction::TextEdit>(f.main().layout.records[0].interaction.value);
    t.password = c.password;
    t.multiline_view = c.multiline_view;
    f.key(XKB_KEY_Up);
    EXPECT_EQ(f.caret(), c.after_up);
    EXPECT_EQ(f.main().hovered, c.hovered);
    // On one line Home goes by line feeds alone: the whole text is one line. Wrapped, the caret is on the
    // first line after Up.
    f.key(XKB_KEY_Home);
    EXPECT_EQ(f.caret(), c.after_home);
  }
  // End on the middle line of the revealed password stops at that line's end, not the text's.
  WrappedFixture f("aaa aaa aaa", 5);
  std::get<interaction::TextEdit>(f.main().layout.records[0].interaction.value).password = true;
  f.key(XKB_KEY_End);
  EXPECT_EQ(f.caret(), 8u);
}

TEST(WrappedLines, LineFeedsBreakTheLinesToo) {
  WrappedFixture f("aaa\na\naaaa", 2);
  f.key(XKB_KEY_Down);
  EXPECT_EQ(f.caret(), 5u);  // "a" is shorter: its end
  f.key(XKB_KEY_Down);
  EXPECT_EQ(f.caret(), 7u);
  f.key(XKB_KEY_Up);
  f.key(XKB_KEY_Up);
  EXPECT_EQ(f.caret(), 1u);
}

// --- pointing -----------------------------------------------------------------------------------------

struct WordCase {
  const char* text;
  std::size_t offset;
  std::size_t start;
  std::size_t end;
};

TEST(WordBounds, Table) {
  const WordCase cases[] = {
      {"foo_bar baz", 2, 0, 7},
      {"foo_bar baz", 7, 0, 7},
      {"foo_bar baz", 8, 8, 11},
      {"a  b", 2, 2, 2},
      {"", 0, 0, 0},
      {"žťů x", 2, 0, 6},
      {"ab12 x", 99, 5, 6},
      {"a, b", 2, 2, 2},
      {"αβγ.δ", 2, 0, 6},
      // The vowel sign U+0947 is a combining mark (no letter) but Alphabetic: it stays inside the word.
      {"नेम", 0, 0, 9},
      {"नेम नि", 6, 0, 9},
      {"x ٣٤ y", 2, 2, 6},  // Arabic-Indic digits are Numeric
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(event_loop::text_editing::word_bounds_at(c.text, c.offset), std::pair(c.start, c.end))
        << c.text << " @" << c.offset;
  }
}

// "foo_bar baz" in a plain field on a canvas; points go by the widths of the text as the field lays it
// out (20 px from its left edge, not scrolled).
struct PointFixture : KeyFixture {
  PointFixture() {
    focus_field("foo_bar baz", 1, 1);
    main().canvas.emplace(render::SoftwareCanvas(4, 4));
  }
  // Just right of the boundary after `prefix`.
  float after(const char* prefix) { return 20 + main().canvas->measure_text(prefix, nullptr, field_px()) + 1; }
  float field_px() { return render::responsive_font_px(*main().canvas, 16); }
};

TEST(Pointing, PlaceSelectWordAndExtend) {
  PointFixture f;
  f.data.place_caret_at(K::main(), 1, f.after("foo"), 5);
  EXPECT_EQ(f.caret(), 3u);
  EXPECT_EQ(f.anchor(), 3u);
  f.data.extend_selection_to(K::main(), 1, f.after("foo_bar ba"), 5);
  EXPECT_EQ(f.caret(), 10u);
  EXPECT_EQ(f.anchor(), 3u);
  f.data.select_word_at(K::main(), 1, f.after("foo_bar b"), 5);
  EXPECT_EQ(f.anchor(), 8u);
  EXPECT_EQ(f.caret(), 11u);
  EXPECT_EQ(f.data.selected_text(K::main()), "baz");
  // Left of the text and beyond its end.
  f.data.place_caret_at(K::main(), 1, 2, 5);
  EXPECT_EQ(f.caret(), 0u);
  f.data.extend_selection_to(K::main(), 1, 400, 5);
  EXPECT_EQ(f.caret(), 11u);
  EXPECT_EQ(f.anchor(), 0u);
}

TEST(Pointing, NothingForPinnedFieldsUnpaintedSurfacesOrOtherWidgets) {
  {
    PointFixture f;
    std::get<interaction::TextEdit>(f.main().layout.records[0].interaction.value).select_on_focus = true;
    f.data.place_caret_at(K::main(), 1, f.after("foo"), 5);
    EXPECT_EQ(f.caret(), 1u);
  }
  {
    PointFixture f;
    const float x = f.after("foo");
    f.main().canvas.reset();
    f.data.select_word_at(K::main(), 1, x, 5);
    EXPECT_EQ(f.caret(), 1u);
  }
  {
    PointFixture f;
    f.main().layout.records.push_back(KeyFixture::button(2, "b"));
    f.data.place_caret_at(K::main(), 2, f.after("foo"), 5);
    f.data.place_caret_at(K::main(), 9, f.after("foo"), 5);
    EXPECT_FALSE(f.main().layout.cursors.contains(2));
    EXPECT_FALSE(f.main().layout.cursors.contains(9));
  }
}

TEST(Snapshot, CurrentTextAndFlags) {
  KeyFixture f;
  f.focus_field("view text", 4, std::nullopt, true);
  f.main().edit_buffers[1] = "edited";
  auto snap = f.data.text_field_snapshot(K::main(), 1);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->text, "edited");
  EXPECT_TRUE(snap->multiline);
  EXPECT_EQ(snap->caret, 4u);
  EXPECT_FALSE(snap->anchor);
  EXPECT_EQ(snap->rect, (Rect{0, 0, 200, 40}));
  EXPECT_FALSE(snap->masked);
  EXPECT_FALSE(snap->reveal_toggle);
  EXPECT_FALSE(f.data.text_field_snapshot(K::main(), 2));
  // A hidden password with its eye, and the caret its last paint drew.
  auto& rec = f.main().layout.records[0];
  auto& t = std::get<interaction::TextEdit>(rec.interaction.value);
  t.password = t.masked = true;
  t.toggle = test::msg("eye");
  rec.painted_caret = 2;
  snap = f.data.text_field_snapshot(K::main(), 1);
  ASSERT_TRUE(snap);
  EXPECT_TRUE(snap->password);
  EXPECT_TRUE(snap->masked);
  EXPECT_TRUE(snap->reveal_toggle);
  EXPECT_EQ(snap->painted_caret, 2u);
}

// --- shortcuts ----------------------------------------------------------------------------------------

TEST(Shortcuts, SelectAllCopyCutPaste) {
  KeyFixture f;
  f.focus_field("aébcd", 2, 2);
  f.data.ctrl = true;
  f.key(XKB_KEY_a);
  EXPECT_EQ(f.anchor(), 0u);
  EXPECT_EQ(f.caret(), 6u);
  EXPECT_TRUE(f.data.pending.empty());

  f.main().layout.cursors[1] = 3;
  f.main().layout.anchors[1] = 1;
  f.key(XKB_KEY_C);
  EXPECT_EQ(f.data.clipboard_text, "é");
  EXPECT_EQ(f.text_of(), "<no buffer>");

  f.main().layout.cursors[1] = 4;
  f.main().layout.anchors[1] = 6;
  f.key(XKB_KEY_x);
  EXPECT_EQ(f.data.clipboard_text, "cd");
  EXPECT_EQ(f.text_of(), "aéb");
  EXPECT_EQ(texts(f.data.pending), std::vector<std::string>{"changed:aéb"});

  f.main().layout.cursors[1] = 0;
  f.main().layout.anchors[1] = 0;
  f.key(XKB_KEY_v);
  EXPECT_EQ(f.text_of(), "cdaéb");
  EXPECT_EQ(f.caret(), 2u);
}

TEST(Shortcuts, NoSelectionOrEmptyClipboardChangesNothing) {
  KeyFixture f;
  f.focus_field("abc", 1, 1);
  f.data.clipboard_text = "kept";
  f.data.ctrl = true;
  f.key(XKB_KEY_c);
  f.key(XKB_KEY_x);
  EXPECT_EQ(f.data.clipboard_text, "kept");
  f.data.clipboard_text.clear();
  f.key(XKB_KEY_v);
  EXPECT_EQ(f.text_of(), "<no buffer>");
  EXPECT_TRUE(f.data.pending.empty());
  EXPECT_TRUE(f.app->asked.empty());
}

// A masked password never reaches the clipboard: copy and cut leave clipboard and text alone; revealed,
// the field copies like any other. Paste and select all still work on it.
TEST(Shortcuts, MaskedPasswordIsNeitherCopiedNorCut) {
  struct Case {
    const char* name;
    bool masked;
    std::uint32_t key;
    std::string want_clipboard;
    std::string want_text;
  };
  const Case cases[] = {{"copy_masked", true, XKB_KEY_c, "kept", "<no buffer>"},
                        {"cut_masked", true, XKB_KEY_x, "kept", "<no buffer>"},
                        {"copy_revealed", false, XKB_KEY_c, "secret", "<no buffer>"},
                        {"cut_revealed", false, XKB_KEY_x, "secret", ""}};
  for (const Case& c : cases) {
    KeyFixture f;
    f.focus_field("secret", 6, 0);
    auto& t = std::get<interaction::TextEdit>(f.main().layout.records[0].interaction.value);
    t.password = true;
    t.masked = c.masked;
    f.data.clipboard_text = "kept";
    f.data.ctrl = true;
    f.key(c.key);
    EXPECT_EQ(f.data.clipboard_text, c.want_clipboard) << c.name;
    EXPECT_EQ(f.text_of(), c.want_text) << c.name;
    // Nor does the way the context menu cuts.
    f.main().layout.cursors[1] = 6;
    f.main().layout.anchors[1] = 0;
    f.data.clipboard_text = "kept";
    if (c.masked) {
      f.data.cut_selection(SurfaceKey::main());
      EXPECT_EQ(f.data.clipboard_text, "kept") << c.name;
    }
  }
  KeyFixture f;
  f.focus_field("", std::nullopt, std::nullopt);
  std::get<interaction::TextEdit>(f.main().layout.records[0].interaction.value).masked = true;
  f.data.clipboard_text = "pasted";
  f.data.ctrl = true;
  f.key(XKB_KEY_v);
  EXPECT_EQ(f.text_of(), "pasted");
}

TEST(Shortcuts, OtherCtrlLettersOnlyAskTheApplication) {
  KeyFixture f;
  f.focus_field("abc", 1, 1);
  f.data.ctrl = true;
  f.key(XKB_KEY_z, "z");
  EXPECT_EQ(f.text_of(), "<no buffer>");
  EXPECT_EQ(f.app->asked, std::vector<std::uint32_t>{XKB_KEY_z});
}

TEST(Shortcuts, NothingOnOtherWidgets) {
  KeyFixture f;
  f.main().layout.records.push_back(KeyFixture::button(1, "b"));
  f.main().focus = 1;
  f.data.clipboard_text = "x";
  f.data.ctrl = true;
  f.key(XKB_KEY_v);
  f.key(XKB_KEY_a);
  EXPECT_TRUE(f.main().edit_buffers.empty());
  EXPECT_TRUE(f.main().layout.cursors.empty());
  EXPECT_TRUE(f.data.pending.empty());
}

TEST(EditBuffers, EmptiedOnEverySurfaceWhoseRecordsAreCurrent) {
  KeyFixture f;
  f.main().edit_buffers[1] = "a";
  f.main().needs_relayout = false;
  f.data.overlays.emplace(3, event_loop::SurfaceState{});
  f.data.overlays[3].edit_buffers[2] = "b";
  f.data.overlays[3].needs_relayout = false;
  f.data.clear_edit_buffers();
  EXPECT_TRUE(f.main().edit_buffers.empty());
  EXPECT_TRUE(f.data.overlays[3].edit_buffers.empty());
}

// Keys typed while the surface waits for its frame: the records still hold the text from before, so the
// buffer must carry every key until a layout pass has taken the application's text. Emptying it at the
// turn's end lost the keys of the turns before ("héllo wör" then "l" gave "hél").
TEST(EditBuffers, KeptUntilTheLayoutPassTakesTheNewText) {
  KeyFixture f;
  f.focus_field("hé", std::nullopt, std::nullopt);
  f.main().needs_relayout = false;
  f.key('l', "l");              // marks the surface for relayout
  f.data.clear_edit_buffers();  // the turn ends; no paint yet
  f.key('l', "l");
  EXPECT_EQ(f.text_of(), "héll");
  // The pass ran: the records are the application's now, and the buffer goes.
  const event_loop::KeyedNodes before = event_loop::keyed_nodes(f.main());
  std::get<interaction::TextEdit>(f.main().layout.records[0].interaction.value).text = "héll";
  f.main().needs_relayout = false;
  event_loop::after_layout_pass(f.main(), before, true);
  EXPECT_TRUE(f.main().edit_buffers.empty());
  // A paint that ran no pass (its buffer was busy) keeps it.
  f.key('o', "o");
  event_loop::after_layout_pass(f.main(), before, true);
  EXPECT_EQ(f.text_of(), "héllo");
}

}  // namespace
}  // namespace ovk
