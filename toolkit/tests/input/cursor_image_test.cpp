// The themed pointer image: which theme and size the environment asks for, whether it is installed, and
// the image names each cursor shape is looked up by.
#include "input/pointer/cursor_image.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace ovk {
namespace {

namespace ci = input::pointer::cursor_image;

// An empty variable counts as unset. A size must be a positive number with nothing after it and
// within a limit: "48px", "-3" and "100000" all fall back to 24, while the theme name beside them
// is kept.
TEST(CursorImage, ThemeAndSizeFromTheEnvironment) {
  struct Case {
    const char* theme;
    const char* size;
    std::string want_name;
    int want_size;
  } cases[] = {
      {nullptr, nullptr, "default", 24},
      {"Adwaita", "32", "Adwaita", 32},
      {"", "", "default", 24},
      {"DMZ-White", "abc", "DMZ-White", 24},
      {"x", "0", "x", 24},
      {"x", "-3", "x", 24},
      {"x", "48px", "x", 24},
      {"x", "100000", "x", 24},
  };
  for (const Case& c : cases) {
    const ci::ThemeChoice got = ci::choose_theme(c.theme, c.size);
    EXPECT_EQ(got.name, c.want_name) << (c.theme ? c.theme : "(unset)");
    EXPECT_EQ(got.size, c.want_size) << (c.size ? c.size : "(unset)");
  }
}

// Builds a small tree of theme folders on disk for each test: one theme with cursors, one with
// just an index that inherits, one with icons alone, and one under a home folder.
class CursorThemeSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's address in the name keeps fixtures alive together in one process apart.
    root_ = std::filesystem::temp_directory_path() /
            ("ovk-cursor-themes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(root_ / "first" / "WithCursors" / "cursors");
    std::filesystem::create_directories(root_ / "second" / "Inherits");
    // The folder has to exist before the file can be opened. The temporary stream closes at the
    // end of the statement, so the index is on disk before a test looks for it.
    std::ofstream(root_ / "second" / "Inherits" / "index.theme") << "[Icon Theme]\nInherits=WithCursors\n";
    std::filesystem::create_directories(root_ / "second" / "IconsOnly" / "48x48");
    std::filesystem::create_directories(root_ / "home" / ".icons" / "Mine" / "cursors");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // The double colon leaves an empty entry in the middle; the search has to get past it to find
  // the themes in "second".
  std::string path() const { return (root_ / "first").string() + "::" + (root_ / "second").string(); }
  std::filesystem::path root_;
};

TEST_F(CursorThemeSearch, FindsThemesAlongTheSearchPath) {
  const std::string p = path();
  EXPECT_TRUE(ci::theme_installed("WithCursors", p.c_str(), nullptr));
  EXPECT_TRUE(ci::theme_installed("Inherits", p.c_str(), nullptr)) << "a theme may only inherit cursors";
  EXPECT_FALSE(ci::theme_installed("IconsOnly", p.c_str(), nullptr))
      << "a folder without cursors or an index is no theme";
  EXPECT_FALSE(ci::theme_installed("Missing", p.c_str(), nullptr));
  EXPECT_FALSE(ci::theme_installed("Mine", p.c_str(), (root_ / "home").c_str()))
      << "XCURSOR_PATH replaces the usual folders";
  EXPECT_TRUE(ci::theme_installed("Mine", nullptr, (root_ / "home").c_str()));
}

// The search folder is itself a theme with cursors, so ".", "../WithCursors" and the empty name
// all lead to a real cursors folder. They must be refused for the name, not because nothing is
// found.
TEST_F(CursorThemeSearch, NamesThatLeaveTheSearchFoldersAreNoThemes) {
  const std::string p = (root_ / "first" / "WithCursors").string();
  for (const char* name : {"..", ".", "../WithCursors", "WithCursors/..", ""}) {
    EXPECT_FALSE(ci::theme_installed(name, p.c_str(), nullptr)) << name;
  }
}

TEST(CursorImage, EveryShapeHasImageNames) {
  std::set<std::string> firsts;
  // Casting each index relies on the shapes being numbered from 0 without gaps up to
  // kCursorShapeCount.
  for (std::uint32_t i = 0; i < kCursorShapeCount; ++i) {
    const auto names = ci::image_names(static_cast<CursorShape>(i));
    // An assertion rather than an expectation, because the next line reads names[0].
    ASSERT_FALSE(names.empty()) << i;
    // Only first names must differ; insert reports false in second for a repeat. Later fallback
    // names may be shared between shapes.
    EXPECT_TRUE(firsts.insert(names[0]).second) << "two shapes would look alike: " << names[0];
  }
  struct Case {
    CursorShape shape;
    const char* first;
    const char* legacy;  // the older name the usual themes also ship
  } cases[] = {
      {CursorShape::Default, "default", "left_ptr"},
      {CursorShape::Pointer, "pointer", "hand2"},
      {CursorShape::Text, "text", "xterm"},
      {CursorShape::Grab, "grab", "openhand"},
      {CursorShape::Grabbing, "grabbing", "closedhand"},
      {CursorShape::NoDrop, "no-drop", "dnd-none"},
      {CursorShape::NwResize, "nw-resize", "top_left_corner"},
      {CursorShape::SResize, "s-resize", "bottom_side"},
  };
  for (const Case& c : cases) {
    const auto names = ci::image_names(c.shape);
    EXPECT_STREQ(names[0], c.first);
    // The legacy name may stand anywhere in the list. Wrapping it in std::string compares the
    // text, where comparing the two pointers would not.
    EXPECT_NE(
        std::find_if(names.begin(), names.end(), [&](const char* n) { return std::string(n) == c.legacy; }),
        names.end())
        << c.first;
  }
}

}  // namespace
}  // namespace ovk
