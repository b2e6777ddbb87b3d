#pragma once
// The shell's own monochrome drawings: the launcher's action and search icons, the power menu's lock
// icon and the default application icon. Monochrome drawings are recoloured where they are shown, so
// only their alpha matters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <ovk/image.hpp>

namespace halvoris::launcher::icons {

// The launcher's built-in icons, by index.
enum class LauncherIcon : std::size_t { LogOut = 0, Settings, Suspend, Restart, PowerOff, Close, Search };
inline constexpr std::size_t kLauncherIconCount = 7;
// Built-in launcher icons are rasterised at this size.
inline constexpr std::uint32_t kLauncherIconSize = 64;
// The default application icon is rasterised at this size.
inline constexpr std::uint32_t kDefaultAppIconSize = 128;

// SVG text of launcher icon `index` (0 log out, 1 settings, 2 suspend, 3 restart, 4 power off,
// 5 close, 6 search); empty for any other index.
[[nodiscard]] std::string_view builtin_icon(std::size_t index);

// SVG text of the power menu's lock-screen icon (view box 15 by 23).
[[nodiscard]] std::string_view lock_icon_svg();

// SVG text of the default application icon (view box 64 by 64).
[[nodiscard]] std::string_view default_app_icon_svg();

// SVG text as the bytes the rasteriser takes.
[[nodiscard]] inline std::span<const std::uint8_t> svg_bytes(std::string_view svg) {
  return {reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()};
}

// The seven launcher icons at kLauncherIconSize; an icon that does not rasterise is null.
[[nodiscard]] std::array<ovk::ImageRef, kLauncherIconCount> render_launcher_icons();

}  // namespace halvoris::launcher::icons
