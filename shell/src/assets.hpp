#pragma once
// Images the shell's views draw, made once from the active theme's files or the shell's own drawings:
// the launcher icon, the default application icon, the wallpaper and the lock-screen image.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

#include <ovk/image.hpp>
#include <ovk/wallpaper.hpp>

namespace halvoris::assets {

// The colour of the one-pixel image that stands in for a missing or broken background.
inline constexpr std::array<std::uint8_t, 3> kFallbackColor{10, 10, 20};
// The longer side of a rasterised SVG background is at least this.
inline constexpr std::uint32_t kMinWallpaperSize = 1920;
// The launcher icon's longer side.
inline constexpr std::uint32_t kLauncherIconSize = 64;
// Theme SVG files larger than this are not read.
inline constexpr std::size_t kMaxSvgBytes = 16u << 20;

// The built-in launcher icon: nine white rounded squares on a 66 by 66 view box, for both modes.
[[nodiscard]] std::string_view builtin_launcher_icon_svg();

struct BuiltinAssets {
  ovk::ImageRef launcher_icon;  // never null

  // For the toolkit's current mode: the theme's "launcher" branding SVG, else the built-in icon.
  [[nodiscard]] static BuiltinAssets create();
};

// Whether a path names an SVG file, from its last component's extension alone ("svg", any case).
[[nodiscard]] bool is_svg_path(const std::filesystem::path& path);

// A background image: the fallback without a path; an SVG file rasterised with its longer side at
// `size` (failures reported on `err` and the fallback returned); any other file decoded by the toolkit.
[[nodiscard]] ovk::wallpaper::Wallpaper load_wallpaper(std::optional<std::filesystem::path> path,
                                                       std::uint32_t size, std::ostream& err);
[[nodiscard]] ovk::wallpaper::Wallpaper load_wallpaper(std::optional<std::filesystem::path> path,
                                                       std::uint32_t size);

// The theme's branding background `name` ("wallpaper", "lockscreen") for a surface: the raster that
// best fits it, else the SVG file; none when the theme has neither.
[[nodiscard]] std::optional<std::filesystem::path> background_path(std::string_view name, std::uint32_t width,
                                                                   std::uint32_t height);

// The size an SVG background of a surface is rasterised at: the largest of its sides and the minimum.
[[nodiscard]] std::uint32_t background_size(std::uint32_t width, std::uint32_t height);

// The lock-screen image for a surface of width by height (0 by 0 before it has a size).
[[nodiscard]] ovk::wallpaper::Wallpaper load_lockscreen(std::uint32_t width, std::uint32_t height);

// The launcher's default application icon at 128 px: the theme's file, else the built-in drawing.
[[nodiscard]] ovk::ImageRef default_app_icon();

}  // namespace halvoris::assets
