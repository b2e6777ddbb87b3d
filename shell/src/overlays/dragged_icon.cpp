// The dragged icon: the held application's icon centred under the finger, faded where a release would
// not be taken.
#include <cmath>

#include "overlays/parts.hpp"
#include "overlays/views.hpp"
#include "state.hpp"

namespace halvoris::overlays {

ovk::Element dragged_icon_view(state::Halvoris& s) {
  if (!s.drag) return ovk::Element{};
  const float size = 56.0f * parts::ui_unit();
  const float x = s.drag->x;
  const float y = s.drag->y;

  const auto* entry = s.launcher.find(s.drag->id);
  auto icon = parts::icon_or(s.icon_cache, entry ? entry->icon : std::nullopt,
                             parts::pixels(std::ceil(size)), s.launcher.default_icon);
  const float opacity = s.can_drop(x, y) ? 1.0f : 0.4f;

  ovk::element::Stack stack;
  // Near an edge the icon runs off the surface and is cut there rather than pushed back in.
  stack.push_placed(parts::image(std::move(icon), ovk::Length::px(size), opacity),
                    parts::placed(ovk::HAlign::Start, ovk::VAlign::Start, x - size / 2.0f, y - size / 2.0f));
  return stack;
}

}  // namespace halvoris::overlays
