/*
 * Turns theme files into images the shell can draw, with a substitute behind each one. Icons try
 * the theme's SVG and then a drawing compiled into the program; backgrounds fall back to a plain
 * colour. A background's path is chosen first, raster before SVG, and load_wallpaper then goes by
 * the file extension: SVG files are read and rasterised here, other files go to the toolkit. The
 * functions keep no state between calls.
 */
#include "assets.hpp"

#include <algorithm>
#include <iostream>
#include <string>

#include <ovk/read_file.hpp>
#include <ovk/theme/assets.hpp>

#include "config/utf8.hpp"
#include "launcher/icons.hpp"

namespace halvoris::assets {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLauncherIcon =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="66" height="66" viewBox="0 0 66 66"><g fill="#ffffff">)svg"
    R"svg(<rect x="9" y="9" width="12" height="12" rx="3"/><rect x="27" y="9" width="12" height="12" rx="3"/>)svg"
    R"svg(<rect x="45" y="9" width="12" height="12" rx="3"/><rect x="9" y="27" width="12" height="12" rx="3"/>)svg"
    R"svg(<rect x="27" y="27" width="12" height="12" rx="3"/><rect x="45" y="27" width="12" height="12" rx="3"/>)svg"
    R"svg(<rect x="9" y="45" width="12" height="12" rx="3"/><rect x="27" y="45" width="12" height="12" rx="3"/>)svg"
    R"svg(<rect x="45" y="45" width="12" height="12" rx="3"/></g></svg>)svg";

// The span points into the text's own storage without copying, so it must not be used after that
// storage is gone.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A path as text for a message: each byte that starts no valid UTF-8 character becomes U+FFFD.
std::string lossy_text(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    // Find the longest valid prefix starting at i of one code point.
    std::size_t len = 0;
    // Lengths are tried from the shortest, so one character is taken per pass: for "é", bytes C3
    // A9, length 1 fails and length 2 is taken.
    for (std::size_t n = 1; n <= 4 && i + n <= s.size(); ++n) {
      if (config::utf8::is_valid(s.substr(i, n))) {
        len = n;
        break;
      }
    }
    // One byte is skipped at a time, so a character cut short, such as E2 82 at the end, gives two
    // U+FFFD.
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

ovk::wallpaper::Wallpaper fallback() { return ovk::wallpaper::Wallpaper::load(std::nullopt, kFallbackColor); }

// Null stands alike for no path, a failed read and an SVG that does not rasterise, so callers need
// a single test before using their built-in drawing.
ovk::ImageRef rasterize_file(const std::optional<fs::path>& path, std::uint32_t size) {
  if (!path) return nullptr;
  auto data = ovk::read_regular_text(*path, kMaxSvgBytes);
  if (!data) return nullptr;
  return ovk::theme::assets::rasterize_svg(bytes(*data), size);
}

}  // namespace

std::string_view builtin_launcher_icon_svg() { return kLauncherIcon; }

BuiltinAssets BuiltinAssets::create() {
  auto icon = rasterize_file(ovk::theme::assets::branding_path("launcher", "svg"), kLauncherIconSize);
  if (!icon) icon = ovk::theme::assets::rasterize_svg(bytes(kLauncherIcon), kLauncherIconSize);
  return BuiltinAssets{std::move(icon)};
}

bool is_svg_path(const fs::path& path) {
  // The view points into the path, which outlives it. Trailing slashes go first, so "/a/wall.SVG/"
  // leaves "wall.SVG" and the extension "SVG".
  std::string_view s = path.native();
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  if (auto slash = s.rfind('/'); slash != std::string_view::npos) s.remove_prefix(slash + 1);
  auto dot = s.rfind('.');
  // A leading dot marks a hidden file, not an extension: ".svg" is refused, while "a.b.svg" passes
  // because the last dot counts.
  if (dot == std::string_view::npos || dot == 0) return false;
  auto ext = s.substr(dot + 1);
  if (ext.size() != 3) return false;
  // Upper and lower case ASCII letters lie 32 apart ('S' is 83, 's' 115), so the result does not
  // depend on the locale.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return lower(ext[0]) == 's' && lower(ext[1]) == 'v' && lower(ext[2]) == 'g';
}

ovk::wallpaper::Wallpaper load_wallpaper(std::optional<fs::path> path, std::uint32_t size, std::ostream& err) {
  if (!path) return fallback();
  if (!is_svg_path(*path)) return ovk::wallpaper::Wallpaper::load(path, kFallbackColor);
  // Only a regular file is read, so a FIFO named wall.svg cannot hold up the start.
  auto data = ovk::read_regular_text(*path, kMaxSvgBytes);
  if (!data) {
    err << "halvoris: failed to read wallpaper " << lossy_text(path->native()) << '\n';
    return fallback();
  }
  auto image = ovk::theme::assets::rasterize_svg(bytes(*data), size);
  if (!image) {
    err << "halvoris: failed to decode wallpaper SVG " << lossy_text(path->native()) << '\n';
    return fallback();
  }
  return ovk::wallpaper::Wallpaper::from_image(std::move(image));
}

ovk::wallpaper::Wallpaper load_wallpaper(std::optional<fs::path> path, std::uint32_t size) {
  return load_wallpaper(std::move(path), size, std::cerr);
}

std::optional<fs::path> background_path(std::string_view name, std::uint32_t width, std::uint32_t height) {
  if (auto raster = ovk::theme::assets::branding_raster(name, width, height)) return raster;
  return ovk::theme::assets::branding_path(name, "svg");
}

std::uint32_t background_size(std::uint32_t width, std::uint32_t height) {
  // A 1080 by 2340 surface gives 2340; 800 by 600 or 0 by 0 gives 1920.
  return std::max({width, height, kMinWallpaperSize});
}

ovk::wallpaper::Wallpaper load_lockscreen(std::uint32_t width, std::uint32_t height) {
  return load_wallpaper(background_path("lockscreen", width, height), background_size(width, height));
}

ovk::ImageRef default_app_icon() {
  auto icon = rasterize_file(ovk::theme::assets::default_app_icon_path(), launcher::icons::kDefaultAppIconSize);
  if (!icon) {
    icon = ovk::theme::assets::rasterize_svg(bytes(launcher::icons::default_app_icon_svg()),
                                             launcher::icons::kDefaultAppIconSize);
  }
  return icon;
}

}  // namespace halvoris::assets
