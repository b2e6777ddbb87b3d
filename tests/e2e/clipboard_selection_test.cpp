// Another client's selection against a real headless sway: the example asks for the preferred text type
// of a text selection and asks nothing of a selection with no text type. The protocol log shows the
// requests (never the transferred bytes).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "sway.hpp"

namespace {

using namespace std::chrono_literals;

#ifdef OVK_INPUT_PRELOAD

// The seat needs a keyboard: the compositor hands the selection to the client with keyboard focus.
class SelectionOnSway : public ::testing::Test {
 protected:
  void SetUp() override {
    sway_ = bench::Sway::start({.width = 720, .height = 1280, .preload = OVK_INPUT_PRELOAD});
    env_ = sway_.client_env();
    bench::Env app_env = env_;
    app_env["WAYLAND_DEBUG"] = "client";
    app_ = bench::Process::start({.argv = {OVK_HELLO}, .env = app_env, .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();
    ASSERT_TRUE(app_.wait_err("get_data_device(new id wl_data_device@", 3s)) << app_.err();
    // The layer surface takes keyboard focus on demand: a click gives it.
    ASSERT_TRUE(app_.wait_err(".attach(wl_buffer@", 3s)) << "the main surface never attached a buffer\n" << app_.err();
    for (std::vector<std::string> a :
         {std::vector<std::string>{"set", "360", "640"}, {"press", "button1"}, {"release", "button1"}}) {
      a.insert(a.begin(), {"--", "seat", "seat0", "cursor"});
      ASSERT_EQ(sway_.swaymsg(a).status, 0);
    }
    ASSERT_TRUE(std::regex_search(app_.err(), std::regex(R"(wl_keyboard@\d+\.enter\()")) ||
                app_.wait_err("hello: gesture released", 3s))
        << "the click never reached the example\n" << app_.err();
  }
  void TearDown() override {
    copier_.stop();
    app_.stop();
  }
  void copy(std::vector<std::string> args) {
    args.insert(args.begin(), {"wl-copy", "--foreground"});
    copier_ = bench::Process::start({.argv = args, .env = env_, .unset = {"WAYLAND_SOCKET"}});
  }
  bench::Sway sway_;
  bench::Env env_;
  bench::Process app_;
  bench::Process copier_;
};

TEST_F(SelectionOnSway, ATextSelectionIsReadAsUtf8Text) {
  copy({"some copied text"});
  ASSERT_TRUE(app_.wait_err(".selection(wl_data_offer@", 5s))
      << "the compositor sent no selection (no keyboard focus)\n" << app_.err();
  ASSERT_TRUE(app_.wait_err(".receive(\"text/plain;charset=utf-8\", fd ", 5s)) << app_.err();
  // The example keeps running after the reader thread has handed the text over.
  ASSERT_TRUE(app_.wait_err("hello: update tick", 3s)) << app_.err();
  EXPECT_FALSE(app_.wait(200ms).has_value()) << app_.err();
}

TEST_F(SelectionOnSway, ASelectionWithoutTextIsNotRequested) {
  copy({"--type", "image/png", "not really a picture"});
  ASSERT_TRUE(app_.wait_err(".selection(wl_data_offer@", 5s))
      << "the compositor sent no selection (no keyboard focus)\n" << app_.err();
  ASSERT_TRUE(app_.wait_err("offer(\"image/png\")", 2s)) << app_.err();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(app_.err().find(".receive("), std::string::npos) << app_.err();
}

#endif

}  // namespace
