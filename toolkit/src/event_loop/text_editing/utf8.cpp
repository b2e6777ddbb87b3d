/*
 * Steps through UTF-8 text one character at a time in either direction, tolerating malformed bytes
 * instead of reporting them. The functions keep no state, and next_char_len gives at least 1
 * before the end, so loops that add it finish.
 */
#include "event_loop/text_editing/utf8.hpp"

namespace ovk::event_loop::text_editing {
namespace {

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes.
std::size_t lead_len(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 6) return 2;
  if ((c >> 4) == 14) return 3;
  if ((c >> 3) == 30) return 4;
  return 1;  // a stray byte counts as one character
}

}  // namespace

std::size_t clamp_offset(std::string_view text, std::uint64_t offset) {
  // Compared before the cast, so END_OFFSET is never narrowed.
  std::size_t p = offset >= text.size() ? text.size() : static_cast<std::size_t>(offset);
  while (p > 0 && p < text.size() && is_continuation(text[p])) --p;
  return p;
}

std::size_t prev_char_len(std::string_view text, std::size_t pos) {
  if (pos == 0 || pos > text.size()) return 0;
  std::size_t p = pos - 1;
  while (p > 0 && is_continuation(text[p]) && pos - p < 4) --p;
  // Accept the lead only when its length reaches exactly to `pos`; otherwise take one byte.
  return lead_len(static_cast<unsigned char>(text[p])) == pos - p ? pos - p : 1;
}

std::size_t next_char_len(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  std::size_t n = lead_len(static_cast<unsigned char>(text[pos]));
  // Keeps a step inside the text when the first byte announces more than is left.
  if (pos + n > text.size()) return text.size() - pos;
  for (std::size_t i = 1; i < n; ++i) {
    if (!is_continuation(text[pos + i])) return 1;
  }
  return n;
}

char32_t decode_at(std::string_view text, std::size_t pos) {
  const std::size_t n = next_char_len(text, pos);
  if (n == 0) return 0;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (n == 1) return b0;
  // For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is U+00E9.
  char32_t cp = n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return cp;
}

bool has_control_char(std::string_view text) {
  for (std::size_t p = 0; p < text.size();) {
    const char32_t c = decode_at(text, p);
    // Tests code points, not bytes: the 0x85 within C3 85 is no control character, but C2 85 is
    // U+0085.
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    p += next_char_len(text, p);
  }
  return false;
}

}  // namespace ovk::event_loop::text_editing
