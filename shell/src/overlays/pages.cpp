#include "overlays/pages.hpp"

#include "homescreen/view.hpp"
#include "ovk/theme/palette.hpp"
#include "state.hpp"

namespace halvoris::overlays {

ovk::Element page_layer_view(state::Halvoris& s, std::size_t page) {
  namespace hv = homescreen::view;
  const std::uint32_t w = s.width, h = s.height;
  const auto& pages = s.config.mobile.pages;
  ovk::StackPlacement fill;
  fill.h_align = ovk::HAlign::Stretch;
  fill.v_align = ovk::VAlign::Stretch;
  ovk::element::Stack layer;
  const ovk::ImageRef pixels = s.wallpaper ? s.wallpaper->pixels() : ovk::ImageRef{};
  layer.push_placed(hv::page_strip(pixels, pages.size(), w, h, static_cast<float>(page)), fill);
  if (page < pages.size()) {
    const auto insets = hv::main_insets(w, h);
    layer.push_placed(hv::page_grid_view(pages[page].items, page, s.launcher.apps, s.icon_cache,
                                         ovk::theme::palette(), insets.t, insets.b, w, h, w > h),
                      fill);
  }
  return layer;
}

}  // namespace halvoris::overlays
