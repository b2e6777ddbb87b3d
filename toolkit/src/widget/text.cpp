#include "widget/text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "text_shaping.hpp"

namespace ovk::widget::text {

namespace {

constexpr std::string_view kEllipsis = "...";

float glyph_advance(const FontHandle& font, char32_t c, float px) {
  hb_font_t* hb = font.hb_font();
  if (!hb) return 0;
  hb_codepoint_t gid = 0;
  if (!hb_font_get_nominal_glyph(hb, c, &gid)) gid = 0;  // unmapped characters take glyph 0
  const unsigned upem = hb_face_get_upem(hb_font_get_face(hb));
  if (upem == 0) return 0;
  return float(hb_font_get_glyph_h_advance(hb, gid)) * px / float(upem);
}

// Draws one line in the rectangle with the element's alignment and the 4 px inset.
void draw_line(render::Canvas& canvas, const element::Text& t, const FontRef& font, float px, Rect rect,
               std::string_view line, float baseline) {
  const float lw = canvas.measure_text(line, font, px);
  const float free = std::max(rect.width - lw, 0.0f);
  const float inset = std::min(free, 4.0f);
  float x = rect.x + inset;
  if (t.align == TextAlign::Center) x = rect.x + free * 0.5f;
  if (t.align == TextAlign::End) x = rect.x + rect.width - lw - inset;
  canvas.draw_text(line, t.color, font, x, baseline, px);
}

}  // namespace

LineMetrics line_metrics(render::Canvas& canvas, float px) {
  const FontRef font = canvas.primary_font();
  FT_Face face = font ? font->ft_face() : nullptr;
  if (face && face->units_per_EM > 0 && FT_IS_SCALABLE(face) &&
      (face->ascender != 0 || face->descender != 0)) {
    const float f = canvas.device_scale() * px / float(face->units_per_EM);
    // FreeType's height is ascent − descent + line gap of the horizontal metrics.
    return LineMetrics{f * float(face->height), f * float(face->ascender)};
  }
  return LineMetrics{px, 0.8f * px};
}

FontRef resolve_font(render::Canvas& canvas, const std::optional<FontSpec>& decl) {
  if (!decl) return nullptr;
  return canvas.font_for(decl->family, decl->weight,
                         decl->style == 1 ? FontStyle::Italic : FontStyle::Normal);
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

Element::Size measure(const element::Text& t, render::Canvas& canvas, float available_width) {
  const float px = t.size.resolve_font(canvas);
  const FontRef font = resolve_font(canvas, t.font);
  const float step = line_metrics(canvas, px).line_height * t.line_height;
  if (t.wrap) {
    const auto lines = wrap_lines(canvas, t.text, font, px, available_width);
    return {available_width, step * float(std::max<std::size_t>(lines.size(), 1))};
  }
  const float w = canvas.measure_text(t.text, font, px);
  // fmin takes the available width when w + 8 is not a number.
  return {std::fmin(available_width, w + 8.0f), step};
}

void paint(const element::Text& t, render::Canvas& canvas, Rect rect) {
  const float px = t.size.resolve_font(canvas);
  const FontRef font = resolve_font(canvas, t.font);
  const LineMetrics m = line_metrics(canvas, px);
  const float step = m.line_height * t.line_height;
  const float first = rect.y + m.ascent;
  if (t.wrap) {
    const auto lines = wrap_lines(canvas, t.text, font, px, rect.width);
    for (std::size_t i = 0; i < lines.size(); ++i)
      draw_line(canvas, t, font, px, rect, lines[i], first + float(i) * step);
    return;
  }
  if (t.ellipsis && rect.width > 0 && canvas.measure_text(t.text, font, px) > rect.width) {
    draw_line(canvas, t, font, px, rect, fit_with_ellipsis(canvas, t.text, font, px, rect.width), first);
    return;
  }
  draw_line(canvas, t, font, px, rect, t.text, first);
}

std::string fit_with_ellipsis(render::Canvas& canvas, std::string_view text, const FontRef& font, float px,
                              float width) {
  const float room = width - canvas.measure_text(kEllipsis, font, px);
  if (room <= 0) return std::string(kEllipsis);
  const FontRef by = font ? font : canvas.primary_font();
  const float device_px = px * canvas.device_scale();
  const auto decoded = text_shaping::decode_utf8(text);
  float sum = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < decoded.chars.size(); ++i) {
    sum += by ? glyph_advance(*by, decoded.chars[i], device_px) : 0.0f;
    if (!(sum <= room)) break;
    end = decoded.offsets[i + 1];
  }
  return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

std::vector<std::string> wrap_lines(render::Canvas& canvas, std::string_view text, const FontRef& font,
                                    float px, float max_width) {
  if (text.empty() || max_width <= 0) return {std::string(text)};
  const float space = canvas.measure_text(" ", font, px);
  const auto decoded = text_shaping::decode_utf8(text);
  std::vector<std::string> lines;
  std::string line;
  float line_width = 0;
  std::size_t i = 0;
  const std::size_t n = decoded.chars.size();
  while (i < n) {
    if (is_white_space(decoded.chars[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && !is_white_space(decoded.chars[j])) ++j;
    const std::string_view word = text.substr(decoded.offsets[i], decoded.offsets[j] - decoded.offsets[i]);
    const float ww = canvas.measure_text(word, font, px);
    if (line.empty()) {
      line = word;
      line_width = ww;
    } else if (max_width >= line_width + space + ww) {
      line += ' ';
      line += word;
      line_width += ww + space;
    } else {
      lines.push_back(std::move(line));
      line = word;
      line_width = ww;
    }
    i = j;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::string ellipsize(render::Canvas& canvas, std::string_view text, float px, float max_width) {
  if (max_width <= 0) return {};
  if (canvas.measure_text(text, nullptr, px) <= max_width + 0.5f) return std::string(text);
  const float room = max_width - canvas.measure_text(kEllipsis, nullptr, px);
  if (room <= 0) return std::string(kEllipsis);
  const auto decoded = text_shaping::decode_utf8(text);
  float sum = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < decoded.chars.size(); ++i) {
    const std::size_t b = decoded.offsets[i], e = decoded.offsets[i + 1];
    sum += canvas.measure_text(text.substr(b, e - b), nullptr, px);
    if (!(sum <= room)) break;
    end = e;
  }
  return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

}  // namespace ovk::widget::text
