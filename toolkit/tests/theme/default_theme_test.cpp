// The theme shipped in themes/default, loaded through the real search path: it must load cleanly in both
// modes, define every slot and asset that the painters and the shell's views ask for, keep text legible on
// every surface and background, and its artwork must rasterise at phone sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "ovk/theme/active.hpp"
#include "ovk/theme/assets.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/theme/search.hpp"
#include "theme/read_file.hpp"

namespace ovk::theme {
namespace {

namespace fs = std::filesystem;
const fs::path kThemesDir = OVK_SHIPPED_THEMES_DIR;
const fs::path kThemeDir = kThemesDir / "default";

// Only OVK_THEMES_DIR is set, and the system directory does not exist, so an installed copy can never
// stand in for the one in the source tree.
search::SearchEnv shipped_env() {
  search::SearchEnv env;
  env.getenv = [](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "OVK_THEMES_DIR") return kThemesDir.string();
    return std::nullopt;
  };
  env.system_dir = "/nonexistent/ovk/themes";
  return env;
}

Theme load_shipped() {
  auto t = search::load_theme("default", shipped_env());
  EXPECT_TRUE(t) << to_string(t.error());
  return t ? std::move(*t) : Theme{};
}

const char* mode_name(ThemeMode m) {
  return m == ThemeMode::Dark ? "dark" : "light";
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
float luminance(Color c) {
  auto lin = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// `top` painted over the opaque `bottom`, as the canvases blend.
Color over(Color top, Color bottom) {
  float a = std::clamp(top.a, 0.0f, 1.0f);
  return Color{top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a),
               1};
}

float contrast(Color fg, Color opaque_bg) {
  float a = luminance(over(fg, opaque_bg)), b = luminance(opaque_bg);
  return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

// The colours a fill can show: its solid colour or each gradient stop. The themes interpolate in linear
// light, where luminance moves monotonically between stops, so the stops bound every pixel between them.
std::vector<Color> fill_colors(const Paint& p) {
  if (auto* s = std::get_if<Paint::Solid>(&p.kind)) return {s->color};
  const bool linear = std::holds_alternative<Paint::Linear>(p.kind);
  const auto& stops = linear ? std::get<Paint::Linear>(p.kind).stops : std::get<Paint::Radial>(p.kind).stops;
  // Channels mixed in sRGB can dip below both stops' luminance.
  EXPECT_NE(linear ? std::get<Paint::Linear>(p.kind).space : std::get<Paint::Radial>(p.kind).space,
            GradientSpace::Srgb);
  std::vector<Color> out;
  for (const auto& s : stops) out.push_back(s.color);
  return out;
}

Color pixel(const Image& img, std::size_t i) {
  const std::uint8_t* p = img.rgba.data() + i * 4;
  return Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

ImageRef rasterize_file(const fs::path& file, std::uint32_t size) {
  auto bytes = detail::read_file(file, detail::kThemeDocumentMaxBytes);
  EXPECT_TRUE(bytes) << file;
  return bytes ? assets::rasterize_svg(*bytes, size) : nullptr;
}

// Every slot that a painter of the toolkit or a view of the shell names.
constexpr std::string_view kPaletteSlots[] = {
    "bg-page", "surface", "surface-alt", "text-primary", "text-secondary",
    "accent",  "divider", "icon",        "danger",       "danger-bg",
};
constexpr std::string_view kSurfaceSlots[] = {
    "surface-card",
    "surface-card-flat",
    "surface-panel",
    "surface-toggle-active",
    "surface-slider-track",
    "surface-slider-fill",
    "surface-slider-track-flat",
    "surface-slider-fill-flat",
};

TEST(ShippedTheme, LoadsFromTheSearchPathWithoutErrorsOrWarnings) {
  ::testing::internal::CaptureStderr();
  auto t = search::load_theme("default", shipped_env());
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(t) << to_string(t.error());
  EXPECT_EQ(err.find("[ovk theme]"), std::string::npos) << err;
  EXPECT_EQ(err.find("[ovk]"), std::string::npos) << err;
  EXPECT_EQ(t->id, "default");
  EXPECT_EQ(t->dir, kThemeDir);
  EXPECT_TRUE(t->fonts.empty());  // no font files to skip: the painters use the toolkit's faces

  // The store's own first-use load takes the same road and must not end in the fallback.
  active::testing::reset();
  search::testing::set_default_env(shipped_env());
  ::testing::internal::CaptureStderr();
  auto a = active::active_theme();
  active::set_dark(true);
  auto dark = active::active_theme();
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(a.is_fallback);
  EXPECT_EQ(a.theme->dir, kThemeDir);
  EXPECT_EQ(dark.mode, ThemeMode::Dark);
  EXPECT_EQ(err.find("[ovk"), std::string::npos) << err;
  search::testing::set_default_env(std::nullopt);
  active::testing::reset();
}

class ShippedMode : public ::testing::TestWithParam<ThemeMode> {
 protected:
  void SetUp() override {
    active::testing::reset();
    active::set_theme(load_shipped());
    active::set_dark(GetParam() == ThemeMode::Dark);
  }
  void TearDown() override { active::testing::reset(); }

  static const SlotMap& slots() { return active::active_theme().mode_theme().slots; }
  static Color color(std::string_view name) {
    auto c = slot_color(slots(), name);
    EXPECT_TRUE(c) << name;
    return c.value_or(Color{});
  }
  // What a named background shows: a colour slot or a surface's fill, each colour made opaque over the
  // page it is drawn on.
  static std::vector<Color> backdrop(std::string_view name) {
    auto s = resolve_surface(slots(), name);
    EXPECT_TRUE(s) << name;
    if (!s) return {};
    std::vector<Color> out;
    for (Color c : fill_colors(s->fill)) out.push_back(over(c, over(color("bg-page"), kBlack)));
    return out;
  }
};

TEST_P(ShippedMode, DeclaresImagesLauncherAndWindowControls) {
  const ModeTheme& m = active::active_theme().mode_theme();
  const fs::path branding = kThemeDir / "branding" / mode_name(GetParam());
  ASSERT_TRUE(m.wallpaper);
  ASSERT_TRUE(m.lockscreen);
  EXPECT_EQ(m.wallpaper->path, branding / "wallpaper.svg");
  EXPECT_EQ(m.lockscreen->path, branding / "lockscreen.svg");
  EXPECT_TRUE(m.launcher);
  EXPECT_TRUE(m.window_controls);

  // The shell finds its images by branding name; each mode has its own, and no raster shadows the SVG.
  EXPECT_EQ(assets::branding_path("wallpaper", "svg"), branding / "wallpaper.svg");
  EXPECT_EQ(assets::branding_path("lockscreen", "svg"), branding / "lockscreen.svg");
  EXPECT_EQ(assets::branding_path("launcher", "svg"), branding / "launcher.svg");
  EXPECT_FALSE(assets::branding_raster("wallpaper", 0, 0));
  EXPECT_FALSE(assets::branding_raster("lockscreen", 0, 0));
  EXPECT_EQ(assets::default_app_icon_path(), kThemeDir / "icons/app-default.svg");
}

TEST_P(ShippedMode, EverySlotThePaintersAndViewsNameResolves) {
  for (auto name : kPaletteSlots) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(slot_color(slots(), name));  // a colour slot, not the palette's built-in default
  }
  for (auto name : kSurfaceSlots) {
    SCOPED_TRACE(name);
    auto s = slot_surface(slots(), name);
    ASSERT_TRUE(s);
    // A shadow slot name that does not resolve silently paints no shadow.
    if (auto* ref = std::get_if<ShadowsRef::Slot>(&s->shadows.kind)) {
      auto list = slot_shadows(slots(), ref->name);
      ASSERT_TRUE(list) << ref->name;
      EXPECT_FALSE(list->empty());
    }
    EXPECT_FALSE(fill_colors(s->fill).empty());
  }
}

TEST_P(ShippedMode, TextAndIconsKeepTheirContrastOnEverySurface) {
  struct Pair {
    std::string_view fg, bg;
    float min;
  };
  constexpr float kText = 4.5f, kGraphic = 3.0f;
  const Pair pairs[] = {
      {"text-primary", "bg-page", kText},
      {"text-primary", "surface", kText},
      {"text-primary", "surface-alt", kText},
      {"text-primary", "surface-card", kText},
      {"text-primary", "surface-card-flat", kText},
      {"text-primary", "surface-panel", kText},
      {"text-secondary", "bg-page", kText},
      {"text-secondary", "surface", kText},
      {"text-secondary", "surface-alt", kText},
      {"text-secondary", "surface-card", kText},
      {"text-secondary", "surface-card-flat", kText},
      {"text-secondary", "surface-panel", kText},
      {"text-primary", "accent", kText},                 // the primary button's label
      {"text-primary", "surface-toggle-active", kText},  // the icon of a quick toggle that is on
      {"bg-page", "text-primary", kText},                // a selected list row
      {"danger", "danger-bg", kText},
      {"danger", "surface", kText},
      {"icon", "bg-page", kGraphic},
      {"icon", "surface", kGraphic},
      {"icon", "surface-alt", kGraphic},
      {"accent", "bg-page", kGraphic},  // switches, ticks and focus rings
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(fmt::format("{} on {}", p.fg, p.bg));
    Color fg = color(p.fg);
    auto bgs = backdrop(p.bg);
    ASSERT_FALSE(bgs.empty());
    for (Color bg : bgs) EXPECT_GE(contrast(fg, bg), p.min);
  }

  const WindowControls& wc = *active::active_theme().mode_theme().window_controls;
  Color bar = over(wc.bar_bg, kBlack);
  EXPECT_GE(contrast(wc.icon, bar), kText);
  EXPECT_GE(contrast(wc.icon, over(wc.hover_bg, bar)), kText);
  EXPECT_GE(contrast(wc.icon, over(wc.pressed_bg, bar)), kText);
  EXPECT_GE(contrast(wc.close_icon, over(wc.close_hover_bg, bar)), kText);
  EXPECT_GE(contrast(wc.focus_ring, bar), kGraphic);
}

TEST_P(ShippedMode, LabelsStayLegibleOnEveryPixelOfTheBackgroundImages) {
  // Home-screen labels (text-primary) and launcher headings (text-secondary) sit straight on the
  // wallpaper; the quick-settings sheet lays surface-panel over the lock-screen image.
  const Color texts[] = {color("text-primary"), color("text-secondary")};
  for (Color t : texts) ASSERT_EQ(t.a, 1.0f);  // so that a pixel's luminance alone decides the ratio
  const float text_lum[] = {luminance(texts[0]), luminance(texts[1])};
  auto panel = resolve_surface(slots(), "surface-panel");
  ASSERT_TRUE(panel);
  const Color panel_fill = fill_colors(panel->fill).front();
  auto ratio = [](float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); };
  struct Background {
    const char* name;
    bool under_panel;
  };
  for (auto [name, under_panel] : {Background{"wallpaper", false}, Background{"lockscreen", true}}) {
    auto path = assets::branding_path(name, "svg");
    ASSERT_TRUE(path) << name;
    // The shell rasterises backgrounds with their longer side at the screen's longer side, at least
    // 1920: a 1080 × 2400 phone and anything smaller.
    for (std::uint32_t size : {1920u, 2400u}) {
      SCOPED_TRACE(fmt::format("{} at {}", name, size));
      ImageRef img = rasterize_file(*path, size);
      ASSERT_TRUE(img);
      EXPECT_EQ(std::max(img->width, img->height), size);
      float worst = 100, worst_panel = 100;
      std::size_t translucent = 0;
      for (std::size_t i = 0; i < std::size_t{img->width} * img->height; ++i) {
        Color px = pixel(*img, i);
        if (px.a < 1) ++translucent;
        float l = luminance(px);
        float lp = under_panel ? luminance(over(panel_fill, px)) : 0;
        for (float lt : text_lum) {
          worst = std::min(worst, ratio(lt, l));
          if (under_panel) worst_panel = std::min(worst_panel, ratio(lt, lp));
        }
      }
      // A see-through edge would show whatever lies beneath: the art's aspect gives whole pixels.
      EXPECT_EQ(translucent, 0u);
      EXPECT_GE(worst, 4.5f);
      if (under_panel) {
        EXPECT_GE(worst_panel, 4.5f);
      }
    }
  }
}

TEST_P(ShippedMode, WallpaperIsWideEnoughToFillALandscapeScreen) {
  // The home screen fits the wallpaper's height to the screen; narrower than 16:9 would leave a gap on
  // a landscape desktop, and the extra width pans with the pages on a phone.
  ImageRef img = rasterize_file(*assets::branding_path("wallpaper", "svg"), 1920);
  ASSERT_TRUE(img);
  EXPECT_GE(static_cast<float>(img->width) / static_cast<float>(img->height), 16.0f / 9.0f);
}

TEST_P(ShippedMode, LauncherIconStandsOutOnTheDock) {
  ImageRef img = rasterize_file(*assets::branding_path("launcher", "svg"), 64);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 64u);
  EXPECT_EQ(img->height, 64u);
  const Color dock = backdrop("surface-card").front();
  std::size_t solid = 0;
  float worst = 100;
  for (std::size_t i = 0; i < std::size_t{img->width} * img->height; ++i) {
    Color px = pixel(*img, i);
    if (px.a < 1) continue;
    ++solid;
    worst = std::min(worst, contrast(px, dock));
  }
  EXPECT_GT(solid, 64u * 64u / 5);
  EXPECT_GE(worst, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ShippedMode, ::testing::Values(ThemeMode::Light, ThemeMode::Dark),
                         [](const auto& info) { return std::string(mode_name(info.param)); });

TEST(ShippedTheme, IconsRasteriseAtPhoneSizes) {
  active::testing::reset();
  active::set_theme(load_shipped());
  // Named by the password field, the window controls and the calendar's month arrows.
  const char* names[] = {"actions/visible", "actions/invisible", "window/close",        "window/minimize",
                         "window/maximize", "window/restore",    "multimedia/previous", "multimedia/next"};
  for (const char* name : names) {
    for (std::uint32_t size : {12u, 18u, 20u, 24u}) {
      SCOPED_TRACE(fmt::format("{} at {}", name, size));
      ImageRef img = assets::catalogue_icon(name, size);
      ASSERT_TRUE(img);
      EXPECT_EQ(img->width, size);
      EXPECT_EQ(img->height, size);
      // A glyph for tinting: strokes with a clear core on a transparent ground.
      std::size_t strong = 0, clear = 0;
      for (std::size_t i = 0; i < std::size_t{size} * size; ++i) {
        std::uint8_t a = img->rgba[i * 4 + 3];
        strong += a >= 192;
        clear += a == 0;
      }
      EXPECT_GT(strong, 0u);
      EXPECT_GT(clear, std::size_t{size} * size / 2);
    }
  }

  ImageRef app = rasterize_file(*assets::default_app_icon_path(), 128);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->width, 128u);
  EXPECT_EQ(app->height, 128u);
  EXPECT_EQ(app->rgba[3], 0);                          // rounded corner
  EXPECT_EQ(app->rgba[(64 * 128 + 64) * 4 + 3], 255);  // solid middle
  EXPECT_EQ(app->rgba[(64 * 128 + 20) * 4 + 3], 255);
  active::testing::reset();
}

}  // namespace
}  // namespace ovk::theme
