// The keyboard against a real headless sway whose seat has a keyboard (the input preload), with keys
// typed by a virtual-keyboard client (wtype): text with non-ASCII characters reaches the focused field,
// Tab moves the focus, Space and Return activate, Return submits a field, and Escape first collapses a
// selection, then takes the focus away. Screenshots show the typed text and the caret.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "keyboard_session.hpp"

namespace {

using namespace std::chrono_literals;

#ifdef OVK_INPUT_PRELOAD

using KeyboardOnSway = e2e::FieldsOnSway;
using e2e::count;
using e2e::FieldLook;

TEST_F(KeyboardOnSway, TypesTabsActivatesAndSubmits) {
  // The caret at the start of the empty field.
  const FieldLook empty =
      look("keyboard_empty_field", [](const FieldLook& l) { return l.rightmost_height >= 16; });
  wtype({"héllo wörld"});
  ASSERT_TRUE(app_.wait_err("hello: field text=héllo wörld\n")) << app_.err();
  const FieldLook typed = settled_look("keyboard_typed_field", [](const FieldLook& l) {
    return l.dark_pixels > 300 && l.rightmost_height >= 16;
  });
  EXPECT_GT(typed.dark_pixels, 300) << "the typed text is drawn dark";
  EXPECT_GE(typed.rightmost_height, 16) << "the caret stands right of the text";
  // The caret has moved from the start of the empty field (before the grey placeholder) to the end.
  ASSERT_TRUE(empty.rightmost_dark && typed.rightmost_dark);
  EXPECT_GE(empty.rightmost_height, 16);
  EXPECT_LT(*empty.rightmost_dark, 60);
  EXPECT_GT(*typed.rightmost_dark, *empty.rightmost_dark + 100);

  // Tab: the password field is next, and typing goes there.
  key("Tab");
  wtype({"abc"});
  ASSERT_TRUE(app_.wait_err("hello: field password length=3\n")) << app_.err();
  EXPECT_EQ(count(app_.err(), "hello: field text="), 11u) << "nothing more reached the first field";

  // Back to the field: Return submits it and inserts nothing.
  shift_tab();
  key("Return");
  ASSERT_TRUE(app_.wait_err("hello: message submit\n")) << app_.err();

  // Back over the switch, the slider and the buttons Three and Two to One: Space and Return press it.
  for (int i = 0; i < 5; ++i) shift_tab();
  key("space");
  ASSERT_TRUE(wait_count("hello: message One\n", 1)) << app_.err();
  key("Return");
  ASSERT_TRUE(wait_count("hello: message One\n", 2)) << app_.err();
  EXPECT_EQ(count(app_.err(), "hello: field text="), 11u) << "neither key typed into a field";
}

TEST_F(KeyboardOnSway, EscapeCollapsesTheSelectionThenTakesTheFocus) {
  wtype({"héllo wörld"});
  ASSERT_TRUE(app_.wait_err("hello: field text=héllo wörld\n")) << app_.err();
  const FieldLook focused = settled_look("keyboard_caret", [](const FieldLook& l) {
    return l.dark_pixels > 300 && l.rightmost_height >= 16;
  });
  wtype({"-M", "ctrl", "a", "-m", "ctrl"});
  const FieldLook selected =
      look("keyboard_selected", [](const FieldLook& l) { return l.selection_pixels > 300; });
  EXPECT_GT(selected.selection_pixels, 300) << "select all shows the selection";

  key("Escape");
  const FieldLook collapsed = look("keyboard_collapsed", [&](const FieldLook& l) {
    return l.selection_pixels < selected.selection_pixels / 4;
  });
  // What stays of that grey is the text's anti-aliasing.
  EXPECT_LT(collapsed.selection_pixels, selected.selection_pixels / 4)
      << "the first Escape collapses the selection";
  ASSERT_TRUE(collapsed.rightmost_dark && focused.rightmost_dark);
  EXPECT_EQ(*collapsed.rightmost_dark, *focused.rightmost_dark) << "the caret stays at the end";

  key("Escape");
  const FieldLook unfocused = look("keyboard_unfocused", [&](const FieldLook& l) {
    return l.rightmost_dark && focused.rightmost_dark && *l.rightmost_dark < *focused.rightmost_dark;
  });
  ASSERT_TRUE(unfocused.rightmost_dark);
  EXPECT_LT(*unfocused.rightmost_dark, *focused.rightmost_dark) << "the second Escape takes the caret away";
  wtype({"x"});
  // A click on button One reaches the example behind the key: once its message is seen, so was the key.
  click(164, 132);
  ASSERT_TRUE(wait_count("hello: message One\n", 1)) << app_.err();
  EXPECT_EQ(count(app_.err(), "hello: field text="), 11u) << "with no focus typing edits nothing";
}

// Dead keys compose through the system's tables for the locale the environment names: the example runs
// with LC_ALL for German, whose table is the UTF-8 one, and the keys come from a virtual keyboard.
class ComposeOnSway : public e2e::FieldsOnSway {
 protected:
  ComposeOnSway() { extra_env_["LC_ALL"] = "de_DE.UTF-8"; }
};

TEST_F(ComposeOnSway, ADeadKeyAndALetterTypeOneCharacter) {
  wtype({"-k", "dead_acute", "-k", "e"});
  ASSERT_TRUE(app_.wait_err("hello: field text=\xC3\xA9\n")) << app_.err();
  wtype({"-k", "dead_acute", "-k", "a"});
  ASSERT_TRUE(app_.wait_err("hello: field text=\xC3\xA9\xC3\xA1\n")) << app_.err();
  EXPECT_EQ(count(app_.err(), "hello: field text="), 2u) << "the dead keys typed nothing of their own";
}

#endif

}  // namespace
