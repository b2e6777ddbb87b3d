/*
 * Checks how the font families a theme declares become a registry of loaded faces, and how that
 * registry is kept for the active theme. The first test builds a registry straight from a theme's
 * fonts and looks faces up in it. The second goes through the active theme, so a theme has to be
 * set before each theme_fonts() call. Messages about skipped sources go to stderr, which the tests
 * capture to see what was loaded and when.
 */
#include <gtest/gtest.h>

#include "ovk/theme/active.hpp"
#include "ovk/theme/fonts.hpp"
#include "theme/test_util.hpp"

namespace ovk::theme {
namespace {

namespace fs = std::filesystem;
const fs::path kThemeDir = fs::path(OVK_TEST_FIXTURES) / "themes/assets/default";

// The active theme outlives a single test, so it is reset on both sides: no test starts with
// another's theme or leaves its own behind.
class ThemeFonts : public ::testing::Test {
 protected:
  void SetUp() override { active::testing::reset(); }
  void TearDown() override { active::testing::reset(); }
  static Theme fixture() {
    auto t = load_theme_file(kThemeDir);
    EXPECT_TRUE(t) << to_string(t.error());
    return *t;
  }
};

TEST_F(ThemeFonts, RegistryKeepsTheFacesThatLoadAndSaysWhichDidNot) {
  Theme t = fixture();
  // The path in the loaded theme is already joined to the theme's directory.
  EXPECT_EQ(t.fonts.at("ui").sources.at(1).path, kThemeDir / "fonts/missing.ttf");

  ::testing::internal::CaptureStderr();
  FontRegistry reg = load_theme_fonts(t.fonts);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ovk] skipping font " + (kThemeDir / "fonts/missing.ttf").string() +
                     " (weight 700, Normal): No such file or directory (os error 2)\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[ovk] skipping font " + (kThemeDir / "fonts/not-a-font.ttf").string() +
                     " (weight 500, Normal): parse error: "),
            std::string::npos)
      << err;

  EXPECT_EQ(reg.faces.size(), 3u);
  // A lookup that finds nothing gives an empty optional; value_or turns that into a null face the
  // assertion can stop on.
  FontRef ui = reg.lookup("ui", 400, FontStyle::Normal).value_or(nullptr);
  ASSERT_TRUE(ui);
  EXPECT_EQ(ui->family_name(), "Sora");
  EXPECT_FALSE(reg.lookup("Something Else", 400, FontStyle::Normal));  // found by key only
  // Two sources of the same weight and style: the later one wins.
  EXPECT_EQ(reg.lookup("mono", 400, FontStyle::Normal).value_or(nullptr)->family_name(), "DejaVu Sans");
  // No exact face: the family's nearest weight comes before its fallbacks, in any style.
  EXPECT_EQ(reg.lookup("ui", 900, FontStyle::Normal), ui);
  // The 700 source of "ui" did not load, so even a request for 900 gets the 400 face, the same
  // object as above.
  EXPECT_EQ(reg.lookup("ui", 300, FontStyle::Italic), ui);
  EXPECT_EQ(reg.fallbacks.size(), 1u);
  EXPECT_EQ(reg.fallbacks.at("ui"), std::vector<std::string>{"mono"});
}

TEST_F(ThemeFonts, ParsedOncePerThemeAndAbsentWithoutFamilies) {
  active::set_theme(active::fallback_theme());
  EXPECT_FALSE(theme_fonts());
  auto empty = load_theme_bytes("/t", test::doc_with_light("{}", R"("fonts":{},)"));
  active::set_theme(*empty);
  EXPECT_FALSE(theme_fonts());

  active::set_theme(fixture());
  ::testing::internal::CaptureStderr();
  auto first = theme_fonts();
  auto second = theme_fonts();
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  // Both calls ran under one capture, so a second parse would have made this four lines.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);  // two skipped sources, reported once

  active::set_theme(fixture());  // a new theme, even from the same directory, is read again
  ::testing::internal::CaptureStderr();
  auto third = theme_fonts();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_NE(third, first);
  // The first registry is still read here, after its theme has been replaced.
  EXPECT_EQ(third->faces.size(), first->faces.size());
}

}  // namespace
}  // namespace ovk::theme
