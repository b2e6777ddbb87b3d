#pragma once
// Two fixed decorations drawn over a surface's view in colours of their own: the title bar of a window
// and the notice that the built-in fallback theme is in use.
#include <cstdint>
#include <string_view>

#include "ovk/geometry.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk {

// The bar across the top of a window: centred title, close button, bottom line. `height` is in canvas
// pixels, `scale` the buffer scale. Returns the close button's rectangle; (0, 0, 0, 0) when the surface
// has no bar (height 0 or less), which draws nothing.
Rect draw_title_bar(render::Canvas& canvas, std::string_view title, std::uint32_t width, float height,
                    float scale);

// A red bar naming the theme package to install, while the active theme is the built-in fallback.
void draw_fallback_notice(render::Canvas& canvas, std::uint32_t width, float scale);
// The same with the fallback state given (tests).
void draw_fallback_notice(render::Canvas& canvas, std::uint32_t width, float scale, bool is_fallback);

inline constexpr std::string_view kFallbackNotice = "ovk: fallback theme \u2014 install `ovk-theme-default`";

}  // namespace ovk
