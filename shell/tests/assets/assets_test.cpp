// Built-in drawings, the launcher and default icons with their theme files, and the background loader's
// fallbacks and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <sstream>

#include <ovk/theme/assets.hpp>

#include "assets.hpp"
#include "launcher/icons.hpp"
#include "support/test_env.hpp"
#include "support/theme_dir.hpp"

namespace halvoris::assets {
namespace {

namespace fs = std::filesystem;

// The channels are ints so that a failed comparison prints numbers; 8-bit channels would be
// streamed as characters. The equality and the stream operator are what EXPECT_EQ needs to compare
// and print pixels.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// Rows are packed without padding, four bytes to a pixel: in an image 64 wide, (23, 23) starts at
// byte (23 * 64 + 23) * 4 = 5980. Nothing checks the range, so x and y must lie inside the image.
Rgba pixel(const ovk::Image& img, std::uint32_t x, std::uint32_t y) {
  const auto* p = img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Gives a view box but no width or height, so the proportions of the drawing come from the view
// box alone. The rectangle covers it completely, which makes every picture a single colour.
std::string svg(int w, int h, const char* fill = "#ff0000") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
         "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill +
         "\"/></svg>";
}

const Rgba kWhite{255, 255, 255, 255};
const Rgba kClear{0, 0, 0, 0};

void expect_builtin_launcher_icon(const ovk::ImageRef& icon) {
  // In a helper an assertion returns to the caller and not out of the test; here it keeps the
  // lines below from using an empty image.
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 64u);
  EXPECT_EQ(icon->height, 64u);
  // Square centres (15, 33 and 51 units) are white; the gaps between the squares are clear.
  for (std::uint32_t ux : {15u, 33u, 51u}) {
    for (std::uint32_t uy : {15u, 33u, 51u}) {
      // Converts view box units to pixels, 66 units on 64 pixels: 15, 33 and 51 become 14, 32 and
      // 49.
      EXPECT_EQ(pixel(*icon, ux * 64 / 66, uy * 64 / 66), kWhite) << ux << "," << uy;
    }
  }
  // Pixel 23 is about 23.7 units, between the squares centred at 15 and 33.
  EXPECT_EQ(pixel(*icon, 23, 23), kClear);
  EXPECT_EQ(pixel(*icon, 2, 2), kClear);
}

TEST(BuiltinDrawings, RasteriseWithTheirViewBoxProportions) {
  struct Case {
    const char* name;
    std::string_view svg;
    double w, h;
  };
  using launcher::icons::builtin_icon;
  const Case cases[] = {
      {"LogOut", builtin_icon(0), 25.125, 25},   {"Settings", builtin_icon(1), 23.078, 25},
      {"Suspend", builtin_icon(2), 21, 21},      {"Restart", builtin_icon(3), 24.010, 25},
      {"PowerOff", builtin_icon(4), 25.430, 25}, {"Close", builtin_icon(5), 25, 25},
      {"Search", builtin_icon(6), 25.111, 24.980}, {"Lock", launcher::icons::lock_icon_svg(), 15, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = ovk::theme::assets::rasterize_svg(launcher::icons::svg_bytes(c.svg), 64);
    ASSERT_TRUE(img);
    // The longer side is scaled to 64 and the other follows: 25.125 by 25 gives 64 by 63.7. The
    // tolerance of one pixel allows for rounding to whole pixels.
    const double longer = std::max(c.w, c.h);
    EXPECT_EQ(std::max(img->width, img->height), 64u);
    EXPECT_NEAR(img->width, 64 * c.w / longer, 1.0);
    EXPECT_NEAR(img->height, 64 * c.h / longer, 1.0);
    // Monochrome and not blank.
    std::size_t covered = 0;
    for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
      if (img->rgba[i + 3] > 0) {
        ++covered;
        // Red is full even where an edge is only partly covered, so the colours are not multiplied
        // by alpha; otherwise a half-covered white pixel would have about 128 here.
        EXPECT_EQ(img->rgba[i], 255);
      }
    }
    // More than 256 covered pixels, a small part of the roughly 4096 in a square picture, is
    // enough to rule out a blank one.
    EXPECT_GT(covered, 64u * 4);
  }
  // The icons are numbered 0 to 6, and an index past the end gives an empty view.
  EXPECT_TRUE(builtin_icon(7).empty());
  auto rendered = launcher::icons::render_launcher_icons();
  for (const auto& icon : rendered) EXPECT_TRUE(icon);
}

class ThemedAssets : public ::testing::Test {
 protected:
  // A directory inside the scratch directory, so a test can delete and rebuild it for each case.
  // The fixture does not create it.
  fs::path theme() const { return dir_.path() / "theme"; }
  testing::ScratchDir dir_;
};

TEST_F(ThemedAssets, LauncherIconComesFromTheModesBrandingOrTheBuiltIn) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // relative to the theme, content
    bool dark;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> themed_size;  // none: the built-in
  };
  // The light drawing is 100 by 50 and the dark one 50 by 100, so the resulting size, 64 by 32 or
  // 32 by 64, tells which file was used.
  const Case cases[] = {
      {"NoBranding", {}, false, std::nullopt},
      {"NotSvg", {{"branding/launcher.svg", "\x89PNG\r\n\x1a\n"}}, false, std::nullopt},
      {"Shared", {{"branding/launcher.svg", svg(100, 50)}}, false, std::pair{64u, 32u}},
      {"LightDirInLight", {{"branding/light/launcher.svg", svg(100, 50)}, {"branding/dark/launcher.svg", svg(50, 100)}},
       false, std::pair{64u, 32u}},
      {"DarkDirInDark", {{"branding/light/launcher.svg", svg(100, 50)}, {"branding/dark/launcher.svg", svg(50, 100)}},
       true, std::pair{32u, 64u}},
      {"DarkOnlyServesLight", {{"branding/dark/launcher.svg", svg(50, 100)}}, false, std::pair{32u, 64u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of an earlier case would still be found otherwise: the light drawing left from
    // "DarkDirInDark" would be chosen in "DarkOnlyServesLight".
    fs::remove_all(theme());
    fs::create_directories(theme());
    for (const auto& [rel, text] : c.files) testing::write_file(theme() / rel, text);
    // Has to come before create(), which looks the branding up in the theme and mode chosen here.
    testing::ThemeAt at(theme(), c.dark);
    auto assets = BuiltinAssets::create();
    if (!c.themed_size) {
      expect_builtin_launcher_icon(assets.launcher_icon);
    } else {
      ASSERT_TRUE(assets.launcher_icon);
      EXPECT_EQ(assets.launcher_icon->width, c.themed_size->first);
      EXPECT_EQ(assets.launcher_icon->height, c.themed_size->second);
    }
  }
}

TEST_F(ThemedAssets, UnreadableLauncherBrandingGivesTheBuiltIn) {
  fs::create_directories(theme() / "branding");
  // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would wait
  // forever. The built-in icon must come without such a wait.
  ASSERT_EQ(::mkfifo((theme() / "branding/launcher.svg").c_str(), 0644), 0);
  testing::ThemeAt at(theme());
  expect_builtin_launcher_icon(BuiltinAssets::create().launcher_icon);
}

TEST_F(ThemedAssets, DefaultAppIconFromTheThemeOrTheBuiltInDrawing) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // icons/app-default.svg
    bool themed;
  };
  // A missing file and one that does not parse end in the same built-in drawing.
  const Case cases[] = {
      {"NoFile", std::nullopt, false},
      {"Broken", std::string("<svg"), false},
      {"Themed", svg(10, 20), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(theme());
    fs::create_directories(theme());
    if (c.file) testing::write_file(theme() / "icons/app-default.svg", *c.file);
    testing::ThemeAt at(theme());
    auto icon = default_app_icon();
    ASSERT_TRUE(icon);
    if (c.themed) {
      // The longer side is 128 for app icons, not 64 as for the launcher icon, so 10 by 20 becomes
      // 64 by 128.
      EXPECT_EQ(icon->width, 64u);
      EXPECT_EQ(icon->height, 128u);
      continue;
    }
    EXPECT_EQ(icon->width, 128u);
    EXPECT_EQ(icon->height, 128u);
    EXPECT_EQ(pixel(*icon, 64, 64), (Rgba{0x2D, 0x9C, 0xFF, 255}));
    EXPECT_EQ(pixel(*icon, 36, 64), (Rgba{0x2D, 0x9C, 0xFF, 255}));
    EXPECT_EQ(pixel(*icon, 64, 20), (Rgba{0x33, 0x33, 0x4F, 255}));
    EXPECT_EQ(pixel(*icon, 1, 1), kClear);
  }
}

TEST(IsSvgPath, DecidesByTheLastComponentsExtension) {
  struct Case {
    const char* path;
    bool svg;
  };
  // A name that is only ".svg" is a hidden file without an extension, a trailing slash is ignored,
  // and an extension on a parent directory does not count. Bytes that are not UTF-8 simply fail to
  // match.
  const Case cases[] = {
      {"/w/wall.svg", true},   {"/w/Wall.SVG", true},     {"/w/wall.Svg/", true}, {"/w/.svg", false},
      {"/w/wall.svgz", false}, {"/w/wall", false},        {"/w.svg/wall", false}, {"/w/..", false},
      {"wall.svg", true},      {"/w/wall.\xff\xfeg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_svg_path(c.path), c.svg);
  }
}

TEST(BackgroundSize, IsTheLongerSideAtLeastTheMinimum) {
  struct Case {
    std::uint32_t w, h, want;
  };
  // 800 by 600 and a surface with no size yet are both raised to 1920; 2400 and 3840 are above the
  // minimum and stay.
  const Case cases[] = {{1080, 2400, 2400}, {800, 600, 1920}, {0, 0, 1920}, {3840, 2160, 3840}};
  for (const auto& c : cases) EXPECT_EQ(background_size(c.w, c.h), c.want) << c.w << "x" << c.h;
}

class Wallpapers : public ::testing::Test {
 protected:
  // The fallback is a single opaque dark pixel, so callers always get a picture to draw and never
  // an empty one.
  void expect_fallback(const ovk::wallpaper::Wallpaper& w) {
    ASSERT_EQ(w.width(), 1u);
    ASSERT_EQ(w.height(), 1u);
    EXPECT_EQ(pixel(*w.pixels(), 0, 0), (Rgba{10, 10, 20, 255}));
  }
  testing::ScratchDir dir_;
  std::ostringstream err_;
};

TEST_F(Wallpapers, NoPathGivesTheFallbackSilently) {
  // Having no path is a normal state and not a failure, so nothing is reported.
  expect_fallback(load_wallpaper(std::nullopt, 1920, err_));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(Wallpapers, SvgFailuresNameTheFileOnly) {
  const auto missing = dir_.path() / "missing.svg";
  const auto png = dir_.path() / "wall.svg";
  // This file can be read but holds no SVG, so it reaches the decoder and gives the other message.
  testing::write_file(png, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
  const auto fifo = dir_.path() / "fifo.svg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Never created, so reading fails. The name holds a byte that is invalid in UTF-8, and the
  // message must show U+FFFD (EF BF BD) in its place.
  const auto bad_name = dir_.path() / "bad\xff.svg";
  struct Case {
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {missing, "halvoris: failed to read wallpaper " + missing.string() + "\n"},
      {fifo, "halvoris: failed to read wallpaper " + fifo.string() + "\n"},
      {png, "halvoris: failed to decode wallpaper SVG " + png.string() + "\n"},
      {bad_name, "halvoris: failed to read wallpaper " + (dir_.path() / "bad\xEF\xBF\xBD.svg").string() + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The stream belongs to the fixture and keeps its text, so each case has to start from an
    // empty one.
    err_.str("");
    expect_fallback(load_wallpaper(c.path, 1920, err_));
    EXPECT_EQ(err_.str(), c.message);
  }
}

TEST_F(Wallpapers, SvgIsRasterisedWithItsLongerSideAtTheSize) {
  const auto path = dir_.path() / "Wall.SVG";
  // A view box whose scale is exact in 32-bit floats, so the rounding up adds no pixel.
  testing::write_file(path, svg(256, 128, "#336699"));
  // The scale is 1920 / 256 = 7.5, and 128 * 7.5 = 960 gives the height.
  auto w = load_wallpaper(path, 1920, err_);
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(w.width(), 1920u);
  EXPECT_EQ(w.height(), 960u);
  EXPECT_EQ(pixel(*w.pixels(), 960, 480), (Rgba{0x33, 0x66, 0x99, 255}));
}

TEST_F(Wallpapers, LockscreenFollowsTheSurfaceSize) {
  const auto theme = dir_.path() / "theme";
  testing::write_file(theme / "branding/lockscreen.svg", svg(128, 256));
  testing::ThemeAt at(theme);
  struct Case {
    std::uint32_t w, h, want_h;
  };
  // The drawing is twice as tall as wide, so its height takes the whole size: 2400 gives a width
  // of 1200, and the minimum of 1920 gives 960.
  const Case cases[] = {{1080, 2400, 2400}, {800, 600, 1920}, {0, 0, 1920}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto w = load_lockscreen(c.w, c.h);
    EXPECT_EQ(w.height(), c.want_h);
    EXPECT_EQ(w.width(), c.want_h / 2);
  }
}

TEST_F(Wallpapers, ThemeWithoutBackgroundsGivesTheFallback) {
  // The scratch directory itself serves as the theme and is empty, so no background can be found
  // in it.
  testing::ThemeAt at(dir_.path());
  EXPECT_EQ(background_path("lockscreen", 0, 0), std::nullopt);
  expect_fallback(load_lockscreen(0, 0));
}

}  // namespace
}  // namespace halvoris::assets
