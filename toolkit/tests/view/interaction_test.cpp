/*
 * Checks how an element is reduced to an interaction and what can be taken out of it.
 * Interaction::from_element picks the kind and carries over messages, callables and state;
 * press_message and change_message then work on that interaction without the element. Messages are
 * compared by the identity of their shared value, so two that carry equal numbers are still told
 * apart. The tables cover which kinds have a press, when a pressable only stops presses, and how a
 * password toggle affects masking.
 */
#include "ovk/element/interaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovk {
namespace {

using IK = Interaction::Kind;

Message msg(int v) {
  return Message::of(v);
}

// A clone shares the message's value, so identity shows which message was taken.
bool same(const std::optional<Message>& got, const Message& want) {
  // The null check matters: two messages that hold no int would both give a null pointer and
  // compare equal. The pointers are compared, not the numbers, so another message made from the
  // same int does not pass.
  return got && got->get<int>() != nullptr && got->get<int>() == want.get<int>();
}

TEST(FromElement, ButtonClonesItsThreeMessagesAndHasNoEscape) {
  Message p = msg(1), l = msg(2), d = msg(3);
  Interaction i = Interaction::from_element(element::Button{
      .content = ButtonLabel{"Go"}, .press = p, .long_press = l, .drag_start = d, .repeat = true});
  const auto* b = i.as<interaction::Button>();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->repeat);
  EXPECT_TRUE(same(b->press, p));
  EXPECT_TRUE(same(b->long_press, l));
  EXPECT_TRUE(same(b->drag_start, d));
  EXPECT_FALSE(b->escape);
  // press_message answers with the press alone, not with the long press or drag start that the
  // button also carries.
  EXPECT_TRUE(same(Interaction::press_message(i), p));
}

// A pressable yields the same Button interaction as a labelled button but can also carry an escape
// message. Being inert does not take its messages away.
TEST(FromElement, PressableIsAButtonWithAllFourMessages) {
  Message p = msg(1), l = msg(2), d = msg(3), e = msg(4);
  Interaction i = Interaction::from_element(
      element::Pressable{.press = p, .long_press = l, .drag_start = d, .escape = e, .inert = true});
  const auto* b = i.as<interaction::Button>();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->repeat);
  EXPECT_TRUE(same(b->press, p));
  EXPECT_TRUE(same(b->long_press, l));
  EXPECT_TRUE(same(b->drag_start, d));
  EXPECT_TRUE(same(b->escape, e));
}

// The interaction is still a Button although all four messages are absent, so the kind alone does
// not tell whether a press does anything; the message has to be looked at.
TEST(FromElement, PressableWithoutMessagesHasNothingToPress) {
  Interaction i = Interaction::from_element(element::Pressable{.inert = true});
  const auto* b = i.as<interaction::Button>();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->press || b->long_press || b->drag_start || b->escape);
  EXPECT_FALSE(Interaction::press_message(i));
}

// Only an inert pressable with nothing of its own to do on a press merely stops presses; a label button
// without a press stays a button (a disabled one), and a pressable that is not inert is recorded only
// for a message it has.
TEST(FromElement, OnlyAnInertPressableWithNothingToDoMerelyStopsPresses) {
  struct Case {
    const char* name;
    Element element;
    // True when inert is set and press, long press and drag start are all absent. An escape
    // message does not count as something to do on a press.
    bool only_stops_presses;
  };
  const Case cases[] = {
      {"inert", element::Pressable{.inert = true}, true},
      {"inert with an escape", element::Pressable{.escape = msg(1), .inert = true}, true},
      {"inert with a press", element::Pressable{.press = msg(1), .inert = true}, false},
      {"inert with a long press", element::Pressable{.long_press = msg(1), .inert = true}, false},
      {"inert with a drag start", element::Pressable{.drag_start = msg(1), .inert = true}, false},
      {"an escape only, not inert", element::Pressable{.escape = msg(1)}, false},
      {"a label button without a press", element::Button{.content = ButtonLabel{"Go"}}, false},
  };
  for (const Case& c : cases) {
    const Interaction i = Interaction::from_element(c.element);
    const auto* b = i.as<interaction::Button>();
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->only_stops_presses, c.only_stops_presses) << c.name;
  }
}

// has_press is false both for kinds without a press message and for pressable kinds whose message
// is absent, so the kind is checked separately.
struct PressCase {
  const char* name;
  Element element;
  IK kind;
  bool has_press;
};

class PressMessage : public ::testing::TestWithParam<PressCase> {};

// Every case that has a press carries the message 42.
TEST_P(PressMessage, IsTheFirstMessageOfPressableKinds) {
  const PressCase& c = GetParam();
  Interaction i = Interaction::from_element(c.element);
  EXPECT_EQ(i.kind(), c.kind);
  std::optional<Message> got = Interaction::press_message(i);
  ASSERT_EQ(got.has_value(), c.has_press);
  if (got) {
    EXPECT_EQ(*got->get<int>(), 42);
  }
}

// This callable answers with 0. The press cases expect 42, so an answer taken from a callable
// would not pass as a press.
SliderFn slider_fn() {
  return SliderFn([](float) -> std::optional<Message> { return Message::of(0); });
}
TextChangeFn text_fn() {
  return TextChangeFn([](std::string) -> std::optional<Message> { return Message::of(0); });
}

// A long press, a submit message and change callables do not count as a press, even where the
// message is 42. The container row shows that from_element looks at the element itself and not at
// its children: the pressable inside has a press, yet the container yields None.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PressMessage,
    ::testing::Values(
        PressCase{"switch_on", element::Switch{.toggle = msg(42), .on = true}, IK::Switch, true},
        PressCase{"switch_without_toggle", element::Switch{.on = true}, IK::Switch, false},
        PressCase{"checkbox", element::Checkbox{.toggle = msg(42)}, IK::Checkbox, true},
        PressCase{"radio", element::Radio{.select = msg(42)}, IK::Radio, true},
        PressCase{"list_item", element::ListItem{.title = "x", .press = msg(42)}, IK::ListItem, true},
        PressCase{"icon_button", element::IconButton{.press = msg(42)}, IK::IconButton, true},
        PressCase{"icon_button_disabled", element::IconButton{}, IK::IconButton, false},
        PressCase{"button_long_press_only", element::Button{.long_press = msg(42)}, IK::Button, false},
        PressCase{"text_edit_with_callables", element::TextEdit{.submit = msg(42), .on_change = text_fn()},
                  IK::TextEdit, false},
        PressCase{"slider_with_callables",
                  element::Slider{.on_change = slider_fn(), .on_release = slider_fn()}, IK::Slider, false},
        PressCase{"vertical_slider", element::VerticalSlider{.on_change = slider_fn()}, IK::Slider, false},
        PressCase{"text_is_passive", element::Text{.text = "t"}, IK::None, false},
        PressCase{"container_is_passive", element::Container{.child = element::Pressable{.press = msg(42)}},
                  IK::None, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FromElement, TogglesCarryTheirState) {
  Message t = msg(9);
  auto sw = Interaction::from_element(element::Switch{.toggle = t, .on = true});
  EXPECT_TRUE(sw.as<interaction::Switch>()->on);
  EXPECT_TRUE(same(sw.as<interaction::Switch>()->message, t));
  auto cb = Interaction::from_element(element::Checkbox{.toggle = t, .checked = true});
  EXPECT_TRUE(cb.as<interaction::Checkbox>()->checked);
  auto rd = Interaction::from_element(element::Radio{.select = t, .selected = true});
  EXPECT_TRUE(rd.as<interaction::Radio>()->selected);
  EXPECT_TRUE(same(rd.as<interaction::Radio>()->message, t));
}

// Both slider kinds become one interaction, told apart by the vertical flag. No thumb is given
// here: it follows from the kind, 24 for the horizontal slider and 0 for the vertical one.
TEST(FromElement, SlidersShareCallablesAndSetTheThumb) {
  SliderFn change = slider_fn(), release = slider_fn();
  auto h =
      Interaction::from_element(element::Slider{.on_change = change, .on_release = release, .value = 0.3f});
  const auto* hs = h.as<interaction::Slider>();
  ASSERT_NE(hs, nullptr);
  EXPECT_FALSE(hs->vertical);
  EXPECT_EQ(hs->value, 0.3f);
  EXPECT_EQ(hs->thumb, 24);
  EXPECT_TRUE(hs->on_change == change);
  EXPECT_TRUE(hs->on_release == release);

  auto v = Interaction::from_element(element::VerticalSlider{.on_change = change, .value = 0.7f});
  const auto* vs = v.as<interaction::Slider>();
  ASSERT_NE(vs, nullptr);
  EXPECT_TRUE(vs->vertical);
  EXPECT_EQ(vs->value, 0.7f);
  EXPECT_EQ(vs->thumb, 0);
  EXPECT_TRUE(vs->on_change == change);
  EXPECT_FALSE(vs->on_release);
}

struct TextEditCase {
  const char* name;
  bool password;
  bool multiline;
  std::optional<bool> toggle_revealed;  // absent: no reveal toggle
  bool want_password;
  bool want_multiline_view;
};

class TextEditMasking : public ::testing::TestWithParam<TextEditCase> {};

// password comes out true if the element asks for it or has a toggle at all, revealed or not. The
// multiline view needs multiline and a text that shows: one revealed by its toggle, or one with
// neither toggle nor password. So password false, multiline true and a revealed toggle give true
// and true, while a hidden toggle gives true and false.
TEST_P(TextEditMasking, ToggleDecidesWhetherTheTextShows) {
  const TextEditCase& c = GetParam();
  element::TextEdit e;
  e.password = c.password;
  e.multiline = c.multiline;
  Message toggle = msg(5);
  // Tests for presence, not for the value: a toggle holding false is still a toggle, in its hidden
  // state.
  if (c.toggle_revealed) e.password_toggle = PasswordToggle{*c.toggle_revealed, toggle};
  auto i = Interaction::from_element(e);
  const auto* t = i.as<interaction::TextEdit>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->password, c.want_password);
  EXPECT_EQ(t->multiline_view, c.want_multiline_view);
  EXPECT_EQ(t->toggle.has_value(), c.toggle_revealed.has_value());
  if (c.toggle_revealed) {
    EXPECT_TRUE(same(t->toggle, toggle));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEditMasking,
    ::testing::Values(TextEditCase{"plain_single", false, false, std::nullopt, false, false},
                      TextEditCase{"plain_multiline", false, true, std::nullopt, false, true},
                      TextEditCase{"password_multiline_stays_masked", true, true, std::nullopt, true, false},
                      TextEditCase{"revealed_toggle_without_password", false, true, true, true, true},
                      TextEditCase{"hidden_toggle", false, true, false, true, false},
                      TextEditCase{"revealed_toggle_single_line", true, false, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FromElement, TextEditCopiesItsFields) {
  TextChangeFn change = text_fn();
  Message submit = msg(3);
  element::TextEdit e;
  e.text = "abc";
  e.align = TextAlign::End;
  e.select_on_focus = true;
  e.size = Length::rem(1);
  e.on_change = change;
  e.submit = submit;
  auto i = Interaction::from_element(e);
  const auto* t = i.as<interaction::TextEdit>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text, "abc");
  EXPECT_EQ(t->align, TextAlign::End);
  EXPECT_TRUE(t->select_on_focus);
  EXPECT_EQ(t->size, Length::rem(1));
  EXPECT_TRUE(t->on_change == change);
  EXPECT_TRUE(same(t->submit, submit));
  EXPECT_FALSE(t->toggle);
}

TEST(ChangeMessage, CallsTheCallableWithAnOwnedCopy) {
  std::vector<std::string> seen;
  element::TextEdit e;
  e.text = "old";
  // The parameter is taken by value, so appending changes this call's copy alone: typed stays
  // "new" while the message carries "new!".
  e.on_change = TextChangeFn([&seen](std::string s) -> std::optional<Message> {
    s += "!";  // the callable owns its text and may change it
    seen.push_back(s);
    return Message::of(s);
  });
  auto i = Interaction::from_element(e);
  std::string typed = "new";
  std::optional<Message> got = Interaction::change_message(i, typed);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got->get<std::string>(), "new!");
  EXPECT_EQ(typed, "new");
  // change_message passes the typed text on but does not store it, so the interaction still holds
  // the old text.
  EXPECT_EQ(i.as<interaction::TextEdit>()->text, "old");
  // One entry means the callable ran exactly once.
  EXPECT_EQ(seen, std::vector<std::string>{"new!"});
}

// Four ways to get no message: no callable, a callable that declines, a kind whose on_change takes
// a number instead of text, and a default interaction.
TEST(ChangeMessage, AbsentWithoutACallableOrForOtherKinds) {
  EXPECT_FALSE(Interaction::change_message(Interaction::from_element(element::TextEdit{}), "x"));
  auto none = TextChangeFn([](std::string) -> std::optional<Message> { return std::nullopt; });
  EXPECT_FALSE(
      Interaction::change_message(Interaction::from_element(element::TextEdit{.on_change = none}), "x"));
  EXPECT_FALSE(
      Interaction::change_message(Interaction::from_element(element::Slider{.on_change = slider_fn()}), "x"));
  EXPECT_FALSE(Interaction::change_message(Interaction{}, "x"));
}

TEST(SharedCallable, OutlivesTheTreeWhileAnInteractionHoldsIt) {
  auto counter = std::make_shared<int>(0);
  Interaction kept;
  {
    Element tree = element::Slider{.on_change = SliderFn([counter](float) -> std::optional<Message> {
                                     ++*counter;
                                     return std::nullopt;
                                   })};
    // The interaction has to share the callable rather than point into tree, which is destroyed at
    // the end of this block. A pointer into the tree would dangle by the time on_change is called
    // below.
    kept = Interaction::from_element(tree);
  }
  const auto* s = kept.as<interaction::Slider>();
  ASSERT_TRUE(s && s->on_change);
  // The callable returns nullopt, hence the false; the counter then proves that it really ran.
  EXPECT_FALSE(s->on_change(0.5f));
  EXPECT_EQ(*counter, 1);
}

}  // namespace
}  // namespace ovk
