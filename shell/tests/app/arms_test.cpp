// The arms of message handling not covered by the other tables: calendar, panels, the home screen,
// app information, edit mode and the compositor notices.
#include <gtest/gtest.h>

#include "support/compositor.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using testing::ShellHarness;

TEST(Arms, TheCalendarOpensOnTodayKeepsItsMonthWhenHiddenAndShowsWhatItIsAskedFor) {
  ShellHarness h;
  auto& s = h.start();
  // Seeded part-way open, so that the 0 checked below can only come from the toggle closing the
  // panel.
  s.quick_settings.progress = 0.4f;
  h.turn(m::ToggleCalendar{});
  EXPECT_TRUE(s.calendar_open);
  EXPECT_EQ(s.quick_settings.progress, 0.0f);
  // The expected date is fixed: today is December 2026 as the harness sets it, so a change of its
  // start date has to be followed here and at the reopening below.
  EXPECT_EQ(s.calendar_year, 2026);
  EXPECT_EQ(s.calendar_month, 12);
  // The message takes the month first and the year second, so {1, 2027} is January 2027.
  h.turn(m::CalendarShowMonth{1, 2027});
  EXPECT_EQ(s.calendar_year, 2027);
  EXPECT_EQ(s.calendar_month, 1);
  // Hiding does not touch the shown month: January stays, and only the next opening sets it again.
  h.turn(m::ToggleCalendar{});
  EXPECT_FALSE(s.calendar_open);
  EXPECT_EQ(s.calendar_month, 1);
  h.turn(m::ToggleCalendar{});
  EXPECT_EQ(s.calendar_month, 12);  // reopening goes back to today
  // The exclusion works in both directions: the calendar closed the panel above, and here opening
  // the panel closes the calendar.
  h.turn(m::OpenQuickSettings{});
  EXPECT_FALSE(s.calendar_open);
}

TEST(Arms, ShowHomescreenClosesLauncherPanelsAndMenuButLeavesEditingAlone) {
  ShellHarness h;
  auto& s = h.start();
  h.turn({m::ToggleLauncher{}, m::ShowPowerMenu{}});
  EXPECT_TRUE(s.power_menu_open);
  h.turn(m::ToggleCalendar{});
  // This one message sets both edit_mode and edit_target; the two checks at the end need both to
  // outlive ShowHomescreen.
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{0}}, "x.desktop"});
  h.turn(m::ShowHomescreen{});
  EXPECT_FALSE(s.launcher.is_shown());
  EXPECT_FALSE(s.power_menu_open);
  EXPECT_FALSE(s.calendar_open);
  EXPECT_TRUE(s.edit_mode);
  EXPECT_TRUE(s.edit_target);
}

TEST(Arms, AppInfoTakesTheEditTargetAndClosesAlone) {
  ShellHarness h;
  auto& s = h.start();
  // Sent before any edit menu, to pin the precondition: without an edit target the message must
  // change nothing.
  h.turn(m::ShowAppInfo{});
  EXPECT_FALSE(s.app_info);  // no edit target: nothing
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{0}}, "x.desktop"});
  h.turn(m::ShowAppInfo{});
  EXPECT_EQ(s.app_info, "x.desktop");
  // The id moves rather than being shared: app_info now holds it and the target is empty, while
  // edit mode itself goes on.
  EXPECT_FALSE(s.edit_target);
  EXPECT_TRUE(s.edit_mode);
  // Ending edit mode must not take the information page with it; only CloseAppInfo clears app_info
  // here.
  h.turn(m::CancelEdit{});
  EXPECT_FALSE(s.edit_mode);
  EXPECT_EQ(s.app_info, "x.desktop");
  h.turn(m::CloseAppInfo{});
  EXPECT_FALSE(s.app_info);
}

TEST(Arms, ToggleOverviewIsToggleLauncher) {
  // Two shells, because a second toggle on the same one would act on an already changed launcher.
  // Each message starts from an equal fresh state, so equal results mean equal handling.
  ShellHarness a, b;
  auto& sa = a.start();
  auto& sb = b.start();
  a.turn(m::ToggleOverview{});
  b.turn(m::ToggleLauncher{});
  EXPECT_EQ(sa.launcher.open_anim, sb.launcher.open_anim);
  EXPECT_EQ(sa.launcher.is_shown(), sb.launcher.is_shown());
}

TEST(Arms, LauncherSearchOpenOpensWithTheQueryAndClosesQuickSettings) {
  ShellHarness h;
  auto& s = h.start();
  s.quick_settings.progress = 1.0f;
  h.turn(m::LauncherSearchOpen{"fir"});
  EXPECT_EQ(s.launcher.query, "fir");
  // The clock has not advanced, so the check is on where the animation is heading and not on how
  // far the launcher has come.
  EXPECT_TRUE(animation::towards(s.launcher.open_anim, 1.0f));
  EXPECT_EQ(s.quick_settings.progress, 0.0f);
  // Already shown: only the query changes, and quick settings are left as they are.
  s.quick_settings.progress = 0.5f;
  h.turn(m::LauncherSearchOpen{"fo"});
  EXPECT_EQ(s.launcher.query, "fo");
  EXPECT_EQ(s.quick_settings.progress, 0.5f);
}

TEST(Arms, LauncherSwipesAreIgnoredWhileQuickSettingsMove) {
  ShellHarness h;
  auto& s = h.start();
  // This puts quick settings in motion first; the launcher swipe that follows has to find them
  // moving.
  h.turn(m::StartWipeDown{});
  // A whole swipe in one turn: start, halfway, and a release at 0.5. Neither the start nor the
  // release may leave the launcher shown or a wipe active.
  h.turn({m::StartLauncherWipe{}, m::LauncherWiping{0.5f}, m::LauncherWipeDone{true, 0.5f}});
  EXPECT_FALSE(s.launcher.is_shown());
  EXPECT_FALSE(s.launcher.wipe_active);
}

TEST(Arms, GoToPageSelectsAnExistingPageAndSettles) {
  config::ShellConfig c;
  c.display.mode = config::DisplayMode::Mobile;
  // Three pages make 0, 1 and 2 the valid indexes, so 2 below is the last one and 7 is out of
  // range.
  c.mobile.pages.resize(3);
  ShellHarness h(c);
  auto& s = h.start();
  // The width sets the expected offset: page 2 at 400 wide lies at 2 × 400 = 800.
  h.resize(400, 800);
  h.turn(m::GoToPage{2});
  EXPECT_EQ(s.current_page, 2u);
  EXPECT_FLOAT_EQ(s.page_offset, 800.0f);
  // The offset already has its final value in the same turn; the 320 ms live in the settle alone.
  EXPECT_EQ(s.settle.duration, std::chrono::milliseconds(320));
  // An index past the last page must leave the selection where it was, at 2.
  h.turn(m::GoToPage{7});
  EXPECT_EQ(s.current_page, 2u);
}

TEST(Arms, StartDragFromTheLauncherClosesItAndFromTheDockDoesNot) {
  ShellHarness h;
  auto& s = h.start();
  h.turn(m::ToggleLauncher{});
  h.turn(m::StartDrag{m::ItemSource{m::ItemSource::Dock{0}}, "x.desktop"});
  EXPECT_TRUE(s.launcher.is_shown());
  // An assertion that stops the test, because the drag is dereferenced further down.
  ASSERT_TRUE(s.drag);
  h.turn(m::StartDrag{m::ItemSource{m::ItemSource::Launcher{}}, "x.desktop"});
  EXPECT_FALSE(s.launcher.is_shown());
  EXPECT_EQ(s.drag->id, "x.desktop");
  // Holding an item and moving it are separate states: StartDrag fills drag, but dragging stays
  // false.
  EXPECT_FALSE(s.dragging);
}

struct NoticePathCase {
  const char* name;
  bool runtime_dir, display;  // which of XDG_RUNTIME_DIR and WAYLAND_DISPLAY stay set
  // Compared as a whole list, so the order and the absence of extra notices count too.
  std::vector<std::string> notices;
};
// GoogleTest finds this overload by argument lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const NoticePathCase& c, std::ostream* os) {
  *os << c.name;
}

class CompositorNotices : public ::testing::TestWithParam<NoticePathCase> {};

TEST_P(CompositorNotices, NeedTheSocketPath) {
  ShellHarness h;
  testing::RecordingCompositor quarn(h);
  ASSERT_TRUE(quarn.ok());
  // The variables go after the recorder is attached and before start, because the socket path is
  // already settled when start returns.
  if (!GetParam().runtime_dir) h.fake.env.vars.erase("XDG_RUNTIME_DIR");
  if (!GetParam().display) h.fake.env.vars.erase("WAYLAND_DISPLAY");
  auto& s = h.start();
  EXPECT_EQ(s.compositor_socket.has_value(), GetParam().runtime_dir && GetParam().display);
  h.turn(m::ShowPowerMenu{});
  ASSERT_TRUE(s.power_menu_open);
  // Both messages send a notice when there is a socket. Batched in one turn, they must still
  // arrive in this order.
  h.turn({m::ActivateRunningApp{"a"}, m::PowerMenuAction{m::PowerAction::Lock}});
  EXPECT_FALSE(s.power_menu_open);  // the Lock action closes the menu with or without a compositor
  EXPECT_EQ(quarn.notices(), GetParam().notices);
}

// All four combinations of the two variables. Only the first row expects notices, led by the
// theme, which no message in the test asks for.
INSTANTIATE_TEST_SUITE_P(Table, CompositorNotices,
                         ::testing::Values(NoticePathCase{"Both",
                                                          true,
                                                          true,
                                                          {R"({"action":"set_theme","mode":"light"})",
                                                           R"({"action":"activate_app_id","app_id":"a"})",
                                                           R"({"action":"lock"})"}},
                                           NoticePathCase{"NoDisplay", true, false, {}},
                                           NoticePathCase{"NoRuntimeDir", false, true, {}},
                                           NoticePathCase{"Neither", false, false, {}}),
                         [](const auto& i) { return std::string(i.param.name); });

// A display naming a folder would send the notices to a socket outside the runtime directory: there is
// then no compositor socket, as the shell's own listener refuses such a display too.
TEST(Arms, TheCompositorSocketIsInTheRuntimeDirectory) {
  struct Case {
    const char* display;
    std::optional<std::string> socket;
  } cases[] = {
      {"wayland-1", "/run/user/1000/quarn-wayland-1.sock"},
      {"../wayland-1", std::nullopt},
      {"sub/wayland-1", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each row gets its own shell, since the variables must be in place before start.
    ShellHarness g;
    g.fake.env.vars["XDG_RUNTIME_DIR"] = "/run/user/1000";
    g.fake.env.vars["WAYLAND_DISPLAY"] = c.display;
    // For the first row the path is the runtime directory, then "quarn-", the display name and
    // ".sock"; the other two rows expect an empty optional.
    EXPECT_EQ(g.start().compositor_socket, c.socket) << c.display;
  }
}

}  // namespace
}  // namespace halvoris
