/*
 * Builds text-style buttons that show a catalogue icon, or a fallback label when there is none.
 * The lookup is passed in; the short overload uses the theme's icons, coloured with the primary
 * text colour.
 */
#include "ovk/widget/icon.hpp"

#include <memory>
#include <utility>

#include "ovk/theme/assets.hpp"
#include "ovk/theme/palette.hpp"

namespace ovk::widget::icon {

element::Button catalogue_icon_button(std::string_view name, std::string fallback, const IconLookup& lookup) {
  element::Button b;
  std::optional<ImageRef> found = lookup ? lookup(name, kCatalogueIconPx) : std::nullopt;
  // Three cases end in the label: an empty lookup function, a lookup without a result, and a
  // result holding a null image.
  if (found && *found) {
    b.content = ButtonIcon{std::move(*found)};
    b.icon_size = Length::px(static_cast<float>(kCatalogueIconPx));
  } else {
    // A missing icon is no error: the label carries the fallback character.
    b.content = ButtonLabel{std::move(fallback)};
  }
  b.focusable = true;
  b.repeat = false;
  b.style = ButtonStyle::Text;
  return b;
}

std::optional<ImageRef> theme_icon(std::string_view name, std::uint32_t px) {
  const ImageRef icon = theme::assets::catalogue_icon(name, px);
  if (!icon) return std::nullopt;
  auto tinted = std::make_shared<Image>();
  tinted->width = icon->width;
  tinted->height = icon->height;
  // The colour is fixed at this call, so a button built before a theme change keeps the old one.
  tinted->rgba = theme::assets::tint_mask(icon->rgba, theme::palette().text_primary);
  return ImageRef(std::move(tinted));
}

element::Button catalogue_icon_button(std::string_view name, std::string fallback) {
  return catalogue_icon_button(name, std::move(fallback), IconLookup(theme_icon));
}

}  // namespace ovk::widget::icon
