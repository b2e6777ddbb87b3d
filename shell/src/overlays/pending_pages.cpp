// Stand-in until the home-screen views build the page layer (the wallpaper strip at the page and the
// page's grid); the module that builds them removes this file. Until then a page layer shows the
// wallpaper alone, so a pan still moves something the size of the page.
#include "overlays/pages.hpp"
#include "state.hpp"

namespace halvoris::overlays {

ovk::Element page_layer_view(state::Halvoris& s, std::size_t) {
  ovk::element::Stack stack;
  if (s.wallpaper) {
    ovk::element::Image back;
    back.pixels = s.wallpaper->for_viewport(std::max(s.width, 1u), std::max(s.height, 1u));
    back.size = ovk::LengthSize{ovk::Length::vw(100), ovk::Length::vh(100)};
    stack.push(ovk::Element(std::move(back)), ovk::HAlign::Stretch, ovk::VAlign::Stretch);
  }
  return stack;
}

}  // namespace halvoris::overlays
