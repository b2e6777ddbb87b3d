#include "ovk/widget/icon.hpp"

#include <utility>

namespace ovk::widget::icon {

element::Button catalogue_icon_button(std::string_view name, std::string fallback, const IconLookup& lookup) {
  element::Button b;
  std::optional<ImageRef> found = lookup ? lookup(name, kCatalogueIconPx) : std::nullopt;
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

}  // namespace ovk::widget::icon
