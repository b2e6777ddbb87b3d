// The main window's title bar under a compositor that may draw its own: the decoration mode of each
// configure decides whether the toolkit's bar takes room, and a change lays the main view out again.
#include <gtest/gtest.h>

#include "event_loop/handlers.hpp"
#include "recording_app.hpp"

namespace ovk {
namespace {

using event_loop::SurfaceState;

struct Step {
  const char* name;
  bool server_side;
  float inset;   // the title bar's height in force afterwards
  bool rebuilt;  // the main view is asked for again and laid out anew
};

void run_steps(float title_bar, std::initializer_list<Step> steps) {
  test::RecordingFixture f;
  f.data.main = SurfaceState::create(event_loop::LayerSpec{}, "ovk hello", title_bar);
  for (const Step& step : steps) {
    f.data.view_flag = false;
    f.data.main.needs_relayout = false;
    event_loop::handlers::apply_decoration_mode(f.data, step.server_side);
    EXPECT_FLOAT_EQ(f.data.main.title_bar_height, step.inset) << step.name;
    EXPECT_FLOAT_EQ(f.data.main.configured_title_bar_height, title_bar) << step.name;
    EXPECT_EQ(f.data.view_flag, step.rebuilt) << step.name;
    EXPECT_EQ(f.data.main.needs_relayout, step.rebuilt) << step.name;
  }
}

TEST(WindowDecoration, TheCompositorsTitleBarTakesThePlaceOfOurs) {
  run_steps(36, {
                    {"client-side: our bar", false, 36, false},
                    {"server-side: none of ours", true, 0, true},
                    {"server-side again: nothing to redo", true, 0, false},
                    {"client-side again: our bar back", false, 36, true},
                });
}

// The window made because the compositor has no layer shell draws no bar in either mode.
TEST(WindowDecoration, AWindowWithoutATitleBarHasNothingToChange) {
  run_steps(0, {
                   {"server-side", true, 0, false},
                   {"client-side", false, 0, false},
               });
}

}  // namespace
}  // namespace ovk
