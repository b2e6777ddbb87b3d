#pragma once
// Icons, branding images and catalogue symbols of the active theme's directory, and SVG rasterising.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ovk/color.hpp"
#include "ovk/image.hpp"

namespace ovk::theme::assets {

// Names come from desktop entries and other outside files: a name that could leave the theme
// directory (absolute, a "." or ".." component, an empty component, a NUL) finds nothing. Only
// catalogue names may hold "/" (for example "actions/visible").
std::optional<std::filesystem::path> app_icon_path(std::string_view name);
std::optional<std::filesystem::path> default_app_icon_path();
std::optional<std::filesystem::path> branding_path(std::string_view name, std::string_view ext);
std::optional<std::filesystem::path> branding_raster(std::string_view stem, std::uint32_t width,
                                                     std::uint32_t height);
std::optional<std::filesystem::path> catalogue_icon_path(std::string_view name);

// The catalogue icon rasterised at `size` pixels, cached per (file, size) until the theme changes.
ImageRef catalogue_icon(std::string_view name, std::uint32_t size);

// Rasterises SVG data so that its longer side is `size` pixels (straight RGBA8); null on failure.
// Reads no theme state: safe on any thread.
ImageRef rasterize_svg(std::span<const std::uint8_t> svg, std::uint32_t size);

// Recolours a monochrome raster: every pixel becomes `color` with the source alpha scaled by its alpha.
std::vector<std::uint8_t> tint_mask(std::span<const std::uint8_t> rgba, Color color);

// Empties the catalogue-icon cache; the active-theme store calls it when a theme is installed.
void clear_catalogue_cache();
// Entries in the catalogue-icon cache (for tests).
std::size_t catalogue_cache_size();

}  // namespace ovk::theme::assets
