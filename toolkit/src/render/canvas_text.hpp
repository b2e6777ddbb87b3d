#pragma once
// What both canvases do alike with text before drawing it: choosing a face for a family or for a single
// character, shaping with the right primary font, and measuring. Only the drawing of the shaped glyphs
// differs between them (pixels blended on the CPU, quads from the glyph atlas on the GPU).
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "ovk/font_handle.hpp"
#include "ovk/geometry.hpp"
#include "ovk/render/font_registry.hpp"
#include "text_shaping.hpp"

namespace ovk::system_fonts {
class FontLibrary;
}

namespace ovk::render::canvas_text {

// The registry's face for the family, weight and style; the primary font without a registry or a match.
[[nodiscard]] FontRef font_for(const FontLookup* registry, const FontRef& primary, std::string_view family,
                               std::uint16_t weight, FontStyle style);

// The primary font when it maps `c`, else the first fallback slot of `fonts` that does, else the primary.
[[nodiscard]] FontRef font_for_char(const FontRef& primary, system_fonts::FontLibrary& fonts, char32_t c);

// `text` shaped at `px` device pixels with `font` (the primary font when empty) and the fallbacks of
// `fonts`; null when the text is empty or `px` is no size a glyph can be drawn at.
[[nodiscard]] text_shaping::ShapedTextRef shape(std::string_view text, const FontRef& font,
                                                const FontRef& primary, float px,
                                                system_fonts::FontLibrary& fonts);

// The width `text` takes at `px` device pixels: the shaped advances, or where shaping gives no glyphs the
// nominal advance of each character in `font` (or in the face font_for_char picks when `font` is empty).
[[nodiscard]] float width(std::string_view text, const FontRef& font, const FontRef& primary, float px,
                          system_fonts::FontLibrary& fonts);

// Where the glyphs of `text` put ink, drawn at pen position 0 on baseline 0 at `px` device pixels, by
// the outlines' boxes: x to the right, y downwards; none when nothing would be drawn.
[[nodiscard]] std::optional<Rect> ink(std::string_view text, const FontRef& font, const FontRef& primary,
                                      float px, system_fonts::FontLibrary& fonts);

// Installs `registry` in `slot`. Shaped texts are cached by font, so a new registry empties that cache.
void set_registry(std::shared_ptr<const FontLookup>& slot, std::shared_ptr<const FontLookup> registry);

}  // namespace ovk::render::canvas_text
