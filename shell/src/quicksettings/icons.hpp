#pragma once
// The quick-settings panel's twenty built-in icons, rasterised once at a size, and their recoloured
// copies, cached so that rebuilding the panel every animation frame never recolours an icon twice.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "ovk/color.hpp"
#include "ovk/image.hpp"

namespace halvoris::quicksettings::icons {

enum class QsIcon : std::uint8_t {
  Header, Power, Wifi, MobileData, Bluetooth, Settings, AirplaneMode, DoNotDisturb, DarkMode, RotationLock,
  Vpn, Flashlight, Brightness, Volume, BrightnessStart, VolumeStart, Play, Pause, Previous, Next,
};
inline constexpr std::size_t kQsIconCount = 20;

struct QsIcons {
  std::array<ovk::ImageRef, kQsIconCount> rasters{};
  // Recoloured rasters by (source raster, colour). Shared so that copies of the set share it too.
  struct Key {
    const ovk::Image* source = nullptr;
    std::array<float, 4> color{};
    auto operator<=>(const Key&) const = default;
  };
  std::shared_ptr<std::map<Key, ovk::ImageRef>> cache = std::make_shared<std::map<Key, ovk::ImageRef>>();
  std::uint32_t size = 0;

  [[nodiscard]] const ovk::ImageRef& raster(QsIcon i) const { return rasters[static_cast<std::size_t>(i)]; }
};

// SVG text of one icon (a single-colour mask).
[[nodiscard]] std::string_view icon_svg(QsIcon i);

// Icons 0 to 15 at `size` px, the media icons at floor(3 × size / 4).
[[nodiscard]] QsIcons render_icons(std::uint32_t size);

// The raster recoloured to `color`; the same shared buffer for the same raster and colour. Null for a
// null raster.
[[nodiscard]] ovk::ImageRef icon(const QsIcons& set, const ovk::ImageRef& raster, ovk::Color color);

// Forgets the recoloured copies; the next `icon` recolours again. Only the open panel shows them.
void forget_recoloured(const QsIcons& set);

}  // namespace halvoris::quicksettings::icons
