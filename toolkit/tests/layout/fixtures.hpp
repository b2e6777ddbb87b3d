#pragma once
// Small view trees whose sizes do not depend on fonts: explicit widths and heights everywhere, so the
// rectangles the pass gives are fixed by the layout rules alone.
#include <string>

#include "draw/layout.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"

namespace ovk::layout_test {

inline Element button(float w, float h, std::optional<WidgetId> key = std::nullopt) {
  element::Button b;
  b.content = ButtonLabel{"ok"};
  b.width = Length::px(w);
  b.height = Length::px(h);
  b.key = key;
  b.press = Message::of(std::string("press"));
  return b;
}

inline Element list_item(const char* title, float h) {
  element::ListItem li;
  li.title = title;
  li.height = Length::px(h);
  li.press = Message::of(std::string(title));
  return li;
}

inline Element expanded(Element child, std::uint32_t weight = 1) {
  element::Expanded e;
  e.child = std::move(child);
  e.weight = weight;
  return e;
}

// A canvas of the reference width, so responsive sizes equal their design sizes.
inline render::Canvas canvas(std::uint32_t w = 412, std::uint32_t h = 800) {
  return render::Canvas(render::SoftwareCanvas(w, h));
}

// One pass over `view` in `rect` on a fresh surface layout (or the one given), committed back.
struct Pass {
  draw::SurfaceLayout layout;
  draw::NodeIndex end = 0;

  draw::NodeIndex run(const Element& view, render::Canvas& c, Rect rect, draw::NodeIndex start = 0,
                      std::optional<draw::NodeIndex> focus = std::nullopt) {
    auto ctx = draw::layout::LayoutCtx::create(layout, focus, std::nullopt, std::nullopt, false);
    end = draw::layout::paint_element(view, c, rect, ctx, start);
    std::move(ctx).commit(layout, focus, std::nullopt, std::nullopt);
    return end;
  }
};

}  // namespace ovk::layout_test
