// What a new surface size changes through the loop-less harness: the dock band told to a recording
// compositor with the zone kept free for it, and the size of the quick-settings icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/compositor.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

using testing::ShellHarness;

constexpr const char* kLightNotice = R"({"action":"set_theme","mode":"light"})";

struct DockZoneCase {
  const char* name;
  config::DisplayMode mode;
  std::uint32_t w, h;
  float scale;  // the interface scale of the configure
  bool always_visible;
  std::optional<std::uint32_t> band;  // the height told to the compositor; none when nothing is sent
  std::uint32_t zone;                 // the band kept free on the screen
};
void PrintTo(const DockZoneCase& c, std::ostream* os) {
  *os << c.name;
}

class DockZone : public ::testing::TestWithParam<DockZoneCase> {};

TEST_P(DockZone, TheBandIsToldAndKeptFreeOnlyInTheDesktopLayout) {
  const auto& c = GetParam();
  config::ShellConfig cfg;
  cfg.display.mode = c.mode;
  cfg.dock.always_visible = c.always_visible;
  ShellHarness h(cfg);
  testing::RecordingCompositor quarn(h);
  ASSERT_TRUE(quarn.ok());
  auto& s = h.start();
  h.resize(c.w, c.h, c.scale);
  std::vector<std::string> want = {kLightNotice};
  if (c.band) want.push_back(R"({"action":"set_dock_zone","height":)" + std::to_string(*c.band) + "}");
  EXPECT_EQ(quarn.notices(), want);
  EXPECT_EQ(s.quick_settings.dock_zone, c.zone);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DockZone,
    ::testing::Values(
        // Landscape cells give a dock icon of 51 px: ceil(51 × 1.7) = 87.
        DockZoneCase{"Desktop1920x1080", config::DisplayMode::Desktop, 1920, 1080, 1.0f, true, 87, 87},
        DockZoneCase{"AutoLandscapeIsTheDesktop", config::DisplayMode::Auto, 1920, 1080, 1.0f, true, 87, 87},
        // Portrait cells give 62 px: ceil(62 × 1.7) = 106.
        DockZoneCase{"DesktopPortrait800x1280", config::DisplayMode::Desktop, 800, 1280, 1.0f, true, 106,
                     106},
        DockZoneCase{"HiddenDockIsToldButKeepsNoZone", config::DisplayMode::Desktop, 1920, 1080, 1.0f, false,
                     87, 0},
        // Narrow cells round to an icon below 40 px, which is raised to 40 × the interface scale: ceil(40
        // × 1.7) = 68, and ceil(80 × 1.7) = 136 at scale 2.
        DockZoneCase{"ASmallIconIsRaisedTo40", config::DisplayMode::Desktop, 480, 800, 1.0f, true, 68, 68},
        DockZoneCase{"TheRaiseFollowsTheScale", config::DisplayMode::Desktop, 480, 800, 2.0f, true, 136, 136},
        DockZoneCase{"PagedLandscape", config::DisplayMode::Mobile, 1920, 1080, 1.0f, true, std::nullopt, 0},
        DockZoneCase{"AutoPortraitIsPaged", config::DisplayMode::Auto, 800, 1280, 1.0f, true, std::nullopt,
                     0}),
    [](const auto& i) { return std::string(i.param.name); });

struct Step {
  std::uint32_t w, h;
  std::uint32_t icons;  // pixel size of the quick-settings icon set after this size
};

struct IconSizeCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const IconSizeCase& c, std::ostream* os) {
  *os << c.name;
}

class QuickSettingsIcons : public ::testing::TestWithParam<IconSizeCase> {};

TEST_P(QuickSettingsIcons, FollowTheShorterSideAndNeverShrink) {
  ShellHarness h;
  auto& s = h.start();
  EXPECT_EQ(s.quick_settings.icons.size, 64u);
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(std::to_string(step.w) + "x" + std::to_string(step.h));
    h.resize(step.w, step.h);
    EXPECT_EQ(s.quick_settings.icons.size, step.icons);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, QuickSettingsIcons,
                         ::testing::Values(
                             // ceil(1080 × 0.0625) = ceil(67.5) = 68.
                             IconSizeCase{"RoundedUp", {{1080, 2400, 68}}},
                             IconSizeCase{"NeverBelow64", {{720, 1600, 64}, {400, 300, 64}}},
                             IconSizeCase{"TurningKeeps68", {{1080, 2400, 68}, {2400, 1080, 68}}},
                             IconSizeCase{"ASmallerScreenKeeps68", {{1080, 2400, 68}, {720, 1280, 68}}},
                             IconSizeCase{"GrowOnlyWhenLarger",
                                          {{720, 1280, 64}, {1088, 1920, 68}, {2160, 3840, 135}}}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace halvoris
