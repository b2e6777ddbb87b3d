#pragma once
// The launch splash: the icon of the application being started, gently pulsing above its name, over
// the whole screen in portrait and as a card in the middle of it otherwise.
#include <cstdint>
#include <optional>

#include "launcher/icon_cache.hpp"
#include "ovk/element.hpp"
#include "ovk/geometry.hpp"
#include "platform.hpp"
#include "splash/list.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::splash {

// The icon's scale t after the launch: 1 + 0.05 (1 - cos(2π t / 1.4)), between 1 and 1.1 with a period
// of 1.4 s; 1 while the clock reads earlier than the launch.
[[nodiscard]] float pulse_factor(platform::Instant started, platform::Instant now);

// The card and the icon's base side on a W × H surface: the whole surface and half its width in
// portrait; 0.3 of each side and 0.075 H otherwise (a square included).
struct CardGeometry {
  float width = 0;
  float height = 0;
  float base = 0;
  bool portrait = false;
  bool operator==(const CardGeometry&) const = default;
};
[[nodiscard]] CardGeometry card_geometry(std::uint32_t w, std::uint32_t h);

// The input region of the overlay: none (the whole surface) in portrait, the middle card otherwise.
[[nodiscard]] std::optional<ovk::Rect> input_rect(std::uint32_t w, std::uint32_t h);

// The splash of one launch at `now`.
[[nodiscard]] ovk::Element splash_card_view(const LaunchSplash& splash, launcher::icon_cache::IconCache& cache,
                                            const ovk::ImageRef& default_icon, std::uint32_t w, std::uint32_t h,
                                            platform::Instant now);

}  // namespace halvoris::splash
