/*
 * Measures, wraps, shortens and places plain text, and draws it. Measuring gives a size from the
 * wrapped line count or the single line's width; placing then works out the final strings and pen
 * positions for a given rectangle, and painting draws just that result. Row height comes from the
 * canvas's primary font, even when the element names another. Widths come from two sources: whole
 * strings are measured by the canvas, while fit_with_ellipsis adds up the advances of single
 * glyphs.
 */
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

// Scales an advance in font units to pixels: 600 units in a font of 1000 units per em give 12 at
// 20 px. Characters are taken one by one, so kerning and ligatures do not count.
float glyph_advance(const FontHandle& font, char32_t c, float px) {
  hb_font_t* hb = font.hb_font();
  if (!hb) return 0;
  hb_codepoint_t gid = 0;
  if (!hb_font_get_nominal_glyph(hb, c, &gid)) gid = 0;  // unmapped characters take glyph 0
  const unsigned upem = hb_face_get_upem(hb_font_get_face(hb));
  if (upem == 0) return 0;
  return float(hb_font_get_glyph_h_advance(hb, gid)) * px / float(upem);
}

// One line's pen position in the rectangle, with the element's alignment and the 4 px inset.
float line_x(render::Canvas& canvas, const element::Text& t, const FontRef& font, float px, Rect rect,
             std::string_view line) {
  const float lw = canvas.measure_text(line, font, px);
  // Clamping at 0 makes a line that is too wide start at the left edge when centred or
  // start-aligned. The inset shrinks with the free space: a line of 98 in a width of 100 gets 2
  // instead of 4.
  const float free = std::max(rect.width - lw, 0.0f);
  const float inset = std::min(free, 4.0f);
  if (t.align == TextAlign::Center) return rect.x + free * 0.5f;
  if (t.align == TextAlign::End) return rect.x + rect.width - lw - inset;
  return rect.x + inset;
}

// The lines a wrapped text shows in `rect`: all of them, unless `max_lines` or the rectangle's height
// holds fewer; then the last one shown takes the rest of the text and ends in dots. With `ellipsis` a
// line wider than the rectangle (one long word) ends in dots too.
std::vector<std::string> shown_lines(render::Canvas& canvas, const element::Text& t, const FontRef& font,
                                     float px, float step, Rect rect) {
  std::vector<std::string> lines = wrap_lines(canvas, t.text, font, px, rect.width);
  // The rectangle's height limits the lines only when max_lines is set; without it all lines stay,
  // even past the bottom edge.
  if (t.max_lines > 0) {
    std::size_t keep = std::min<std::size_t>(lines.size(), t.max_lines);
    if (step > 0 && std::isfinite(rect.height) && rect.height >= 0) {
      // A hundredth of a pixel short still holds the line: heights are sums of floats.
      const auto fit = static_cast<std::size_t>(std::floor(rect.height / step + 0.01f));
      // At least one line stays however low the rectangle is. With a step of 20, a height of 59.9
      // gives 2.995 + 0.01, which still counts as three lines.
      keep = std::max<std::size_t>(std::min(keep, fit), 1);
    }
    if (keep < lines.size()) {
      // The last line kept is joined with all the lines after it before it is cut, so it fills up
      // with as many characters as fit instead of stopping at its old word break.
      std::string rest = std::move(lines[keep - 1]);
      for (std::size_t i = keep; i < lines.size(); ++i) rest += ' ' + lines[i];
      lines.resize(keep);
      lines.back() = rect.width > 0 ? fit_with_ellipsis(canvas, rest, font, px, rect.width) : rest;
    }
  }
  if (t.ellipsis && rect.width > 0) {
    for (std::string& line : lines)
      if (canvas.measure_text(line, font, px) > rect.width) line = fit_with_ellipsis(canvas, line, font, px, rect.width);
  }
  return lines;
}

}  // namespace

LineMetrics line_metrics(render::Canvas& canvas, float px) {
  const FontRef font = canvas.primary_font();
  FT_Face face = font ? font->ft_face() : nullptr;
  // The face must have a unit size to divide by and usable vertical metrics; otherwise the
  // estimate at the end applies. With 1000 units per em, height 1200, ascender 900, 10 px and a
  // device scale of 2, the factor is 0.02 and the result is 24 and 18.
  if (face && face->units_per_EM > 0 && FT_IS_SCALABLE(face) &&
      (face->ascender != 0 || face->descender != 0)) {
    const float f = canvas.device_scale() * px / float(face->units_per_EM);
    // FreeType's height is ascent − descent + line gap of the horizontal metrics.
    return LineMetrics{f * float(face->height), f * float(face->ascender)};
  }
  return LineMetrics{px, 0.8f * px};
}

// Style 1 selects italic; any other value gives upright.
FontRef resolve_font(render::Canvas& canvas, const std::optional<FontSpec>& decl) {
  if (!decl) return nullptr;
  return canvas.font_for(decl->family, decl->weight,
                         decl->style == 1 ? FontStyle::Italic : FontStyle::Normal);
}

// The no-break spaces U+00A0 and U+202F are in the set, so a line can break at them too.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::optional<Rect> ink_of(render::Canvas& canvas, const PlacedText& placed) {
  std::optional<Rect> out;
  for (const PlacedLine& line : placed.lines) {
    auto ink = canvas.text_ink(line.text, placed.font, placed.px);
    if (!ink) continue;
    // The ink box is relative to the pen position on the baseline, so it is moved there before the
    // boxes are merged.
    const Rect at{ink->x + line.x, ink->y + line.baseline, ink->width, ink->height};
    if (!out) {
      out = at;
      continue;
    }
    // The union is taken over corners, since widths cannot be merged directly: 10..30 and 5..20
    // give x 5 and width 25.
    const float x0 = std::min(out->x, at.x), y0 = std::min(out->y, at.y);
    const float x1 = std::max(out->x + out->width, at.x + at.width);
    const float y1 = std::max(out->y + out->height, at.y + at.height);
    out = Rect{x0, y0, x1 - x0, y1 - y0};
  }
  return out;
}

Element::Size measure(const element::Text& t, render::Canvas& canvas, float available_width) {
  const float px = t.size.resolve_font(canvas);
  const FontRef font = resolve_font(canvas, t.font);
  const float step = line_metrics(canvas, px).line_height * t.line_height;
  if (t.wrap) {
    const auto lines = wrap_lines(canvas, t.text, font, px, available_width);
    std::size_t n = std::max<std::size_t>(lines.size(), 1);
    if (t.max_lines > 0) n = std::min<std::size_t>(n, t.max_lines);
    // Wrapped text claims the whole available width, however short its lines are, which leaves
    // room for alignment.
    return {available_width, step * float(n)};
  }
  // The 8 added below covers the 4 px inset on both sides.
  const float w = canvas.measure_text(t.text, font, px);
  // fmin takes the available width when w + 8 is not a number.
  return {std::fmin(available_width, w + 8.0f), step};
}

PlacedText place(const element::Text& t, render::Canvas& canvas, Rect rect) {
  PlacedText out;
  out.px = t.size.resolve_font(canvas);
  out.font = resolve_font(canvas, t.font);
  const LineMetrics m = line_metrics(canvas, out.px);
  const float step = m.line_height * t.line_height;
  // The element's line_height factor stretches the distance between baselines but not the first
  // ascent, so the first line stays in place when it changes.
  const float first = rect.y + m.ascent;
  std::vector<std::string> lines;
  if (t.wrap) {
    lines = shown_lines(canvas, t, out.font, out.px, step, rect);
  } else if (t.ellipsis && rect.width > 0 && canvas.measure_text(t.text, out.font, out.px) > rect.width) {
    lines.push_back(fit_with_ellipsis(canvas, t.text, out.font, out.px, rect.width));
  } else {
    // Without the ellipsis flag an unwrapped text stays whole and may run past the rectangle.
    lines.push_back(t.text);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float x = line_x(canvas, t, out.font, out.px, rect, lines[i]);
    out.lines.push_back({std::move(lines[i]), x, first + float(i) * step});
  }
  return out;
}

void paint(const element::Text& t, render::Canvas& canvas, Rect rect) {
  const PlacedText placed = place(t, canvas, rect);
  for (const PlacedLine& line : placed.lines)
    canvas.draw_text(line.text, t.color, placed.font, line.x, line.baseline, placed.px);
}

std::string fit_with_ellipsis(render::Canvas& canvas, std::string_view text, const FontRef& font, float px,
                              float width) {
  // Room for the dots is set aside first. If nothing is left, the dots are returned alone, even
  // where they are wider than the width.
  const float room = width - canvas.measure_text(kEllipsis, font, px);
  if (room <= 0) return std::string(kEllipsis);
  const FontRef by = font ? font : canvas.primary_font();
  // glyph_advance knows nothing of the canvas, so the device scale has to be applied here.
  const float device_px = px * canvas.device_scale();
  const auto decoded = text_shaping::decode_utf8(text);
  float sum = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < decoded.chars.size(); ++i) {
    sum += by ? glyph_advance(*by, decoded.chars[i], device_px) : 0.0f;
    // With a room of 38 and advances of 10, three characters stay and the fourth, at 40, ends the
    // loop. Written as a negation, the test also stops at a sum that is not a number.
    if (!(sum <= room)) break;
    // The end moves by whole characters, so the cut never splits a UTF-8 sequence.
    end = decoded.offsets[i + 1];
  }
  return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

std::vector<std::string> wrap_lines(render::Canvas& canvas, std::string_view text, const FontRef& font,
                                    float px, float max_width) {
  // These cases return the text untouched, with its white space and line feeds.
  if (text.empty() || max_width <= 0) return {std::string(text)};
  const float space = canvas.measure_text(" ", font, px);
  const auto decoded = text_shaping::decode_utf8(text);
  std::vector<std::string> lines;
  std::string line;
  float line_width = 0;
  std::size_t i = 0;
  const std::size_t n = decoded.chars.size();
  while (i < n) {
    // Runs of white space are skipped, line feeds included, so unlike the rich text layout this
    // one has no hard breaks.
    if (is_white_space(decoded.chars[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && !is_white_space(decoded.chars[j])) ++j;
    // For the last word j equals n, and the decoder's closing offset marks its end.
    const std::string_view word = text.substr(decoded.offsets[i], decoded.offsets[j] - decoded.offsets[i]);
    const float ww = canvas.measure_text(word, font, px);
    // The first word of a line is taken without a width check, so a word wider than the limit gets
    // a line to itself.
    if (line.empty()) {
      line = word;
      line_width = ww;
    } else if (max_width >= line_width + space + ww) {
      // An exact fit stays on the line: 60 used, a space of 5 and a word of 35 fill a limit of
      // 100.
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
  // No width gives an empty string here, whereas fit_with_ellipsis returns the dots.
  if (max_width <= 0) return {};
  // Half a pixel of tolerance keeps rounding from shortening a text that fits: 100.4 passes a
  // limit of 100.
  if (canvas.measure_text(text, nullptr, px) <= max_width + 0.5f) return std::string(text);
  const float room = max_width - canvas.measure_text(kEllipsis, nullptr, px);
  if (room <= 0) return std::string(kEllipsis);
  const auto decoded = text_shaping::decode_utf8(text);
  float sum = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < decoded.chars.size(); ++i) {
    const std::size_t b = decoded.offsets[i], e = decoded.offsets[i + 1];
    // Each character is measured alone and added up, which saves measuring ever longer prefixes
    // but leaves out kerning between neighbours.
    sum += canvas.measure_text(text.substr(b, e - b), nullptr, px);
    if (!(sum <= room)) break;
    end = e;
  }
  return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

}  // namespace ovk::widget::text
