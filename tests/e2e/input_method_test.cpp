// An input method (the bench's, as an on-screen keyboard would be) on a real headless sway, typing into
// the example's fields through the compositor's text-input relay: a field tapped once takes its text, a
// correction replaces the letters before the caret, pre-edit text changes nothing, and the kind of text
// each field asks for, and whether any asks, follows the focus.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "input_method.hpp"
#include "keyboard_session.hpp"

namespace {

#ifdef OVK_INPUT_PRELOAD

// At 720 px wide the field (key "field") spans x 24..696, y 314..370; the password field lies below it.
constexpr int kFieldX = 300, kFieldY = 342;
// zwp_text_input_v3 content hint and purpose of a password field.
constexpr bench::InputMethod::ContentType kPasswordType{192, 8};

class InputMethodOnSway : public e2e::ExampleOnSway {
 protected:
  void SetUp() override {
    start_sway();
    if (HasFatalFailure()) return;
    // The on-screen keyboard runs before the program does.
    auto im = bench::InputMethod::create(sway_.client_env());
    ASSERT_TRUE(im) << im.error() << sway_.log();
    im_.emplace(std::move(*im));
    start_example({{"HELLO_FIELDS", "1"}});
    if (HasFatalFailure()) return;
    wait_page("input-method-page");
  }
  void TearDown() override {
    ExampleOnSway::TearDown();
    im_.reset();
  }

  void send(const bench::InputMethod::Edit& edit) {
    const auto r = im_->send(edit);
    ASSERT_TRUE(r) << r.error();
  }
  void active(bool want) {
    const auto r = im_->wait_active(want);
    ASSERT_TRUE(r) << r.error() << "\n" << app_.err();
  }

  std::optional<bench::InputMethod> im_;
};

TEST_F(InputMethodOnSway, TextReachesAFieldTappedOnceAndACorrectionReplacesTheLettersBeforeTheCaret) {
  click(kFieldX, kFieldY);
  active(true);
  send({.commit = "abc"});
  ASSERT_TRUE(app_.wait_err("hello: field text=abc\n")) << app_.err();

  // Typed on the keyboard over the whole text, then corrected as an on-screen keyboard does: the two
  // bytes before the caret go and the new text takes their place, in one group.
  wtype({"-M", "ctrl", "a", "-m", "ctrl"});
  wtype({"hello"});
  ASSERT_TRUE(app_.wait_err("hello: field text=hello\n")) << app_.err();
  send({.delete_before = 2, .commit = "p!"});
  ASSERT_TRUE(app_.wait_err("hello: field text=help!\n")) << app_.err();

  // Pre-edit text is not shown and never lands in the field: the text committed after it follows "help!".
  send({.preedit = "zz"});
  send({.commit = "?"});
  ASSERT_TRUE(app_.wait_err("hello: field text=help!?\n")) << app_.err();
  EXPECT_EQ(app_.err().find("zz"), std::string::npos) << app_.err();
  EXPECT_TRUE(sway_.screenshot_settled(std::string(OVK_E2E_OUT) + "/input-method-help.png"));
}

TEST_F(InputMethodOnSway, TheFieldsAskForTheirKindOfTextWhileOneHasFocus) {
  click(kFieldX, kFieldY);
  ASSERT_TRUE(im_->wait_content_type({0, 0})) << app_.err();
  // Tab goes on to the password field: a password is asked for, and the text goes there.
  wtype({"-k", "Tab"});
  ASSERT_TRUE(im_->wait_content_type(kPasswordType)) << app_.err();
  send({.commit = "secret"});
  ASSERT_TRUE(app_.wait_err("hello: field password length=6\n")) << app_.err();

  // A press on the page away from the fields: nothing asks for text; the field tapped again asks anew.
  click(8, 1200);
  active(false);
  click(kFieldX, kFieldY);
  active(true);
  send({.commit = "x"});
  ASSERT_TRUE(app_.wait_err("hello: field text=x\n")) << app_.err();
}

#endif

}  // namespace
