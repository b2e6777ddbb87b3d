// Whether the main surface must be repainted while something moves: the deferral the toolkit asks for at
// each frame of an animation, and whether the main view is settled for a pan. The launcher and the
// quick-settings panel move on surfaces of their own; the home strip moves on the main surface.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <optional>

#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using namespace std::chrono_literals;
using testing::ShellHarness;
using testing::paged_layout;

// Turns 16 ms apart until nothing animates (at most two seconds of them); at each turn whose frames the
// toolkit keeps coming, the main surface must be left alone. The number of such turns.
int animate_checking_deferral(ShellHarness& h) {
  auto& s = *h.shell;
  int animating = 0;
  // The bound of 125 turns at 16 ms is the two seconds, and keeps a motion that never ends from
  // hanging the test.
  for (int i = 0; i < 125 && s.is_animating(); ++i) {
    ++animating;
    // Checked before the clock moves, so the state the caller hands over is covered as well as
    // each one after a turn.
    EXPECT_TRUE(s.defer_main_redraw()) << "turn " << i;
    EXPECT_FALSE(s.main_view_settled()) << "turn " << i;
    h.fake.advance(16ms);
    h.turn();
  }
  // Tells a motion that came to rest from one that merely ran into the bound.
  EXPECT_FALSE(s.is_animating()) << "settles";
  return animating;
}

// One motion: start sets it going and may run turns of its own to prepare, and arrived tells
// whether it ended in the right state and not just at rest.
struct MotionCase {
  const char* name;
  std::function<void(ShellHarness&)> start;
  std::function<bool(const state::Halvoris&)> arrived;
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

class OverlayMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(OverlayMotion, DefersTheMainSurfaceUntilItHasSettled) {
  const auto& c = GetParam();
  ShellHarness h(paged_layout(2));
  auto& s = h.start();
  h.resize(720, 1440);
  // The baseline at rest; without it, a shell that always deferred would pass the check after the
  // start.
  EXPECT_FALSE(s.defer_main_redraw());
  EXPECT_TRUE(s.main_view_settled());
  c.start(h);
  EXPECT_TRUE(s.defer_main_redraw()) << "from the turn it starts";
  // Also guards the helper, whose checks would pass unseen if its loop never ran. Three turns are
  // at least 48 ms of motion.
  EXPECT_GE(animate_checking_deferral(h), 3) << "it ran over several frames";
  EXPECT_TRUE(c.arrived(s));
  EXPECT_FALSE(s.defer_main_redraw()) << "a surface at rest defers nothing";
  EXPECT_TRUE(s.main_view_settled());
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayMotion,
    ::testing::Values(
        MotionCase{"LauncherOpens", [](ShellHarness& h) { h.turn(m::ToggleLauncher{}); },
                   [](const state::Halvoris& s) { return s.launcher.settled_open; }},
        MotionCase{"LauncherCloses",
                   [](ShellHarness& h) {
                     // The open state is written directly, so the turns counted later belong to
                     // the closing alone.
                     h.shell->launcher.settled_open = true;
                     h.shell->launcher.progress = 1.0f;
                     h.turn(m::ToggleLauncher{});
                   },
                   [](const state::Halvoris& s) { return !s.launcher.is_shown(); }},
        MotionCase{"PanelOpens", [](ShellHarness& h) { h.turn(m::OpenQuickSettings{}); },
                   [](const state::Halvoris& s) { return s.quick_settings.progress == 1.0f; }},
        MotionCase{"PanelCloses",
                   [](ShellHarness& h) {
                     h.turn(m::OpenQuickSettings{});
                     // Lets the opening finish first, within 20 turns or 320 ms, so that the close
                     // starts from a panel at rest.
                     for (int i = 0; i < 20 && h.shell->is_animating(); ++i) {
                       h.fake.advance(16ms);
                       h.turn();
                     }
                     h.turn(m::CloseQuickSettings{});
                   },
                   [](const state::Halvoris& s) { return !s.quick_settings.is_active(); }},
        MotionCase{"PanelPulledAndLetGo",
                   [](ShellHarness& h) {
                     // The gesture hooks are called directly, with no turn between the pull and
                     // the release; deferral has to hold from the pull itself.
                     h.shell->vertical_pan(std::nullopt, 1.0f);
                     EXPECT_TRUE(h.shell->defer_main_redraw()) << "while the finger pulls";
                     // A cancelled swipe lets the panel fall back, so this row arrives when the
                     // panel is inactive.
                     h.shell->gesture_released(ovk::input::gesture::release::SwipeCancel{});
                   },
                   [](const state::Halvoris& s) { return !s.quick_settings.is_active(); }}),
    [](const auto& i) { return std::string(i.param.name); });

// The two answers are not opposites. At rest they are (false, true), with only an overlay moving
// (true, false), and with the pages moving (false, false). Both true occurs in no row.
struct StateCase {
  const char* name;
  std::function<void(state::Halvoris&)> set;
  bool defer;
  bool settled;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class MainRedraw : public ::testing::TestWithParam<StateCase> {};

TEST_P(MainRedraw, DefersOnlyWhatTheMainSurfaceDoesNotShow) {
  const auto& c = GetParam();
  ShellHarness h(paged_layout(3));
  auto& s = h.start();
  h.resize(720, 1440);
  // No turn follows, so the hooks judge the fields exactly as the row wrote them, before the loop
  // could advance or clear them.
  c.set(s);
  EXPECT_EQ(s.defer_main_redraw(), c.defer);
  EXPECT_EQ(s.main_view_settled(), c.settled);
}

void opening_launcher(state::Halvoris& s) {
  // Heading for 1 with progress at 0.4, so the launcher is plainly in motion.
  s.launcher.open_anim = animation::Anim{1.0f, std::nullopt};
  s.launcher.progress = 0.4f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainRedraw,
    ::testing::Values(
        StateCase{"NothingMoves", [](state::Halvoris&) {}, false, true},
        StateCase{"LauncherSettledOpen",
                  [](state::Halvoris& s) {
                    // Open but still: a launcher that has arrived defers nothing, however much of
                    // it shows.
                    s.launcher.settled_open = true;
                    s.launcher.progress = 1.0f;
                  },
                  false, true},
        StateCase{"LauncherSettlingItsLastFrames",
                  [](state::Halvoris& s) {
                    s.launcher.settled_open = true;
                    s.launcher.progress = 1.0f;
                    // The one difference from the row before: a single remaining settle frame
                    // still counts as motion.
                    s.launcher.settle_frames = 1;
                  },
                  true, false},
        StateCase{"LauncherHandingOverToClose",
                  [](state::Halvoris& s) {
                    s.launcher.settled_open = true;
                    s.launcher.progress = 1.0f;
                    // A pending close counts as motion already, though progress is still 1 and
                    // nothing has slid yet.
                    s.launcher.close_delay = 2;
                  },
                  true, false},
        StateCase{"PanelOpenAtRest", [](state::Halvoris& s) { s.quick_settings.progress = 1.0f; }, false, true},
        StateCase{"LauncherOpeningWhileThePagesSettle",
                  [](state::Halvoris& s) {
                    opening_launcher(s);
                    // The settle starts now and lasts 180 ms, so it is still running when asked.
                    // The pages move on the main surface, which outweighs the launcher's wish to
                    // defer.
                    s.settle = homescreen::Settle{s.now(), std::chrono::milliseconds(180), 200.0f};
                  },
                  false, false},
        StateCase{"PanelOpeningWhileThePagesHandBackFromTheirLayers",
                  [](state::Halvoris& s) {
                    s.quick_settings.animation = 1.0f;
                    // Neither a pan nor a settle is set, so these remaining frames alone must keep
                    // the main surface repainting.
                    s.pan_end_frames = 2;
                  },
                  false, false},
        StateCase{"PagesPanned",
                  [](state::Halvoris& s) {
                    // No overlay moves here: the pan by itself unsettles the view and gives no
                    // cause to defer.
                    s.panning = true;
                    s.pan_start_frames = 3;
                  },
                  false, false}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
