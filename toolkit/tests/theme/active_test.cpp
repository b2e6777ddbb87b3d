/*
 * Checks the process-wide active theme and the palette read from it. The fixture points the theme
 * search at a scratch directory, so the first use of the active theme loads a default from there
 * or falls back to the built-in one with a notice. Later tests install themes and switch modes
 * over that shared state, which is reset around each test. The palette tests at the end work on
 * slot maps alone and leave the shared state untouched.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ovk/theme/active.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/theme/search.hpp"
#include "support/scratch_dir.hpp"
#include "theme/test_util.hpp"

namespace ovk::theme::active {
namespace {

namespace fs = std::filesystem;

// The palette's defaults as the toolkit documents them, written out here so that a changed default in
// the code cannot pass as its own oracle.
const CorePalette kDefaults{
    .bg_page = {1, 1, 1, 1},
    .surface = {1, 1, 1, 1},
    .surface_alt = {1, 1, 1, 1},
    .text_primary = {0, 0, 0, 1},
    .text_secondary = {0, 0, 0, 0.6f},
    .accent = {0, 206 / 255.f, 177 / 255.f, 1},
    .divider = {0, 0, 0, 0.08f},
    .icon = {0, 0, 0, 1},
    .danger = {168 / 255.f, 0, 16 / 255.f, 1},
    .danger_bg = {1, 0.85f, 0.88f, 1},
};

// Compared as a whole with what was written to stderr, so a second notice or any other output
// fails the test too.
const char* kNotice =
    "[ovk] default theme not found (theme `default` not found in any search path); using embedded B/W "
    "fallback. Install the `ovk-theme-default` Debian package (Provides: ovk-theme) or set `OVK_THEMES_DIR` "
    "to a directory containing `default/theme.json` to get the real theme back.\n";

// Resets the active theme before and after each test, because it is shared by the whole process.
// Tests start with a search directory that does not exist, which means no default theme can be
// found.
class ActiveThemeTest : public ::testing::Test {
 protected:
  void SetUp() override { use_themes_dir(tmp_.path() / "none"); }
  void TearDown() override {
    search::testing::set_default_env(std::nullopt);
    testing::reset();
  }
  // Resets first, so that the next use of the active theme searches again with the new directory.
  // Every variable but OVK_THEMES_DIR reads as unset and the system path lies in the scratch
  // directory, which keeps themes installed on the machine out of the result. The lambda copies
  // the path because it is called after this returns.
  void use_themes_dir(const fs::path& dir) {
    testing::reset();
    search::testing::set_default_env(search::SearchEnv{[dir](const char* name) -> std::optional<std::string> {
                                                         if (std::string_view(name) == "OVK_THEMES_DIR")
                                                           return dir.string();
                                                         return std::nullopt;
                                                       },
                                                       tmp_.path() / "no-system"});
  }
  // Wraps the given slots in a document's light mode and parses it from memory. A test must
  // therefore be in light mode to see these slots through palette().
  static Theme loaded(const char* slots_json) {
    auto t = load_theme_bytes("/t", test::doc_with_light(std::string(R"({"slots":)") + slots_json + "}"));
    EXPECT_TRUE(t) << to_string(t.error());
    return *t;
  }
  ovk::testing::ScratchDir tmp_{"ovk-theme"};
};

TEST_F(ActiveThemeTest, MissingDefaultFallsBackOnceWithTheNotice) {
  ::testing::internal::CaptureStderr();
  ActiveTheme a = active_theme();
  // The second call must neither search again nor print again: both handles share one theme, and
  // stderr holds a single notice.
  ActiveTheme b = active_theme();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kNotice);
  EXPECT_TRUE(a.is_fallback);
  EXPECT_EQ(a.mode, ThemeMode::Light);
  EXPECT_EQ(a.theme, b.theme);
  EXPECT_EQ(a.theme->id, "fallback");
  EXPECT_EQ(a.theme->name, "Fallback (B/W)");
  EXPECT_FALSE(a.theme->dir);

  CorePalette p = palette();
  EXPECT_EQ(p.bg_page, (Color{1, 1, 1, 1}));
  EXPECT_EQ(p.surface, (Color{1, 1, 1, 1}));
  EXPECT_EQ(p.text_primary, (Color{0, 0, 0, 1}));
  EXPECT_EQ(p.accent, (Color{0, 0, 0, 1}));
  EXPECT_EQ(p.icon, (Color{0, 0, 0, 1}));
  EXPECT_EQ(p.divider, (Color{0, 0, 0, 0.1f}));
  EXPECT_EQ(p.danger, kDefaults.danger);  // the fallback has no danger colours of its own
  EXPECT_EQ(p.danger_bg, kDefaults.danger_bg);
}

// A default that is found but cannot be parsed leads to the same fallback, with the parser's
// message in place of the search error. The document here has a theme id but no name.
TEST_F(ActiveThemeTest, BrokenDefaultFallsBackWithItsError) {
  test::write_file(tmp_.path() / "themes/default/theme.json", R"({"theme":{"id":"x"}})");
  use_themes_dir(tmp_.path() / "themes");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(active_theme().is_fallback);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ovk] default theme not found (parsing "), std::string::npos) << err;
  // Only the start and the end of the message are compared, as the path between them changes with
  // the scratch directory.
  EXPECT_NE(err.find("missing field `name`); using embedded B/W fallback."), std::string::npos) << err;
}

TEST_F(ActiveThemeTest, LoadsDefaultFromTheSearchPath) {
  test::write_file(tmp_.path() / "themes/default/theme.json", test::kMinimalDoc);
  use_themes_dir(tmp_.path() / "themes");
  ActiveTheme a = active_theme();
  EXPECT_FALSE(a.is_fallback);
  EXPECT_EQ(a.theme->id, "t");
}

// Mode and theme are kept apart: installing a theme leaves the mode dark, and a handle taken
// earlier keeps both its theme and its fallback mark.
TEST_F(ActiveThemeTest, ModeSurvivesInstallingAndHandlesKeepTheirTheme) {
  ::testing::internal::CaptureStderr();
  set_dark(true);  // initialises first: the fallback, with its notice
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kNotice);
  ActiveTheme before = active_theme();
  EXPECT_EQ(before.mode, ThemeMode::Dark);
  EXPECT_EQ(palette().bg_page, (Color{0, 0, 0, 1}));

  set_theme(loaded(R"({"accent":{"type":"color","value":"#FF0000"}})"));
  ActiveTheme after = active_theme();
  EXPECT_EQ(after.mode, ThemeMode::Dark);
  EXPECT_FALSE(after.is_fallback);
  EXPECT_EQ(before.theme->id, "fallback");  // the old handle still reads the old theme
  EXPECT_TRUE(before.is_fallback);
  // The red accent was given for light mode only, so the mode is switched before it is read.
  set_dark(false);
  EXPECT_EQ(palette().accent, (Color{1, 0, 0, 1}));
}

// Installing a theme before anything reads the active one must skip the search for a default; an
// empty stderr shows that no fallback was loaded.
TEST_F(ActiveThemeTest, InstallingFirstLeavesLightWithoutLoading) {
  ::testing::internal::CaptureStderr();
  set_theme(loaded("{}"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(active_theme().mode, ThemeMode::Light);
}

// Four threads switch the mode, four read, and a ninth keeps replacing the theme. A theme is
// installed beforehand, so a reader that meets the fallback has seen a wrong state.
TEST_F(ActiveThemeTest, SwitchingFromManyThreadsIsSafe) {
  set_theme(loaded(R"({"bg-page":{"type":"color","value":"#FF0000"}})"));
  // Readers note a failure in one atomic flag, which is checked once after all threads are joined.
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i, &bad] {
      for (int k = 0; k < 2000; ++k) {
        if (i % 2) {
          set_dark(k % 2 == 0);
        } else {
          // One handle supplies the theme, the mode and the slots, so the slots stay readable
          // while another thread installs a new theme.
          ActiveTheme a = active_theme();
          if (!a.theme || a.is_fallback || (a.mode != ThemeMode::Light && a.mode != ThemeMode::Dark))
            bad = true;
          (void)core_palette(a.mode_theme().slots);
        }
      }
    });
  }
  threads.emplace_back([this] {
    for (int k = 0; k < 50; ++k) set_theme(loaded("{}"));
  });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(bad);
}

TEST(Palette, EachMissingSlotTakesItsDefault) {
  EXPECT_EQ(core_palette(SlotMap{}), kDefaults);
  // One colour given leaves the other nine at their defaults.
  SlotMap one;
  // Red is far from the default divider, black at 0.08 alpha, so a slot that was ignored would
  // show.
  one.emplace("divider", Slot{Slot::Color{{1, 0, 0, 1}}, {}});
  CorePalette want = kDefaults;
  want.divider = {1, 0, 0, 1};
  EXPECT_EQ(core_palette(one), want);
}

// Covers what happens when a slot's kind differs from the kind asked for. Colour lookups accept
// plain colours, and surface lookups also take a colour or a gradient as the fill.
TEST(Palette, LookupsByKind) {
  auto t = load_theme_bytes("/t", test::doc_with_light(R"({"slots":{
      "accent":{"type":"linear","angle_deg":0,"stops":[]},
      "surface":{"type":"surface","fill":{"type":"solid","color":"#00FF00"}},
      "icon":{"type":"color","value":"#0000FF"},
      "drop":{"type":"shadows","shadows":[{"offset":[0,1],"blur":2,"color":"#000000"}]},
      "card":{"type":"surface","fill":{"type":"solid","color":"#FFFFFF"},"shadows":"drop",
              "inset_shadows":[{"offset":[0,0],"blur":1,"color":"#FFFFFF"}]},
      "card-bad-ref":{"type":"surface","fill":{"type":"solid","color":"#FFFFFF"},"shadows":"icon"},
      "card-inline":{"type":"surface","fill":{"type":"solid","color":"#FFFFFF"},
                     "shadows":[{"offset":[0,0],"blur":5,"color":"#000000"}]},
      "type":{"type":"typography","family":{"ref":"ui"},"weight":400,"size":16,"line_height":{"px":1}}}})"));
  ASSERT_TRUE(t) << to_string(t.error());
  const SlotMap& slots = t->modes[0].slots;

  CorePalette p = core_palette(slots);
  EXPECT_EQ(p.accent, kDefaults.accent);    // a gradient called accent gives the default
  EXPECT_EQ(p.surface, kDefaults.surface);  // so does a surface called surface
  EXPECT_EQ(p.icon, (Color{0, 0, 1, 1}));

  // The document gives offset, blur and colour only; a spread of 0 and normal blending are filled
  // in.
  Shadow drop{{0, 1}, 2, 0, {0, 0, 0, 1}, BlendMode::Normal};
  Shadow inset{{0, 0}, 1, 0, {1, 1, 1, 1}, BlendMode::Normal};
  // This card names the slot "drop" for its shadows and lists its inset shadow in place, so both
  // ways of giving shadows meet in one style.
  EXPECT_EQ(resolve_surface(slots, "card"),
            (SurfaceStyle{Paint{Paint::Solid{{1, 1, 1, 1}}}, {drop}, {inset}}));
  // A reference to a slot that holds no shadows costs the surface its shadows but not its fill.
  EXPECT_EQ(resolve_surface(slots, "card-bad-ref")->shadows, std::vector<Shadow>{});
  EXPECT_EQ(resolve_surface(slots, "card-inline")->shadows.at(0).blur, 5.0f);
  EXPECT_EQ(resolve_surface(slots, "icon"), (SurfaceStyle{Paint{Paint::Solid{{0, 0, 1, 1}}}, {}, {}}));
  EXPECT_TRUE(std::holds_alternative<Paint::Linear>(resolve_surface(slots, "accent")->fill.kind));
  // Shadows and typography have no fill to offer, so as surfaces they give nothing, just like a
  // name that is absent.
  EXPECT_FALSE(resolve_surface(slots, "drop"));
  EXPECT_FALSE(resolve_surface(slots, "type"));
  EXPECT_FALSE(resolve_surface(slots, "missing"));
  EXPECT_EQ(slot_shadows(slots, "drop"), std::vector<Shadow>{drop});
  EXPECT_FALSE(slot_shadows(slots, "icon"));
  EXPECT_FALSE(slot_color(slots, "drop"));
}

}  // namespace
}  // namespace ovk::theme::active
