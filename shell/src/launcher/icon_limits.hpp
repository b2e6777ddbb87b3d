#pragma once
// Bounds on what an icon file may make the shell read and allocate. Icon files come from any installed
// package, so a huge or hostile file must fail cheaply instead of taking the loop's memory.
#include <cstdint>

namespace halvoris::launcher::icon_cache {

// Files above this are not read at all (the largest real theme SVGs are a few hundred kilobytes).
inline constexpr std::uint64_t kMaxIconFileBytes = 16ull * 1024 * 1024;
// Decoded images: neither side above 4096 pixels and at most 8 M pixels (32 MiB of RGBA8).
inline constexpr std::uint64_t kMaxIconSide = 4096;
inline constexpr std::uint64_t kMaxIconPixels = 8ull * 1024 * 1024;

// Checked before any pixel buffer is allocated; 0 on either side is refused too.
[[nodiscard]] constexpr bool icon_dimensions_allowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxIconSide && height <= kMaxIconSide &&
         width * height <= kMaxIconPixels;
}

}  // namespace halvoris::launcher::icon_cache
