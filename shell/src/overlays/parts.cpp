#include "overlays/parts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "i18n.hpp"
#include "ovk/render/length.hpp"
#include "ovk/theme/theme.hpp"

namespace halvoris::overlays::parts {

float ui_unit() {
  const float s = ovk::render::ui_scale();
  return std::isnan(s) ? 1.0f : std::max(s, 1.0f);
}

ovk::PaintRef solid(ovk::Color c) {
  return std::make_shared<const ovk::theme::Paint>(ovk::theme::Paint{ovk::theme::Paint::Solid{c}});
}

ovk::element::Text text(std::string s, float px, ovk::Color color) {
  ovk::element::Text t;
  t.text = std::move(s);
  t.size = ovk::Length::px(px);
  t.color = color;
  return t;
}

ovk::element::Spacer spacer(std::optional<ovk::Length> width, std::optional<ovk::Length> height) {
  ovk::element::Spacer sp;
  sp.width = width;
  sp.height = height;
  sp.weight = 1;
  return sp;
}

ovk::element::Spacer flexible(std::uint32_t weight) { return ovk::element::Spacer{std::nullopt, std::nullopt, weight}; }

ovk::element::Image image(ovk::ImageRef pixels, ovk::Length side, float opacity) {
  ovk::element::Image img;
  img.pixels = std::move(pixels);
  img.size = ovk::LengthSize{side, side};
  img.opacity = opacity;
  return img;
}

ovk::StackPlacement placed(ovk::HAlign h, ovk::VAlign v, float dx, float dy) {
  ovk::StackPlacement p;
  p.h_align = h;
  p.v_align = v;
  p.offset = {dx, dy};
  return p;
}

ovk::StackPlacement stretched(float dx, float dy) {
  return placed(ovk::HAlign::Stretch, ovk::VAlign::Stretch, dx, dy);
}

ovk::element::Button text_button(std::string_view key, Message press, ovk::ButtonStyle style) {
  ovk::element::Button b;
  b.content = ovk::ButtonLabel{i18n::tr(key)};
  b.press = message::wrap(std::move(press));
  b.font_size = ovk::Length::px(15);
  b.height = ovk::Length::scaled(40);
  b.style = style;
  return b;
}

ovk::ImageRef icon_or(launcher::icon_cache::IconCache& cache, const std::optional<std::string>& path,
                      std::uint32_t size, const ovk::ImageRef& fallback) {
  if (path && !path->empty()) {
    if (auto icon = cache.get(*path, size)) return icon;
  }
  return fallback;
}

ovk::render::Canvas& measuring_canvas(std::uint32_t w, std::uint32_t h, float device_scale) {
  // One pixel of its own: it draws nothing, and its viewport is the surface's.
  thread_local ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(1, 1)};
  canvas.set_device_scale(device_scale);
  canvas.set_viewport_override(std::pair{static_cast<float>(w), static_cast<float>(h)});
  return canvas;
}

std::uint32_t pixels(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace halvoris::overlays::parts
