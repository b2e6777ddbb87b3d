// The keyboard hooks the toolkit asks: the search field asked for after the launcher has opened in the
// desktop layout, and the keys that reach the launcher's selection while it shows.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using testing::ShellHarness;

// Runs the loop until the launcher's opening animation has ended, which arms the search focus.
void open_launcher(ShellHarness& h) {
  auto& s = *h.shell;
  h.turn(m::ToggleLauncher{});
  for (int i = 0; i < 20 && !s.launcher.settled_open; ++i) {
    h.fake.advance(std::chrono::milliseconds(50));
    h.turn();
  }
  ASSERT_TRUE(s.launcher.settled_open);
}

std::optional<std::string> focus(state::Halvoris& s) {
  auto key = s.focus_request();
  if (!key) return std::nullopt;
  return std::string(*key);
}

struct FocusCase {
  const char* name;
  config::DisplayMode mode;
  std::optional<const char*> mobile_hint;  // QUARN_MOBILE
  std::uint32_t w, h;
  bool desktop;
};

class SearchFocus : public ::testing::TestWithParam<FocusCase> {};

TEST_P(SearchFocus, AskedForThirtyTurnsAfterOpeningInTheDesktopLayoutOnly) {
  const auto& c = GetParam();
  config::ShellConfig cfg;
  cfg.display.mode = c.mode;
  ShellHarness h(cfg);
  if (c.mobile_hint) h.fake.env.vars["QUARN_MOBILE"] = *c.mobile_hint;
  auto& s = h.start();
  h.resize(c.w, c.h);
  EXPECT_EQ(focus(s), std::nullopt) << "nothing before the launcher opens";
  open_launcher(h);
  if (!c.desktop) {
    EXPECT_EQ(focus(s), std::nullopt);
    EXPECT_EQ(s.launcher.focus_requests, 0) << "the paged layout drops the countdown";
    return;
  }
  for (int turn = 0; turn < 30; ++turn) ASSERT_EQ(focus(s), "launcher/search") << "turn " << turn;
  EXPECT_EQ(focus(s), std::nullopt);
}

using DM = config::DisplayMode;
INSTANTIATE_TEST_SUITE_P(
    Layouts, SearchFocus,
    ::testing::Values(FocusCase{"DesktopMode", DM::Desktop, std::nullopt, 1080, 1920, true},
                      FocusCase{"AutoLandscape", DM::Auto, std::nullopt, 1920, 1080, true},
                      FocusCase{"AutoPortraitNotMobile", DM::Auto, "0", 1080, 1920, true},
                      FocusCase{"AutoPortrait", DM::Auto, std::nullopt, 1080, 1920, false},
                      FocusCase{"AutoLandscapeMobile", DM::Auto, "1", 1920, 1080, false},
                      FocusCase{"MobileMode", DM::Mobile, "0", 1920, 1080, false}),
    [](const auto& i) { return std::string(i.param.name); });

// The rule is asked anew each turn: a turn to portrait in between ends the countdown for good.
TEST(SearchFocus, ATurnInThePagedLayoutEndsTheCountdown) {
  ShellHarness h;
  auto& s = h.start();
  h.resize(1920, 1080);
  open_launcher(h);
  for (int turn = 0; turn < 5; ++turn) ASSERT_EQ(focus(s), "launcher/search");
  h.resize(1080, 1920);
  EXPECT_EQ(focus(s), std::nullopt);
  h.resize(1920, 1080);
  EXPECT_EQ(focus(s), std::nullopt);
}

// Twelve applications that the query "app" finds in this order, five to a row on a portrait screen.
class LauncherKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = h.start();
    h.resize(1080, 1920);
    for (int i = 1; i <= 12; ++i) {
      launcher::AppEntry e;
      e.id = "app" + std::to_string(i) + ".desktop";
      e.name = (i < 10 ? "App 0" : "App ") + std::to_string(i);
      e.exec = "prog";
      s.launcher.apps.push_back(e);
    }
  }
  // The key as the toolkit hands it over, and its message through the loop; false when the shell
  // has no message for it.
  bool press(std::uint32_t keysym, bool shift = false) {
    auto msg = h.shell->key_message(ovk::KeyInput{keysym, 0, 0, std::nullopt}, ovk::Modifiers{shift});
    if (!msg) return false;
    const Message* shell_msg = message::unwrap(*msg);
    EXPECT_NE(shell_msg, nullptr);
    if (shell_msg) h.turn(*shell_msg);
    return true;
  }
  ShellHarness h;
};

TEST_F(LauncherKeys, ArrowsTabAndShiftTabMoveTheSelectionAndEscapeCloses) {
  auto& s = *h.shell;
  open_launcher(h);
  h.turn(m::LauncherQueryChanged{"app"});
  struct Step {
    const char* key;
    std::uint32_t keysym;
    bool shift;
    std::size_t selected;
  } steps[] = {
      {"Right", XKB_KEY_Right, false, 1},        {"Tab", XKB_KEY_Tab, false, 2},
      {"Shift+Tab", XKB_KEY_Tab, true, 1},       {"ISO_Left_Tab", XKB_KEY_ISO_Left_Tab, false, 0},
      {"Left at the first", XKB_KEY_Left, false, 0}, {"Down", XKB_KEY_Down, false, 5},
      {"Down", XKB_KEY_Down, false, 10},         {"Down past the last", XKB_KEY_Down, false, 11},
      {"Up", XKB_KEY_Up, false, 6},              {"Up", XKB_KEY_Up, false, 1},
      {"Up past the first", XKB_KEY_Up, false, 0},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(press(step.keysym, step.shift)) << step.key;
    EXPECT_EQ(s.launcher.selected, step.selected) << step.key;
  }
  EXPECT_FALSE(press(XKB_KEY_a)) << "typing is the search field's, not the shell's";
  EXPECT_FALSE(press(XKB_KEY_Return)) << "Return submits through the field";
  ASSERT_TRUE(press(XKB_KEY_Escape));
  for (int i = 0; i < 20 && s.launcher.is_shown(); ++i) {
    h.fake.advance(std::chrono::milliseconds(50));
    h.turn();
  }
  EXPECT_FALSE(s.launcher.is_shown()) << "Escape closes the launcher";
}

// The keys count while the launcher shows in any way (opening, settled, closing) and not once it is
// closed and still.
TEST_F(LauncherKeys, CountWhileTheLauncherShowsAndNotWhenItIsClosed) {
  auto& s = *h.shell;
  EXPECT_FALSE(press(XKB_KEY_Tab)) << "closed";
  EXPECT_FALSE(press(XKB_KEY_Escape)) << "closed";
  h.turn(m::ToggleLauncher{});
  ASSERT_TRUE(s.launcher.open_anim);
  ASSERT_FALSE(s.launcher.settled_open);
  EXPECT_TRUE(press(XKB_KEY_Down)) << "opening";
  s.launcher.reset();
  s.launcher.progress = 0.4f;  // pulled part of the way by a swipe
  EXPECT_TRUE(press(XKB_KEY_Right)) << "part of the way up";
  s.launcher.reset();
  EXPECT_FALSE(press(XKB_KEY_Right)) << "closed again";
}

// Escape closes and never opens: pressed again while the settled launcher waits to close or slides
// closed, it gives nothing, and the launcher ends closed. The other keys still count.
TEST_F(LauncherKeys, EscapeWhileTheLauncherClosesDoesNotOpenItAgain) {
  auto& s = *h.shell;
  open_launcher(h);
  ASSERT_TRUE(s.launcher.settled_open);
  ASSERT_TRUE(press(XKB_KEY_Escape));
  ASSERT_NE(s.launcher.close_delay, 0) << "waiting to close";
  EXPECT_FALSE(press(XKB_KEY_Escape)) << "waiting to close";
  EXPECT_TRUE(press(XKB_KEY_Tab)) << "waiting to close";
  for (int i = 0; i < 5 && !animation::towards(s.launcher.open_anim, 0.0f); ++i) h.turn();
  h.fake.advance(std::chrono::milliseconds(16));
  h.turn();
  ASSERT_TRUE(animation::towards(s.launcher.open_anim, 0.0f)) << "sliding closed";
  ASSERT_GT(s.launcher.progress, 0.0f);
  EXPECT_FALSE(press(XKB_KEY_Escape)) << "sliding closed";
  EXPECT_TRUE(press(XKB_KEY_Down)) << "sliding closed";
  for (int i = 0; i < 20 && s.launcher.is_shown(); ++i) {
    h.fake.advance(std::chrono::milliseconds(50));
    h.turn();
  }
  EXPECT_FALSE(s.launcher.is_shown());
}

}  // namespace
}  // namespace halvoris
