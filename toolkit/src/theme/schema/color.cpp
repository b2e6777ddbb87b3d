/*
 * Parses theme colours written as hex digits or as `rgb(...)` and `rgba(...)` lists into float
 * channels from 0 to 1. `parse_color` trims Unicode white space, picks the notation by its prefix
 * and turns a failed parse into one error message. The helpers signal failure with nullopt and
 * give no reason. Trimming works on UTF-8 bytes, decoding one code point at a time from either
 * end.
 */
#include "ovk/theme/schema/color.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace ovk::theme::schema {
namespace {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point starting at `i`; returns it and its byte length, or 0/1 for a stray byte.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length: 0xE3 >> 4 is 0xE, hence 3 bytes. A
  // continuation byte or a sequence cut off by the end of the text counts as a stray byte.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {0, 1};
  if (len == 1) return {b, 1};
  // The mask keeps the payload bits of the lead byte, 0x0F for 3 bytes. E3 80 80 starts as 3 and
  // gains six bits per following byte, giving 0x3000, the ideographic space.
  char32_t cp = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {cp, len};
}

// Length of the white-space code point that ends at `end`, or 0.
std::size_t space_before(std::string_view s, std::size_t end) {
  // Steps back over continuation bytes until a possible lead byte is found, at most 4 bytes away,
  // the longest UTF-8 sequence.
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    if ((static_cast<unsigned char>(s[end - len]) & 0xC0) == 0x80) continue;  // inside a sequence
    auto [cp, n] = decode_at(s, end - len);
    // The sequence has to end exactly at `end`; otherwise the bytes after it do not belong to it.
    if (n == len) return is_unicode_space(cp) ? len : 0;
  }
  return 0;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Needs a character that passed `is_hex`. Setting bit 0x20 folds upper case to lower, so `F`
// becomes `f` and gives 5 + 10 = 15.
int hex_value(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// A decimal number: optional sign, digits with an optional fraction (either side may be empty but not
// both), optional exponent. No "inf" or "nan".
std::optional<double> parse_decimal(std::string_view s) {
  // The grammar is checked by hand before any conversion, so the forms `from_chars` would accept
  // beyond it, such as `inf`, are refused here.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // A sign or a dot alone ends here. Past this point `s` has at least one digit, so `front()`
  // below is valid.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  // Anything left over, such as the `%` in `50%`, makes the whole text invalid.
  if (i != s.size()) return std::nullopt;
  // `from_chars` does not take a leading plus sign, so it is dropped; a minus sign stays.
  std::string_view body = s.front() == '+' ? s.substr(1) : s;
  double v = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), v);
  if (res.ec == std::errc::result_out_of_range) return body.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    // from_chars rejects a bare leading or trailing "."; give it a zero to lean on.
    std::string fixed;
    // Copies the text and pads the dot on whichever side lacks a digit: `-.5` becomes `-0.5` and
    // `5.` becomes `5.0`.
    for (std::size_t k = 0; k < body.size(); ++k) {
      bool digit_before = k > 0 && body[k - 1] >= '0' && body[k - 1] <= '9';
      bool digit_after = k + 1 < body.size() && body[k + 1] >= '0' && body[k + 1] <= '9';
      if (body[k] == '.' && !digit_before) fixed.push_back('0');
      fixed.push_back(body[k]);
      if (body[k] == '.' && !digit_after) fixed.push_back('0');
    }
    res = std::from_chars(fixed.data(), fixed.data() + fixed.size(), v);
    if (res.ec != std::errc() || res.ptr != fixed.data() + fixed.size()) return std::nullopt;
  }
  return v;
}

// Channels run from 0 to 255 and may have a fraction: `127.5` gives 0.5. Values outside the range
// are refused, not clamped.
std::optional<float> parse_channel(std::string_view s) {
  auto v = parse_decimal(s);
  if (!v) return std::nullopt;
  auto f = static_cast<float>(*v);
  if (!(f >= 0.0f && f <= 255.0f)) return std::nullopt;
  return f / 255.0f;
}

// `expected` is 3 or 4 and has to match the number of fields exactly. An empty field still counts,
// so `1,2,3,` has four fields and fails as `rgb`.
std::optional<Color> parse_functional(std::string_view list, std::size_t expected) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    auto comma = list.find(',', start);
    // For the last field `comma` is npos; the oversized length is cut to the end of the list by
    // `substr`.
    fields.push_back(trim_unicode_space(list.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() != expected) return std::nullopt;
  Color c;
  auto r = parse_channel(fields[0]), g = parse_channel(fields[1]), b = parse_channel(fields[2]);
  if (!r || !g || !b) return std::nullopt;
  c.r = *r, c.g = *g, c.b = *b, c.a = 1;
  if (expected == 4) {
    auto a = parse_decimal(fields[3]);
    if (!a) return std::nullopt;
    // Unlike the colour channels, alpha is clamped: 1.5 becomes 1 and -1 becomes 0.
    c.a = std::clamp(static_cast<float>(*a), 0.0f, 1.0f);
  }
  return c;
}

// The `#` may be missing or repeated. After it come 6 digits, or 8 with alpha; `#FF8000` gives 1,
// 128/255, 0 and alpha 1.
std::optional<Color> parse_hex(std::string_view s) {
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 6 && s.size() != 8) return std::nullopt;
  if (!std::all_of(s.begin(), s.end(), is_hex)) return std::nullopt;
  auto pair = [&](std::size_t i) {
    return static_cast<float>(hex_value(s[i]) * 16 + hex_value(s[i + 1])) / 255.0f;
  };
  return Color{pair(0), pair(2), pair(4), s.size() == 8 ? pair(6) : 1.0f};
}

}  // namespace

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    auto [cp, n] = decode_at(text, 0);
    if (!is_unicode_space(cp) || (n == 1 && static_cast<unsigned char>(text[0]) >= 0x80)) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    std::size_t n = space_before(text, text.size());
    if (n == 0) break;
    text.remove_suffix(n);
  }
  return text;
}

std::expected<Color, std::string> parse_color(std::string_view text) {
  std::string_view t = trim_unicode_space(text);
  std::optional<Color> c;
  if (t.starts_with("rgba(")) {
    // Cuts the five characters of `rgba(` and the closing bracket: 15 characters in
    // `rgba(1,2,3,0.5)` leave the 9 of `1,2,3,0.5`. The prefix is matched in lower case.
    if (t.size() > 5 && t.ends_with(')')) c = parse_functional(t.substr(5, t.size() - 6), 4);
  } else if (t.starts_with("rgb(")) {
    if (t.size() > 4 && t.ends_with(')')) c = parse_functional(t.substr(4, t.size() - 5), 3);
  } else {
    c = parse_hex(t);
  }
  if (c) return *c;
  return std::unexpected(
      fmt::format("invalid colour `{}` (expected `#RRGGBB`, `#RRGGBBAA` or `rgb[a](\xE2\x80\xA6)`)", t));
}

}  // namespace ovk::theme::schema
