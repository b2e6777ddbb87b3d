/*
 * Turns SVG text into a shared image in two steps, a raster and then a white tint of it;
 * action_row answers the null of a failed raster with a gap.
 */
#include "powermenu/icon.hpp"

#include "ovk/theme/assets.hpp"

namespace halvoris::powermenu {

ovk::ImageRef render_icon(std::string_view svg) {
  auto raster =
      ovk::theme::assets::rasterize_svg(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()), 72);
  if (!raster) return nullptr;
  auto out = std::make_shared<ovk::Image>();
  out->width = raster->width;
  out->height = raster->height;
  out->rgba = ovk::theme::assets::tint_mask(raster->rgba, ovk::Color{1, 1, 1, 1});
  return out;
}

}  // namespace halvoris::powermenu
