/*
 * Walks outside text one character at a time and copies or escapes it for JSON or the log. Both
 * writers ask utf8_sequence_length about bytes from 0x80 up, and its 0 sends them to their
 * malformed-byte branch, which consumes a single byte before decoding resumes.
 */
#include "ipc/text.hpp"

#include <fmt/core.h>

namespace halvoris::ipc {

std::size_t utf8_sequence_length(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // E0 80 80 decodes to 0, below the three-byte minimum 0x800, and ED A0 80 to the surrogate
  // 0xD800; both are refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

std::string json_string(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
      ++i;
    } else if (b < 0x20) {
      out += fmt::format("\\u{:04x}", b);
      ++i;
    } else if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (const std::size_t n = utf8_sequence_length(s.substr(i)); n > 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      // Stepping one byte keeps valid text that follows: E2 82 41 becomes two U+FFFD and then "A".
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  out += '"';
  return out;
}

std::string for_log(std::string_view s, std::size_t max_chars) {
  std::string out;
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    // Tested before the next character, so text of exactly max_chars gets no "…"; an escape counts
    // as one character, so the output can be longer.
    if (chars == max_chars) {
      out += "…";
      break;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : utf8_sequence_length(s.substr(i));
    if (b == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F || n == 0) {
      out += fmt::format("\\x{:02x}", b);
      // n is 0 for a malformed byte; left so, the loop would repeat that byte until the limit.
      n = 1;
    } else if (b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
      // C1 controls (U+0080 to U+009F) steer terminals as much as the C0 ones.
      out += fmt::format("\\xc2\\x{:02x}", static_cast<unsigned char>(s[i + 1]));
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
    ++chars;
  }
  return out;
}

}  // namespace halvoris::ipc
