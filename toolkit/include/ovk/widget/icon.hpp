#pragma once
// The toolkit's button that shows a theme catalogue icon, or a fallback character when the theme has none.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ovk/element.hpp"

namespace ovk::widget::icon {

// The side at which catalogue icons are asked for.
inline constexpr std::uint32_t kCatalogueIconPx = 18;

// Finds catalogue icon `name` at `px` pixels, already tinted for the current palette; nothing when the theme
// has no such icon. The theme supplies the real one (its icon lookup and tint with the text colour).
using IconLookup = std::function<std::optional<ImageRef>(std::string_view name, std::uint32_t px)>;

// A focusable text-style Button without messages: the icon when the lookup finds it, else a label of
// `fallback` (the callers pass one character, such as "‹"). The caller sets the messages.
[[nodiscard]] element::Button catalogue_icon_button(std::string_view name, std::string fallback,
                                                    const IconLookup& lookup);

// The same with the active theme's catalogue icon, tinted with the palette's primary text colour.
[[nodiscard]] element::Button catalogue_icon_button(std::string_view name, std::string fallback);

// The theme's lookup: the catalogue icon of `name` at `px`, tinted with the palette's primary text colour:
// the button stands among text and takes the text's colour, like its fallback character does.
[[nodiscard]] std::optional<ImageRef> theme_icon(std::string_view name, std::uint32_t px);

}  // namespace ovk::widget::icon
