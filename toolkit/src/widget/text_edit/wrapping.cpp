/*
 * Splits text into rows and answers questions about rows, masked text and offsets for the other
 * parts of the text field. Line feeds split the text first, then each segment is wrapped greedily
 * by character widths. Offsets are bytes into the whole text throughout, and the functions keep no
 * state, so equal input gives painter, hit test and caret movement the same rows.
 */
#include "widget/text_edit/wrapping.hpp"

#include <algorithm>
#include <cmath>

#include "ovk/render/saturate.hpp"
#include "text_shaping.hpp"

namespace ovk::widget::text_edit {

namespace {

constexpr std::string_view kBullet = "\u2022";

// Lines of one segment [from, to) with no line feed inside.
void wrap_segment(render::Canvas& canvas, std::string_view text, std::size_t from, std::size_t to, float m,
                  float px, std::vector<FieldLine>& out) {
  const auto decoded = text_shaping::decode_utf8(text.substr(from, to - from));
  const std::size_t n = decoded.chars.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t line_first = i;
    float sum = 0;
    std::optional<std::size_t> after_space;  // char index just after the last space or tab walked
    std::size_t brk = n;
    for (; i < n; ++i) {
      const std::size_t b = decoded.offsets[i], e = decoded.offsets[i + 1];
      const float w = canvas.measure_text(text.substr(from + b, e - b), nullptr, px);
      // The first character of a row is taken even if it is wider than m; otherwise the row would
      // be empty and the loop would not advance.
      if (i != line_first && sum + w > m) {
        // With characters 10 wide and m = 40, "ab cd" overflows at "d" and breaks after the space,
        // into [0, 3) and [3, 5). A word with no space before it on the row is cut at the
        // character that overflows.
        brk = after_space ? *after_space : i;
        break;
      }
      sum += w;
      if (decoded.chars[i] == U' ' || decoded.chars[i] == U'\t') after_space = i + 1;
    }
    if (i >= n) brk = n;
    out.push_back({from + decoded.offsets[line_first], from + decoded.offsets[brk]});
    // Goes back to the break, so characters walked after the last space are measured again on the
    // next row.
    i = brk;
  }
}

}  // namespace

std::vector<FieldLine> wrap_text(render::Canvas& canvas, std::string_view text, float max_width,
                                 float font_px) {
  if (text.empty()) return {FieldLine{0, 0}};
  const float m = std::fmax(max_width, 1.0f);
  std::vector<FieldLine> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    // Blank lines keep a row of their own, also after a final line feed: "a\n" gives [0, 1) and
    // [2, 2), where the caret can stand.
    if (end == start) {
      out.push_back({start, start});
    } else {
      wrap_segment(canvas, text, start, end, m, font_px, out);
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return out;
}

float wrap_width(float field_width) {
  return std::fmax(field_width - kWrapInset, kMinWrapWidth);
}

std::size_t caret_line(const std::vector<FieldLine>& lines, std::size_t text_len, std::uint64_t caret) {
  // Compared in 64 bits before narrowing, so a huge caret cannot be truncated to a small one.
  const std::size_t c = std::size_t(std::min<std::uint64_t>(caret, text_len));
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].start <= c && c <= lines[i].end) return i;
  return lines.empty() ? 0 : lines.size() - 1;
}

std::size_t visible_rows(float height) {
  // Height 100 gives 76 / 22.4, so 3 rows; a field too low for one row still counts as one.
  const float rows = std::floor(std::fmax(height - kFrameAllowance, kRowPitch) / kRowPitch);
  return std::max<std::size_t>(render::saturate_cast<std::size_t>(rows), 1);
}

std::size_t first_visible(std::size_t line, std::size_t line_count, std::size_t rows) {
  if (line < rows) return 0;
  const std::size_t most = line_count > rows ? line_count - rows : 0;
  return std::min(line - rows + 1, most);
}

std::string mask(std::string_view text) {
  const std::size_t n = text_shaping::decode_utf8(text).chars.size();
  std::string out;
  out.reserve(n * kBullet.size());
  for (std::size_t i = 0; i < n; ++i) out += kBullet;
  return out;
}

float text_width(render::Canvas& canvas, std::string_view text, bool masked, float px) {
  if (masked) return canvas.measure_text(mask(text), nullptr, px);
  return canvas.measure_text(text, nullptr, px);
}

std::size_t clamp_offset(std::string_view text, std::uint64_t offset) {
  // The end of the text is a valid offset and is not read. Otherwise the loop steps back over
  // UTF-8 continuation bytes: offset 3 in "ab\xc3\xa7" becomes 2.
  std::size_t c = std::size_t(std::min<std::uint64_t>(offset, text.size()));
  while (c > 0 && c < text.size() && (static_cast<unsigned char>(text[c]) & 0xC0) == 0x80) --c;
  return c;
}

}  // namespace ovk::widget::text_edit
