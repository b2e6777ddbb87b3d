// Message handling through the loop-less harness: the state each message leaves, what goes to the
// compositor and to other programs.
#include <gtest/gtest.h>

#include <limits>

#include "support/compositor.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using testing::ShellHarness;

// Sets only the id, the name and the command; every other field of the entry keeps its default.
launcher::AppEntry app(std::string id, std::string name, std::string exec = "prog") {
  launcher::AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = std::move(exec);
  return e;
}

TEST(Update, ColorSchemeFollowsTheDesktopOnlyWhileThePreferenceIsAuto) {
  ShellHarness h;
  // 43200 seconds is noon, when the automatic mode is light, so the shell starts light whatever
  // the machine's own clock says.
  h.fake.set_time_of_day(12 * 3600);
  auto& s = h.start();
  ASSERT_FALSE(s.dark);
  // One message does two things here: it applies dark and turns the preference from automatic into
  // a fixed Dark. The second is why the next message has no effect.
  h.turn(m::ColorSchemeChanged{true});
  EXPECT_TRUE(s.dark);
  EXPECT_EQ(s.theme_preference, config::ThemePreference::Dark);
  // The preference is fixed now: the desktop going light again changes nothing.
  h.turn(m::ColorSchemeChanged{false});
  EXPECT_TRUE(s.dark);
  EXPECT_EQ(s.quick_settings.toggle_on(m::QuickToggle::DarkMode), true);
}

// One moment of the day, in seconds since midnight, and the mode a status tick must leave at that
// moment.
struct TimeCase {
  const char* name;
  std::uint32_t seconds;
  bool dark;
};

class StatusTickTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(StatusTickTime, DecidesTheModeByTheTimeOfDay) {
  ShellHarness h;
  // A dark case starts at noon, which is light, and a light case at 03:00, which is dark. Started
  // in the expected mode, the check on s.dark would pass even if the tick did nothing.
  h.fake.set_time_of_day(GetParam().dark ? 12 * 3600 : 3 * 3600);  // start in the other mode
  auto& s = h.start();
  ASSERT_EQ(s.dark, !GetParam().dark);
  h.fake.set_time_of_day(GetParam().seconds);
  h.turn(m::StatusTick{});
  EXPECT_EQ(s.dark, GetParam().dark);
  // An empty optional means that all surfaces are repainted, not that none is.
  EXPECT_EQ(h.redraw, std::nullopt) << "the mode changed: every surface";
  // The desktop colour scheme follows the applied mode.
  ASSERT_FALSE(h.fake.spawned.empty());
  EXPECT_EQ(h.fake.spawned.back().args.back(), GetParam().dark ? "prefer-dark" : "prefer-light");
  // What gsettings prints (dconf's warnings) stays out of the shell's log.
  EXPECT_EQ(h.fake.spawned.back().streams, process::Streams::Null);
}

// The last second before each switch and the switch itself: 25199 is still dark and 25200 (07:00)
// is light, 68399 is still light and 68400 (19:00) is dark. Light therefore includes its first
// second and excludes its end.
INSTANTIATE_TEST_SUITE_P(Boundaries, StatusTickTime,
                         ::testing::Values(TimeCase{"At065959", 6 * 3600 + 59 * 60 + 59, true},
                                           TimeCase{"At070000", 7 * 3600, false},
                                           TimeCase{"At185959", 18 * 3600 + 59 * 60 + 59, false},
                                           TimeCase{"At190000", 19 * 3600, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Update, LauncherSelectionStepsAndClampsOverTheResults) {
  ShellHarness h;
  auto& s = h.start();
  s.launcher.apps = {app("a.desktop", "Files"), app("b.desktop", "Firefox"), app("c.desktop", "Fish")};
  h.turn(m::LauncherSelectNext{});
  EXPECT_EQ(s.launcher.selected, 0u);  // no query: nothing moves
  // All three names contain "fi" once case is ignored, so the results have the indexes 0 to 2.
  h.turn(m::LauncherQueryChanged{"fi"});
  // Three steps from 0 go 1, 2, 2: the last one stops at the end instead of wrapping round to the
  // first result.
  h.turn({m::LauncherSelectNext{}, m::LauncherSelectNext{}, m::LauncherSelectNext{}});
  EXPECT_EQ(s.launcher.selected, 2u);
  // The way back goes 1, 0, 0, so the third step must not pass below the first result.
  h.turn({m::LauncherSelectPrev{}, m::LauncherSelectPrev{}, m::LauncherSelectPrev{}});
  EXPECT_EQ(s.launcher.selected, 0u);
}

// A surface size in w and h, and the number of entries that one row down must skip at that size.
struct RowStepCase {
  const char* name;
  std::uint32_t w, h;
  std::int32_t step;
};

class LauncherRowStep : public ::testing::TestWithParam<RowStepCase> {};

TEST_P(LauncherRowStep, IsTheLauncherColumnCount) {
  ShellHarness h;
  auto& s = h.start();
  // The size changes after start(), so the step has to come from the current surface and not from
  // a value fixed at start-up.
  h.resize(GetParam().w, GetParam().h);
  EXPECT_EQ(s.launcher_row_step(), GetParam().step);
}

// The count does not simply grow with the width: 3000 wide gives 16 columns where 1600 gives 14,
// and the portrait surface, 1080 wide, gets 5 while a landscape one of only 500 gets 6.
INSTANTIATE_TEST_SUITE_P(Table, LauncherRowStep,
                         ::testing::Values(RowStepCase{"Landscape1600", 1600, 900, 14},
                                           RowStepCase{"Landscape3000", 3000, 1000, 16},
                                           RowStepCase{"Landscape500", 500, 400, 6},
                                           RowStepCase{"Portrait", 1080, 2340, 5}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Update, WipingClampsTheProgressAndHidesTheCalendar) {
  ShellHarness h;
  auto& s = h.start();
  s.calendar_open = true;
  h.turn(m::Wiping{1.7f});
  EXPECT_EQ(s.quick_settings.progress, 1.0f);
  EXPECT_FALSE(s.calendar_open);
  h.turn(m::Wiping{-0.2f});
  EXPECT_EQ(s.quick_settings.progress, 0.0f);
  // A progress of 0 does not end the wipe; it stays active while the value sits at either end of
  // the range.
  EXPECT_TRUE(s.quick_settings.wipe_active);
  // What a request's progress beyond the float range becomes.
  h.turn(m::Wiping{std::numeric_limits<float>::infinity()});
  EXPECT_EQ(s.quick_settings.progress, 1.0f);
  h.turn(m::Wiping{-std::numeric_limits<float>::infinity()});
  EXPECT_EQ(s.quick_settings.progress, 0.0f);
}

TEST(Update, UninstallShowsTheNoticeWithTheAppNameOrTheFallback) {
  // A launcher icon has no edit menu of its own; the menu here is a dock icon's.
  config::ShellConfig cfg;
  cfg.dock.items = {config::DockItem::app("maps.desktop")};
  ShellHarness h(cfg);
  auto& s = h.start();
  s.launcher.apps = {app("maps.desktop", "Maps")};
  // The source tells where the icon sits, the second value which app it is. Uninstall uses that id
  // to find the name "Maps" among the launcher's apps.
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{0}}, "maps.desktop"});
  h.turn(m::Uninstall{});
  // An assertion rather than an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(s.osd.text);
  EXPECT_EQ(*s.osd.text, "Uninstall Maps — not implemented");
  EXPECT_FALSE(s.edit_target);
  // The first Uninstall cleared the edit target, so this one has no id to look up and uses the
  // fallback wording.
  h.turn(m::Uninstall{});
  EXPECT_EQ(*s.osd.text, "Uninstall this app — not implemented");
}

TEST(Update, RemovingARunningItemLeavesTheSettingsAlone) {
  config::ShellConfig cfg = config::ShellConfig::first_run();
  ShellHarness h(cfg);
  auto& s = h.start();
  // A copy, not a reference: a reference would follow the change and the comparison at the end
  // could never fail.
  auto before = s.config;
  // A running item is identified by its app id alone and has no index into the configured dock, so
  // removing it has no entry to erase.
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Running{"x.desktop"}}, "x.desktop"});
  h.turn(m::RemoveFromHomescreen{});
  EXPECT_EQ(s.config, before);
}

TEST(Update, RemovingADockItemChecksItsIdAndSavesTheSettings) {
  config::ShellConfig cfg = config::ShellConfig::first_run();
  ShellHarness h(cfg);
  auto& s = h.start();
  // A stale index (the item there is another one) removes nothing.
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{0}}, "org.gnome.Console.desktop"});
  h.turn(m::RemoveFromHomescreen{});
  EXPECT_EQ(s.config.dock.items.size(), 4u);
  // Index and id now agree: the first-run dock holds this app at position 1. Only such a match
  // removes the item.
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{1}}, "org.gnome.Console.desktop"});
  h.turn(m::RemoveFromHomescreen{});
  ASSERT_EQ(s.config.dock.items.size(), 3u);
  // Erasing position 1 moves the following items up by one, so the next app is found at the same
  // index.
  EXPECT_EQ(s.config.dock.items[1].app_id(), "org.gnome.Nautilus.desktop");
  auto saved = testing::read_file(h.dir() / "config/tolvo/halvoris.toml");
  EXPECT_EQ(saved.find("org.gnome.Console.desktop"), std::string::npos);
  // Guards the check above, which an empty or missing file would pass as well.
  EXPECT_NE(saved.find("org.gnome.Nautilus.desktop"), std::string::npos);
}

// The compositor closes by its own app id: the one last recorded for the desktop id, else the desktop id.
TEST(Update, CloseAppSendsTheLatestAppIdOrTheDesktopId) {
  ShellHarness h;
  // Set up before start() so that it is there for the shell's first notice, set_theme, which the
  // list below expects ahead of the close requests.
  testing::RecordingCompositor quarn(h);
  ASSERT_TRUE(quarn.ok());
  auto& s = h.start();
  s.running.assign(1, "maps.desktop", "org.example.Maps");
  // A second window of the same desktop id with another app id. The later record wins, so closing
  // sends "maps-second" and not "org.example.Maps".
  s.running.assign(2, "maps.desktop", "maps-second");
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{0}}, "maps.desktop"});
  h.turn(m::CloseApp{});
  EXPECT_FALSE(s.edit_mode);
  EXPECT_FALSE(s.edit_target);
  // Nothing is recorded as running for this id, so it is sent itself. It contains a backslash and
  // two quotes, and each of them must arrive escaped for the notice to stay valid JSON.
  h.turn(m::OpenEditMenu{m::ItemSource{m::ItemSource::Dock{1}}, "say \\\"hi\".desktop"});
  h.turn(m::CloseApp{});
  EXPECT_EQ(quarn.notices(), (std::vector<std::string>{R"({"action":"set_theme","mode":"light"})",
                                                       R"({"action":"close_app_id","app_id":"maps-second"})",
                                                       R"({"action":"close_app_id","app_id":"say \\\"hi\".desktop"})"}));
}

TEST(Update, ToggleLauncherOpensClosesAndClosesQuickSettings) {
  ShellHarness h;
  auto& s = h.start();
  s.quick_settings.progress = 0.5f;
  h.turn(m::ToggleLauncher{});
  EXPECT_TRUE(s.launcher.is_shown());
  EXPECT_EQ(s.quick_settings.progress, 0.0f);
  // No last tick yet: the first poll does not move the drawer, the next one does.
  h.fake.advance(std::chrono::milliseconds(50));
  h.turn();
  EXPECT_EQ(s.launcher.progress, 0.0f);
  h.fake.advance(std::chrono::milliseconds(50));
  h.turn();
  // Only the 50 ms between the two polls count, which gives 0.3. The 50 ms before the first poll
  // are lost, as that poll merely sets the starting point.
  EXPECT_NEAR(s.launcher.progress, 0.3f, 1e-4);
  h.fake.advance(std::chrono::milliseconds(200));
  h.turn();
  EXPECT_TRUE(s.launcher.settled_open);
  EXPECT_EQ(s.launcher.focus_requests, 30);
  // Closing from settled open hands over for two polls before animating down.
  h.turn(m::ToggleLauncher{});
  EXPECT_EQ(s.launcher.close_delay, 2);
  // The delay counts polls, not time: the clock stands still over both turns, and the count goes
  // from 2 to 1 and then to 0, where the drawer is released.
  h.turn();
  EXPECT_TRUE(s.launcher.settled_open);
  h.turn();
  EXPECT_FALSE(s.launcher.settled_open);
  // The animation towards closed begins only now, once the handover is over.
  EXPECT_TRUE(animation::towards(s.launcher.open_anim, 0.0f));
}

TEST(Poll, ManyStatusSamplesGiveOneTickAndKeepTheLast) {
  ShellHarness h;
  auto& s = h.start();
  auto [tx, rx] = channel::make<system::SystemStatus>();
  // Replaces the shell's own status source with the test's channel, so the samples sent below are
  // the ones the poll finds.
  s.status_rx = std::move(rx);
  for (std::uint8_t v : {10, 20, 30}) {
    system::SystemStatus st;
    st.volume = v;
    tx.send(st);
  }
  // All three samples are already queued when this single poll runs. It must empty the queue,
  // report one tick and keep 30; one tick for each sample would repeat the same work three times.
  auto handled = h.turn();
  EXPECT_EQ(std::count_if(handled.begin(), handled.end(),
                          [](const Message& msg) { return std::holds_alternative<m::StatusTick>(msg); }),
            1);
  EXPECT_EQ(s.status.volume, 30);
}

TEST(Poll, TheOnScreenDisplayGoesAfterTwoSeconds) {
  ShellHarness h;
  auto& s = h.start();
  s.osd.show_text("hello", s.now());
  // Exactly two seconds still counts as shown; the text goes only when more than 2000 ms have
  // passed.
  h.fake.advance(std::chrono::milliseconds(2000));
  h.turn();
  EXPECT_TRUE(s.osd.text);
  h.fake.advance(std::chrono::milliseconds(1));
  h.turn();
  EXPECT_FALSE(s.osd.text);
}

// The loop is told when the display expires, so that the poll hiding it runs then whatever else
// happens: the deadline is the first instant past its two seconds, and a new text moves it.
TEST(Poll, TheOnScreenDisplaysExpiryIsTheLoopsDeadline) {
  ShellHarness h;
  auto& s = h.start();
  EXPECT_EQ(s.next_deadline(), std::nullopt) << "nothing shown";
  const auto shown = s.now();
  s.osd.show_text("hello", shown);
  ASSERT_TRUE(s.next_deadline());
  // Strictly later than two seconds, because a poll at exactly that instant would still leave the
  // text up and the loop would have woken for nothing.
  EXPECT_GT(*s.next_deadline(), shown + std::chrono::seconds(2));
  EXPECT_LT(*s.next_deadline(), shown + std::chrono::seconds(2) + std::chrono::milliseconds(1));
  h.fake.advance(std::chrono::milliseconds(1500));
  // Shown again at 1500 ms, so the new end is 1500 + 2000 = 3500 ms. The clock then moves to 3501
  // ms, just past it.
  s.osd.show_level("again", 0.5f, overlays::OsdSubject::Volume, s.now());
  EXPECT_GT(*s.next_deadline(), shown + std::chrono::milliseconds(3500));
  h.fake.advance(std::chrono::milliseconds(2001));
  h.turn();
  EXPECT_FALSE(s.osd.text);
  EXPECT_EQ(s.next_deadline(), std::nullopt) << "gone with the display";
}

// A slider level, where 1.0 is 100 percent, and whether it must repaint quick settings when the
// volume stands at 50.
struct VolumeRedraw {
  const char* name;
  float level;
  bool redraws;
};

class SliderRedrawTargets : public ::testing::TestWithParam<VolumeRedraw> {};

TEST_P(SliderRedrawTargets, OnlyAChangedPercentRepaintsQuickSettings) {
  ShellHarness h;
  auto& s = h.start();
  s.status.volume = 50;
  // Asked directly and without a turn, so the message is not applied and its level is compared
  // with the 50 set above.
  auto targets = s.redraw_targets_of(m::SetVolume{GetParam().level});
  // An empty optional would mean repainting everything, so a change that needs no repaint has to
  // give an empty list instead.
  ASSERT_TRUE(targets);
  EXPECT_EQ(targets->size(), GetParam().redraws ? 1u : 0u);
}

// 0.5 is 50 percent and equals the current volume, 0.51 is 51 and differs by one, and 1.5 lies
// above the range but still differs from 50.
INSTANTIATE_TEST_SUITE_P(Table, SliderRedrawTargets,
                         ::testing::Values(VolumeRedraw{"Same", 0.5f, false}, VolumeRedraw{"Higher", 0.51f, true},
                                           VolumeRedraw{"AboveOne", 1.5f, true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
