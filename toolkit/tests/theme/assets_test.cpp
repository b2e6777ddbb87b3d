/*
 * Checks how the active theme's files are found and drawn: names become paths inside the theme
 * directory, and SVG icons become RGBA rasters that are cached and tinted. The fixture installs a
 * theme from the fixtures directory, and lookups go through that shared active theme, so tests
 * reset it. The rasterizing and tinting tests call their functions directly. The last test builds
 * a theme of its own to check the choice among branding files by the size in their names.
 */
#include <gtest/gtest.h>

#include <string>

#include "ovk/theme/active.hpp"
#include "ovk/theme/assets.hpp"
#include "ovk/theme/palette.hpp"
#include "theme/read_file.hpp"
#include "support/scratch_dir.hpp"
#include "theme/test_util.hpp"

namespace ovk::theme::assets {
namespace {

namespace fs = std::filesystem;
const fs::path kThemeDir = fs::path(OVK_TEST_FIXTURES) / "themes/assets/default";

// A failed load is reported and gives an empty theme, so the caller's checks still run instead of
// reading an absent value.
Theme theme_at(const fs::path& dir) {
  auto t = load_theme_file(dir);
  EXPECT_TRUE(t) << to_string(t.error());
  return t ? *t : Theme{};
}

// Installs the fixture theme anew for each test, in light mode after the reset.
class ThemeAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    active::testing::reset();
    active::set_theme(theme_at(kThemeDir));
  }
  void TearDown() override { active::testing::reset(); }
};

TEST_F(ThemeAssets, IconsAndBrandingComeFromTheThemeDirectory) {
  EXPECT_EQ(app_icon_path("term"), kThemeDir / "icons/apps/term.svg");
  EXPECT_FALSE(app_icon_path("missing"));
  EXPECT_EQ(default_app_icon_path(), kThemeDir / "icons/app-default.svg");
  // The same kind of name leads to two directories: this icon is found under filled, the next one
  // under line.
  EXPECT_EQ(catalogue_icon_path("actions/visible"), kThemeDir / "icons/catalogue/filled/actions/visible.svg");
  EXPECT_EQ(catalogue_icon_path("actions/invisible"),
            kThemeDir / "icons/catalogue/line/actions/invisible.svg");

  // Light mode without a light file: the other mode's file comes before the shared one.
  EXPECT_EQ(branding_path("both", "svg"), kThemeDir / "branding/dark/both.svg");
  EXPECT_EQ(branding_path("only-light", "svg"), kThemeDir / "branding/light/only-light.svg");
  // In dark mode the search runs the other way: "both" has a dark file, while "only-light" falls
  // back to the light one.
  active::set_dark(true);
  EXPECT_EQ(branding_path("only-light", "svg"), kThemeDir / "branding/light/only-light.svg");
  EXPECT_EQ(branding_path("both", "svg"), kThemeDir / "branding/dark/both.svg");
  EXPECT_FALSE(branding_path("both", "png"));
}

// A name that climbs out, is absolute, has empty or dot parts, or holds a NUL byte gives no path
// and no image. Catalogue names may contain a slash between plain parts, but app and branding
// names may not.
TEST_F(ThemeAssets, NamesFromOutsideNeverLeaveTheThemeDirectory) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL and what follows it. As a plain literal the name would end at
  // "term", which is a real icon.
  const std::string app_names[] = {"../../outside", "../outside-icons", "/etc/passwd", "a/b", "..", ".", "",
                                   "term\0x"s};
  for (const auto& n : app_names) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(app_icon_path(n));
    EXPECT_FALSE(branding_path(n, "svg"));
    EXPECT_FALSE(branding_raster(n, 10, 10));
  }
  // The extension becomes part of the path too, so it is held to the same rule as the name.
  EXPECT_FALSE(branding_path("both", "svg/../../x"));
  const std::string catalogue_names[] = {"../../../outside",   "actions/../actions/visible",
                                         "/actions/visible",   "actions//visible",
                                         "actions/visible\0"s, "./actions/visible"};
  for (const auto& n : catalogue_names) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(catalogue_icon_path(n));
    EXPECT_FALSE(catalogue_icon(n, 16));
  }
}

// The built-in theme has no directory, so each lookup gives nothing rather than a path relative to
// somewhere else.
TEST_F(ThemeAssets, FallbackThemeHasNoAssets) {
  active::set_theme(active::fallback_theme());
  EXPECT_FALSE(app_icon_path("term"));
  EXPECT_FALSE(default_app_icon_path());
  EXPECT_FALSE(branding_path("both", "svg"));
  EXPECT_FALSE(catalogue_icon("actions/visible", 18));
}

// The cache is keyed by size as well as name, so asking for 18 after 20 makes a second raster.
// Installing a theme empties it, even when the new theme was read from the same directory.
TEST_F(ThemeAssets, CatalogueIconsAreCachedUntilTheThemeChanges) {
  ImageRef a = catalogue_icon("actions/visible", 20);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 20u);  // 24 × 12 at 20
  EXPECT_EQ(a->height, 10u);
  EXPECT_EQ(catalogue_icon("actions/visible", 20), a);  // same raster, no second rendering
  EXPECT_NE(catalogue_icon("actions/visible", 18), a);
  EXPECT_EQ(catalogue_cache_size(), 2u);
  EXPECT_FALSE(catalogue_icon("broken", 20));
  EXPECT_FALSE(catalogue_icon("actions/visible", 0));

  active::set_theme(theme_at(kThemeDir));
  EXPECT_EQ(catalogue_cache_size(), 0u);
  ImageRef b = catalogue_icon("actions/visible", 20);
  ASSERT_TRUE(b);
  // The first raster is still held by a, so its address cannot be reused and a different pointer
  // does mean a new rendering. The pixels are equal because the file is the same.
  EXPECT_NE(b, a);
  EXPECT_EQ(b->rgba, a->rgba);

  // Tinted with the palette's icon colour, as the icon buttons do.
  auto tinted = tint_mask(b->rgba, palette().icon);
  ASSERT_EQ(tinted.size(), b->rgba.size());
  EXPECT_EQ((std::vector<std::uint8_t>(tinted.begin(), tinted.begin() + 4)),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

// The longer side gets the requested size and the other follows the proportions, rounded up: 24 ×
// 12 at 20 gives 20 × 10.
TEST(RasterizeSvg, SizesFollowTheLongerSide) {
  struct Case {
    const char* file;
    std::uint32_t size;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      {"icons/catalogue/filled/actions/visible.svg", 20, 20, 10},  // 24 × 12
      {"icons/catalogue/line/actions/invisible.svg", 64, 22, 64},  // 10 × 30: ceil(21.33)
      {"icons/catalogue/line/viewbox-only.svg", 18, 19, 9},  // 8.7 × 4: ceil(18 / 8.7 × 8.7) rounds up
      {"icons/catalogue/line/no-size.svg", 16, 16, 16},      // no size stated: S × S assumed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto bytes = detail::read_file(kThemeDir / c.file, detail::kIconMaxBytes);
    ASSERT_TRUE(bytes);
    ImageRef img = rasterize_svg(*bytes, c.size);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
    EXPECT_EQ(img->rgba.size(), std::size_t{c.w} * c.h * 4);
  }
  auto bytes = detail::read_file(kThemeDir / "icons/catalogue/line/viewbox-only.svg", detail::kIconMaxBytes);
  ImageRef half = rasterize_svg(*bytes, 18);
  // Straight alpha: a half-transparent blue fill keeps its full blue channel.
  EXPECT_EQ((std::vector<std::uint8_t>(half->rgba.begin(), half->rgba.begin() + 4)),
            (std::vector<std::uint8_t>{0, 0, 255, 128}));
  // A size of zero, a size past the pixel limit and text that is no SVG document give no image
  // instead of an error.
  EXPECT_FALSE(rasterize_svg(*bytes, 0));
  EXPECT_FALSE(rasterize_svg(*bytes, 1u << 20));  // far beyond the pixel limit
  const std::string junk = "<svg";
  EXPECT_FALSE(rasterize_svg({reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()}, 16));
}

TEST(TintMask, ScalesSourceAlphaAndIgnoresSourceColour) {
  const std::vector<std::uint8_t> src{10, 20, 30, 255, 99, 99, 99, 128, 1, 2};  // a trailing partial pixel
  // Alpha is scaled and cut down, not rounded: 255 × 0.5 = 127.5 gives 127, and 128 × 0.5 gives
  // 64. The two leftover bytes yield no pixel.
  EXPECT_EQ(tint_mask(src, Color{1, 0, 0, 0.5f}), (std::vector<std::uint8_t>{255, 0, 0, 127, 255, 0, 0, 64}));
  // Tint channels are held to 0 to 1 first: 1.5 counts as 1, -1 as 0 and the alpha of 2 as 1,
  // which leaves the source alpha unchanged.
  EXPECT_EQ(tint_mask(src, Color{1.5f, -1, 0.5f, 2}),
            (std::vector<std::uint8_t>{255, 0, 127, 255, 255, 0, 127, 128}));
}

// A file covers a request when both its sides are large enough. For 100 × 100 the 64 is too small
// and 128 is the smallest that covers; for 300 × 300 none does, so 256 is taken.
TEST(BrandingRaster, ChoosesTheSmallestCoveringElseTheLargest) {
  ovk::testing::ScratchDir tmp("ovk-theme");
  const fs::path dir = tmp.path() / "default";
  test::write_file(dir / "theme.json", test::kMinimalDoc);
  // The files are empty, so only names can decide. The GIF would cover 300 × 300 but is passed
  // over, as are names without a full width and height.
  for (const char* f : {"logo/64x64.png", "logo/128x128.PNG", "logo/256x256.webp", "logo/1920x1080.gif",
                        "logo/x100.png", "logo/12ax7.png", "wide/100X50.jpg", "wide/50x100.jpg",
                        "light/split/notes.txt", "split/40x40.png", "dark/night/10x10.png"})
    test::write_file(dir / "branding" / f, "");
  active::testing::reset();
  active::set_theme(theme_at(dir));
  struct Case {
    const char* stem;
    std::uint32_t w, h;
    const char* expected;  // relative to branding/, empty: nothing
  };
  const Case cases[] = {
      {"logo", 100, 100, "logo/128x128.PNG"},
      {"logo", 300, 300, "logo/256x256.webp"},
      {"logo", 128, 64, "logo/128x128.PNG"},
      {"wide", 200, 200, "wide/100X50.jpg"},
      {"split", 10, 10, "split/40x40.png"},
      {"night", 1, 1, "dark/night/10x10.png"},
      {"none", 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    auto got = branding_raster(c.stem, c.w, c.h);
    if (*c.expected) {
      EXPECT_EQ(got, dir / "branding" / c.expected);
    } else {
      EXPECT_FALSE(got);
    }
  }
  // This test has no fixture to reset the active theme, which would otherwise still point into the
  // scratch directory after it is removed.
  active::testing::reset();
}

}  // namespace
}  // namespace ovk::theme::assets
