#include "render/canvas_text.hpp"

#include "render/glyph_raster.hpp"
#include "system_fonts.hpp"

namespace ovk::render::canvas_text {

FontRef font_for(const FontLookup* registry, const FontRef& primary, std::string_view family,
                 std::uint16_t weight, FontStyle style) {
  if (registry) {
    if (auto f = registry->lookup(family, weight, style)) return *f;
  }
  return primary;
}

FontRef font_for_char(const FontRef& primary, system_fonts::FontLibrary& fonts, char32_t c) {
  if (primary->has_char(c)) return primary;
  if (auto f = fonts.fallback_font_for(c)) return *f;
  return primary;
}

text_shaping::ShapedTextRef shape(std::string_view text, const FontRef& font, const FontRef& primary,
                                  float px, system_fonts::FontLibrary& fonts) {
  if (text.empty() || !glyph_raster::usable_px(px)) return nullptr;
  return text_shaping::shape_text(text, font ? font : primary, px, fonts);
}

float width(std::string_view text, const FontRef& font, const FontRef& primary, float px,
            system_fonts::FontLibrary& fonts) {
  auto shaped = shape(text, font, primary, px, fonts);
  if (!shaped) return 0;
  float w = 0;
  if (!shaped->empty()) {
    for (const auto& g : *shaped) w += g.x_advance;
    return w;
  }
  for (char32_t c : text_shaping::decode_utf8(text).chars) {
    w += glyph_raster::glyph_advance(font ? *font : *font_for_char(primary, fonts, c), c, px);
  }
  return w;
}

void set_registry(std::shared_ptr<const FontLookup>& slot, std::shared_ptr<const FontLookup> registry) {
  slot = std::move(registry);
  text_shaping::clear_shaping_cache();
}

}  // namespace ovk::render::canvas_text
