// What an input method sends, applied to a hand-made focused text field: committed strings and deletions
// around the caret (counted in bytes, rounded to whole characters) kept until done, which deletes first
// and then inserts.
#include <gtest/gtest.h>

#include <algorithm>

#include "../keyboard/key_fixture.hpp"
#include "event_loop/text_editing/utf8.hpp"
#include "event_loop/text_input.hpp"

namespace ovk {
namespace {

using event_loop::text_editing::END_OFFSET;
using test::KeyFixture;
using test::texts;
namespace ti = event_loop::text_input;

// One call to the text input code. Each kind reads its own fields: Commit takes the text, which
// may be null, Delete takes the byte counts before and after the caret, and Done takes nothing.
// Delete rows pass a null text merely to reach the counts.
struct Step {
  enum Kind { Commit, Delete, Done } kind;
  const char* text = nullptr;
  std::uint32_t before = 0;
  std::uint32_t after = 0;
};

struct InputCase {
  const char* name;
  const char* text;
  // Byte offsets into the text. Without a caret the cases expect editing at the end of the text:
  // "hello" with two bytes deleted before the caret leaves "hel". Without an anchor nothing is
  // selected.
  std::optional<std::uint64_t> caret;
  std::optional<std::uint64_t> anchor;
  bool select_on_focus;
  std::vector<Step> steps;
  std::optional<std::string> want;  // none: the field is untouched and nothing is queued
  // This and the message count are compared when `want` is set; rows without it carry zeros that
  // are not read. The anchor is held to the same offset. END_OFFSET is expected where the caret
  // stays pinned to the end instead of getting a plain offset.
  std::uint64_t want_caret;
  std::size_t want_messages;
};

class TextInputEvents : public ::testing::TestWithParam<InputCase> {};

TEST_P(TextInputEvents, EditTheFocusedField) {
  const InputCase& c = GetParam();
  KeyFixture f;
  f.focus_field(c.text, c.caret, c.anchor);
  // focus_field is not given this flag, so it is written into the focused field's record
  // afterwards, before the first step runs. std::get throws if that record is not a text edit.
  std::get<interaction::TextEdit>(f.main().layout.records[0].interaction.value).select_on_focus =
      c.select_on_focus;
  // Cleared after the setup, so that a flag found set below was raised by the steps.
  f.main().dirty = false;
  f.main().needs_relayout = false;
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case Step::Commit:
        ti::commit_string(f.data, s.text);
        break;
      case Step::Delete:
        ti::delete_surrounding(f.data, s.before, s.after);
        break;
      case Step::Done:
        ti::done(f.data);
        break;
    }
  }
  // "<no buffer>" and an empty queue show that no edit took place, not even one that gives the
  // same text. The caret is compared as an optional, so an unset one has to stay unset.
  if (!c.want) {
    EXPECT_EQ(f.text_of(), "<no buffer>");
    EXPECT_TRUE(f.data.pending.empty());
    EXPECT_EQ(f.caret(), c.caret);
    // Only done repaints the field, whatever it applied: nothing is marked before it.
    const bool done = std::any_of(c.steps.begin(), c.steps.end(), [](const Step& s) { return s.kind == Step::Done; });
    EXPECT_EQ(f.main().dirty, done);
    EXPECT_EQ(f.main().needs_relayout, done);
    return;
  }
  EXPECT_EQ(f.text_of(), *c.want);
  EXPECT_EQ(f.caret(), c.want_caret);
  // An edit leaves no selection behind: the anchor ends on the caret, also in rows that began
  // without an anchor.
  EXPECT_EQ(f.anchor(), c.want_caret);
  EXPECT_TRUE(f.main().dirty);
  EXPECT_TRUE(f.main().needs_relayout);
  // Asserted before back() is called, which needs a queue that is not empty. Where a row makes two
  // changes there are two messages, and just the last is compared, as it holds the final text.
  ASSERT_EQ(f.data.pending.size(), c.want_messages);
  EXPECT_EQ(texts(f.data.pending).back(), "changed:" + *c.want);
}

using S = Step;
// Deletions take whole characters. In delete_before_rounds_up_to_three_byte_char one byte back
// from 4 falls inside the last character, so all three of its bytes go and the caret lands on 1.
// In delete_removes_selection_first bytes 1 and 2 go first, leaving "hlo" with the caret at 1; one
// byte on each side then takes "h" and "l", leaving "o" with the caret at 0.
// commit_then_delete_mix goes from "hello" through "hel" to "help!", with one message for each
// change.
INSTANTIATE_TEST_SUITE_P(
    Table, TextInputEvents,
    ::testing::Values(
        InputCase{"commit_at_caret",
                  "ab",
                  1,
                  std::nullopt,
                  false,
                  {S{S::Commit, "\xC3\xA9"}, S{S::Done}},
                  "a\xC3\xA9"
                  "b",
                  3,
                  1},
        InputCase{
            "commit_replaces_selection", "hello", 1, 4, false, {S{S::Commit, "E"}, S{S::Done}}, "hEo", 2, 1},
        InputCase{"commit_empty_ignored",
                  "ab",
                  1,
                  std::nullopt,
                  false,
                  {S{S::Commit, ""}, S{S::Done}},
                  std::nullopt,
                  0,
                  0},
        InputCase{"commit_absent_ignored",
                  "ab",
                  1,
                  std::nullopt,
                  false,
                  {S{S::Commit, nullptr}, S{S::Done}},
                  std::nullopt,
                  0,
                  0},
        InputCase{"delete_before_rounds_up_to_three_byte_char",
                  "a\xE2\x82\xAC",
                  4,
                  std::nullopt,
                  false,
                  {S{S::Delete, nullptr, 1, 0}, S{S::Done}},
                  "a",
                  1,
                  1},
        InputCase{"delete_after_one_and_two_byte_chars",
                  "xa\xC3\xA9y",
                  1,
                  std::nullopt,
                  false,
                  {S{S::Delete, nullptr, 0, 2}, S{S::Done}},
                  "xy",
                  1,
                  1},
        InputCase{"delete_removes_selection_first",
                  "hello",
                  1,
                  3,
                  false,
                  {S{S::Delete, nullptr, 1, 1}, S{S::Done}},
                  "o",
                  0,
                  1},
        InputCase{"selection_alone_still_reported",
                  "hello",
                  1,
                  3,
                  false,
                  {S{S::Delete, nullptr, 0, 0}, S{S::Done}},
                  "hlo",
                  1,
                  1},
        InputCase{"select_on_focus_pins_caret_to_end",
                  "hello",
                  3,
                  std::nullopt,
                  true,
                  {S{S::Delete, nullptr, 1, 1}, S{S::Done}},
                  "heo",
                  END_OFFSET,
                  1},
        InputCase{"before_longer_than_text_removes_all",
                  "abc",
                  std::nullopt,
                  std::nullopt,
                  false,
                  {S{S::Delete, nullptr, 99, 0}, S{S::Done}},
                  "",
                  0,
                  1},
        InputCase{"caret_past_end_is_lowered",
                  "abc",
                  50,
                  std::nullopt,
                  false,
                  {S{S::Delete, nullptr, 1, 0}, S{S::Done}},
                  "ab",
                  2,
                  1},
        InputCase{"zero_lengths_change_nothing",
                  "abc",
                  1,
                  std::nullopt,
                  false,
                  {S{S::Delete, nullptr, 0, 0}, S{S::Done}},
                  std::nullopt,
                  0,
                  0},
        InputCase{"empty_text_changes_nothing",
                  "",
                  0,
                  std::nullopt,
                  false,
                  {S{S::Delete, nullptr, 3, 3}, S{S::Done}},
                  std::nullopt,
                  0,
                  0},
        // A word correction as the compositor relays it, commit first: the two bytes before the caret
        // go, then the new text takes their place.
        InputCase{"commit_then_delete_mix",
                  "hello",
                  std::nullopt,
                  std::nullopt,
                  false,
                  {S{S::Commit, "p!"}, S{S::Delete, nullptr, 2, 0}, S{S::Done}},
                  "help!",
                  5,
                  2},
        InputCase{"nothing_applies_before_done",
                  "ab",
                  1,
                  std::nullopt,
                  false,
                  {S{S::Commit, "x"}, S{S::Delete, nullptr, 1, 0}},
                  std::nullopt,
                  0,
                  0},
        InputCase{"a_later_commit_replaces_an_earlier_one",
                  "ab",
                  1,
                  std::nullopt,
                  false,
                  {S{S::Commit, "x"}, S{S::Commit, "yz"}, S{S::Done}},
                  "ayzb",
                  3,
                  1},
        InputCase{"each_group_applies_at_its_own_done",
                  "ab",
                  std::nullopt,
                  std::nullopt,
                  false,
                  {S{S::Commit, "c"}, S{S::Done}, S{S::Delete, nullptr, 1, 0}, S{S::Done}},
                  "ab",
                  2,
                  2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextInputEvents, NothingWithoutAFocusedWidget) {
  KeyFixture f;
  // The field is in the layout but has not been given focus: merely being there must not make it
  // receive the input.
  f.main().layout.records.push_back(KeyFixture::field(1, "abc"));
  f.main().dirty = false;
  ti::commit_string(f.data, "x");
  ti::delete_surrounding(f.data, 1, 1);
  ti::done(f.data);
  EXPECT_EQ(f.text_of(), "<no buffer>");
  EXPECT_TRUE(f.data.pending.empty());
  ti::entered(f.data);  // no text-input object: nothing is sent
}

TEST(TextInputEvents, DoneRepaintsTheKeyboardFocusSurface) {
  KeyFixture f;
  f.focus_field("abc", 1, std::nullopt);
  f.main().dirty = false;
  f.main().needs_relayout = false;
  // No commit or deletion came before, so this group is empty. It still marks the surface for
  // repaint and layout, yet it creates no edit buffer and so leaves the text alone.
  ti::done(f.data);
  EXPECT_TRUE(f.main().dirty);
  EXPECT_TRUE(f.main().needs_relayout);
  EXPECT_EQ(f.text_of(), "<no buffer>");
}

}  // namespace
}  // namespace ovk
