// What the shell keeps of its pictures after a configure: the lock-screen pictures and the recoloured
// panel icons only while the quick-settings panel shows them (and then the same pixels as before), and
// one icon warm-up per size,
// however often the compositor configures the surface with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "assets.hpp"
#include "overlays/quick_settings.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using testing::ShellHarness;
using icons_key = quicksettings::icons::QsIcons::Key;

// Two bands, so a crop or a wrong size shows in the pixels.
constexpr const char* kLockscreenSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="200" viewBox="0 0 100 200">)"
    R"(<rect width="100" height="120" fill="#204080"/><rect y="120" width="100" height="80" fill="#c08020"/></svg>)";

// A shell at 720 x 1440 whose theme has the two-band lock-screen picture.
class LockScreenPictures : public ::testing::Test {
 protected:
  LockScreenPictures() : s(start_with_picture(h)) { h.resize(720, 1440); }
  // Opens the quick-settings panel and builds its overlay, as the loop does next.
  [[nodiscard]] bool open_panel() {
    h.turn(m::OpenQuickSettings{});
    return overlays::quick_settings_overlay(s).has_value();
  }
  ShellHarness h;
  state::Halvoris& s;

 private:
  static state::Halvoris& start_with_picture(ShellHarness& h) {
    const auto dir = h.dir() / "theme" / "branding";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "lockscreen.svg") << kLockscreenSvg;
    return h.start();
  }
};

TEST_F(LockScreenPictures, AreDrawnWhenThePanelFirstShowsThem) {
  s.take_lockscreens(true);
  EXPECT_FALSE(s.quick_settings.lockscreen) << "drawn while nothing shows it";

  ASSERT_TRUE(open_panel());
  ASSERT_TRUE(s.quick_settings.lockscreen);
  const auto expected = assets::load_lockscreen(720, 1440);
  const auto& shown = *s.quick_settings.lockscreen->pixels();
  EXPECT_EQ(shown.width, expected.width());
  EXPECT_EQ(shown.height, expected.height());
  EXPECT_EQ(shown.rgba, expected.pixels()->rgba);
}

TEST_F(LockScreenPictures, GoWhenThePanelClosesAndComeBackTheSame) {
  ASSERT_TRUE(open_panel());
  ASSERT_TRUE(s.quick_settings.lockscreen);
  const auto first = s.quick_settings.lockscreen->pixels()->rgba;
  const auto& recoloured = *s.quick_settings.icons.cache;
  ASSERT_FALSE(recoloured.empty());
  std::map<icons_key, std::vector<std::uint8_t>> first_icons;
  for (const auto& [key, image] : recoloured) first_icons[key] = image->rgba;

  s.quick_settings.close_now();
  (void)s.poll();
  EXPECT_FALSE(s.quick_settings.lockscreen) << "kept while nothing shows it";
  EXPECT_FALSE(s.launcher.lockscreen);
  EXPECT_TRUE(recoloured.empty()) << "recoloured icons kept while nothing shows them";

  ASSERT_TRUE(open_panel());
  ASSERT_TRUE(s.quick_settings.lockscreen);
  EXPECT_EQ(s.quick_settings.lockscreen->pixels()->rgba, first);
  std::map<icons_key, std::vector<std::uint8_t>> again;
  for (const auto& [key, image] : recoloured) again[key] = image->rgba;
  EXPECT_EQ(again, first_icons);
}

TEST_F(LockScreenPictures, FollowTheSizeWhileThePanelIsOpen) {
  ASSERT_TRUE(open_panel());
  h.resize(1080, 2400);
  s.take_lockscreens(true);
  ASSERT_TRUE(s.quick_settings.lockscreen);
  EXPECT_EQ(s.quick_settings.lockscreen->height(), 2400u);
}

TEST(Backgrounds, RepeatedConfiguresOfOneSizeWarmTheIconsOnce) {
  ShellHarness h;
  auto& s = h.start();
  launcher::AppEntry app;
  app.id = "maps.desktop";
  app.name = "Maps";
  app.icon = (h.dir() / "maps.png").string();
  s.launcher.apps = {app};
  for (int i = 0; i < 3; ++i) h.resize(720, 1440);
  s.on_first_frame();  // warming waits for it
  EXPECT_EQ(s.icon_cache.pending_workers(), 1u);
  for (int i = 0; i < 3; ++i) h.resize(720, 1440);
  EXPECT_EQ(s.icon_cache.pending_workers(), 1u);
}

}  // namespace
}  // namespace halvoris
