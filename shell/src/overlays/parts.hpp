#pragma once
// Small building blocks the overlay views share: solid paints, texts, spacers, placements, buttons with
// a translated label, and the icon lookup with its fallback.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/icon_cache.hpp"
#include "message.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"

namespace halvoris::overlays::parts {

// max(UI scale, 1): the unit the overlays size themselves in.
[[nodiscard]] float ui_unit();

[[nodiscard]] ovk::PaintRef solid(ovk::Color c);

[[nodiscard]] ovk::element::Text text(std::string s, float px, ovk::Color color);

// A spacer of fixed sides; an absent side is flexible along its parent's axis.
[[nodiscard]] ovk::element::Spacer spacer(std::optional<ovk::Length> width, std::optional<ovk::Length> height);
// A spacer without size that takes a share of the leftover space.
[[nodiscard]] ovk::element::Spacer flexible(std::uint32_t weight = 1);

[[nodiscard]] ovk::element::Image image(ovk::ImageRef pixels, ovk::Length side, float opacity = 1.0f);

[[nodiscard]] ovk::StackPlacement placed(ovk::HAlign h, ovk::VAlign v, float dx = 0, float dy = 0);
[[nodiscard]] ovk::StackPlacement stretched(float dx = 0, float dy = 0);

// A button whose label is the translation of `key` (the key itself without one), 15 px, 40 scaled high.
[[nodiscard]] ovk::element::Button text_button(std::string_view key, Message press, ovk::ButtonStyle style);

// The cached icon of `path` at `size` pixels, else `fallback` (which may itself be null).
[[nodiscard]] ovk::ImageRef icon_or(launcher::icon_cache::IconCache& cache, const std::optional<std::string>& path,
                                    std::uint32_t size, const ovk::ImageRef& fallback);

// A canvas of this thread that measures as a surface of w × h buffer pixels at `device_scale` would: its
// fonts, its viewport for responsive sizes and its scale. For views whose geometry follows their texts.
[[nodiscard]] ovk::render::Canvas& measuring_canvas(std::uint32_t w, std::uint32_t h, float device_scale);

// A whole number of pixels for a view size: negative and NaN give 0.
[[nodiscard]] std::uint32_t pixels(float v);

}  // namespace halvoris::overlays::parts
