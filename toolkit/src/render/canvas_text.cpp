/*
 * Resolves fonts, then measures text from the glyph list that shape returns: width adds up the
 * advances, while ink moves a pen along the glyphs and unites their boxes. A null list ends both
 * early, with 0 or no rectangle. A list that is there but empty sets them apart: width falls back
 * to the advances of single characters, ink reports nothing.
 */
#include "render/canvas_text.hpp"

#include <hb.h>

#include <algorithm>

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

// `primary` is dereferenced straight away, so it must hold a font.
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
  // A given `font` serves every character here, even one it does not map; only without it is a
  // face picked per character.
  for (char32_t c : text_shaping::decode_utf8(text).chars) {
    w += glyph_raster::glyph_advance(font ? *font : *font_for_char(primary, fonts, c), c, px);
  }
  return w;
}

std::optional<Rect> ink(std::string_view text, const FontRef& font, const FontRef& primary, float px,
                        system_fonts::FontLibrary& fonts) {
  auto shaped = shape(text, font, primary, px, fonts);
  if (!shaped) return std::nullopt;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  float pen = 0;
  for (const auto& g : *shaped) {
    hb_font_t* hb = g.font ? g.font->hb_font() : nullptr;
    hb_glyph_extents_t e{};
    const unsigned upem = hb ? hb_face_get_upem(hb_font_get_face(hb)) : 0;
    // A glyph with an empty box, such as a space, adds no ink, yet the pen below still moves past
    // it.
    if (upem > 0 && hb_font_get_glyph_extents(hb, g.glyph_id, &e) && e.width != 0 && e.height != 0) {
      const float f = px / float(upem);
      // Font units grow upwards; the box's top is its y bearing and its height is negative.
      const float left = pen + g.x_offset + f * float(e.x_bearing);
      const float right = left + f * float(e.width);
      // With px 20 and 1000 units per em, f is 0.02: a y bearing of 700 and a height of -900 give
      // top -14 and bottom 4.
      const float top = -g.y_offset - f * float(e.y_bearing);
      const float bottom = top - f * float(e.height);
      // The first box replaces the initial zeros; otherwise the union would always take in the
      // pen's origin.
      x0 = any ? std::min(x0, std::min(left, right)) : std::min(left, right);
      x1 = any ? std::max(x1, std::max(left, right)) : std::max(left, right);
      y0 = any ? std::min(y0, top) : top;
      y1 = any ? std::max(y1, bottom) : bottom;
      any = true;
    }
    pen += g.x_advance;
  }
  if (!any) return std::nullopt;
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

void set_registry(std::shared_ptr<const FontLookup>& slot, std::shared_ptr<const FontLookup> registry) {
  slot = std::move(registry);
  text_shaping::clear_shaping_cache();
}

}  // namespace ovk::render::canvas_text
