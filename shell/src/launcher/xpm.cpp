/*
 * Turns the text of an XPM icon into an RGBA raster, looking only at what stands between double
 * quotes. decode_xpm collects those strings and reads them by position: string 0 is the header,
 * then comes the colour table, then the pixel rows. Each table line passes through line_colour,
 * which picks one colour specification and has parse_xpm_color read it. A broken structure rejects
 * the whole image, while an unreadable colour or an unknown pixel key only leaves pixels
 * transparent. The strings and table keys are views into the caller's text, which must outlive the
 * decoding.
 */
#include "launcher/xpm.hpp"

#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/utf8.hpp"

#include "launcher/icon_limits.hpp"

namespace halvoris::launcher::icon_cache {
namespace {

// The bytes of a multi-byte UTF-8 character are all 0x80 or above, so none matches here or is
// changed by lower, and neither depends on the C locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at runs of white space; leading, trailing and repeated blanks yield no empty words. The
// results are views into `s`.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !is_space(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The digit's value, or -1 for any other character; code that does arithmetic on the result has to
// check with all_hex first.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool all_hex(std::string_view s) {
  for (char c : s)
    if (hex(c) < 0) return false;
  return true;
}

// In valid UTF-8, a byte offset starts a character unless it points at a continuation byte.
bool on_char_boundary(std::string_view s, std::size_t at) {
  return at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

// Every double-quoted string in file order; a backslash skips the byte after it. An opening quote with
// no closing one is passed over and the scan resumes just after it.
std::vector<std::string_view> quoted_strings(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('"', i);
    if (open == std::string_view::npos) break;
    std::size_t j = open + 1;
    bool closed = false;
    while (j < text.size()) {
      if (text[j] == '\\') {
        // This can step past the end when the text stops at a backslash; the loop then ends with
        // the string still unclosed.
        j += 2;
        continue;
      }
      if (text[j] == '"') {
        closed = true;
        break;
      }
      ++j;
    }
    if (!closed) {
      i = open + 1;
      continue;
    }
    out.push_back(text.substr(open + 1, j - open - 1));
    i = j + 1;
  }
  return out;
}

// The whole word must be a decimal number: a sign, trailing characters, an empty word or a value
// above 4294967295 gives none.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool is_colour_key(std::string_view w) { return w == "c" || w == "g" || w == "m" || w == "s" || w == "g4"; }

// The colour of one table line after its pixel key: "c" wins; otherwise the first word of the first
// "g", "m" or "g4"; otherwise, or when the text does not parse, transparent.
XpmColor line_colour(std::string_view rest) {
  const auto ws = words(rest);
  // Distinguishes "no fallback key seen" from "key seen without a value": the latter is stored as
  // an empty view, which parses to no colour and still keeps later keys from replacing it.
  std::optional<std::string_view> fallback;
  for (std::size_t i = 0; i < ws.size();) {
    if (!is_colour_key(ws[i])) {
      ++i;
      continue;
    }
    const std::string_view key = ws[i];
    std::size_t j = i + 1;
    while (j < ws.size() && !is_colour_key(ws[j])) ++j;
    // The value runs up to the next key word, so a name of several words is put together again: "s
    // mask c light gray m black" skips the "s" part, joins "light gray" and returns {211, 211,
    // 211, 255} without reaching "m".
    if (key == "c") {
      std::string joined;
      for (std::size_t k = i + 1; k < j; ++k) {
        if (k > i + 1) joined += ' ';
        joined += ws[k];
      }
      return parse_xpm_color(joined).value_or(XpmColor{0, 0, 0, 0});
    }
    if (key != "s" && !fallback) fallback = j > i + 1 ? ws[i + 1] : std::string_view{};
    i = j;
  }
  if (fallback) return parse_xpm_color(*fallback).value_or(XpmColor{0, 0, 0, 0});
  return {0, 0, 0, 0};
}

}  // namespace

std::optional<XpmColor> parse_xpm_color(std::string_view text) {
  const std::string_view t = trim(text);
  if (t.size() == 4 && lower(t[0]) == 'n' && lower(t[1]) == 'o' && lower(t[2]) == 'n' && lower(t[3]) == 'e')
    return XpmColor{0, 0, 0, 0};
  if (!t.empty() && t[0] == '#') {
    const std::string_view digits = t.substr(1);
    // Checked before any digit is converted, since the -1 of hex would otherwise end up in a
    // channel.
    if (!all_hex(digits)) return std::nullopt;
    auto channel = [&](std::size_t at) { return static_cast<std::uint8_t>(hex(digits[at]) * 16 + hex(digits[at + 1])); };
    switch (digits.size()) {
      case 3:
        // Multiplying by 17 repeats the digit, so the range ends at 255: "8" becomes 0x88 = 136
        // and "f" becomes 255.
        return XpmColor{static_cast<std::uint8_t>(hex(digits[0]) * 17), static_cast<std::uint8_t>(hex(digits[1]) * 17),
                        static_cast<std::uint8_t>(hex(digits[2]) * 17), 255};
      case 6:
        return XpmColor{channel(0), channel(2), channel(4), 255};
      case 12:
        // Sixteen bits per channel, of which the upper byte is kept: "#ffff80000000" gives 255,
        // 128, 0.
        return XpmColor{channel(0), channel(4), channel(8), 255};
      default:
        return std::nullopt;
    }
  }
  // Dropping the spaces lets "Light Gray" match the entry "lightgray".
  std::string name;
  for (char c : t)
    if (c != ' ') name += lower(c);
  struct Named {
    std::string_view name;
    XpmColor rgba;
  };
  static constexpr Named kNames[] = {
      {"red", {255, 0, 0, 255}},          {"blue", {0, 0, 255, 255}},           {"cyan", {0, 255, 255, 255}},
      {"gray", {128, 128, 128, 255}},     {"grey", {128, 128, 128, 255}},       {"black", {0, 0, 0, 255}},
      {"white", {255, 255, 255, 255}},    {"green", {0, 128, 0, 255}},          {"yellow", {255, 255, 0, 255}},
      {"magenta", {255, 0, 255, 255}},    {"darkgray", {169, 169, 169, 255}},   {"darkgrey", {169, 169, 169, 255}},
      {"lightgray", {211, 211, 211, 255}}, {"lightgrey", {211, 211, 211, 255}},
  };
  for (const auto& n : kNames)
    if (n.name == name) return n.rgba;
  return std::nullopt;
}

std::optional<ovk::Image> decode_xpm(std::string_view text) {
  // on_char_boundary is meaningful only for valid UTF-8, so this comes before anything is cut into
  // keys.
  if (!config::utf8::is_valid(text)) return std::nullopt;
  const auto strings = quoted_strings(text);
  if (strings.empty()) return std::nullopt;

  const auto header = words(strings[0]);
  // Words after the fourth are ignored.
  if (header.size() < 4) return std::nullopt;
  const auto width = parse_u32(header[0]);
  const auto height = parse_u32(header[1]);
  const auto colours = parse_u32(header[2]);
  const auto cpp = parse_u32(header[3]);
  if (!width || !height || !colours || !cpp || *cpp == 0) return std::nullopt;
  // 64-bit sums of 32-bit values cannot wrap.
  const std::uint64_t needed = 1ull + *colours + *height;
  // Makes every index below valid and keeps the table's reservation within the number of strings
  // really present. With 2 colours and 16 rows, 19 strings are needed and the rows start at index
  // 3; surplus strings are ignored.
  if (strings.size() < needed) return std::nullopt;
  if (!icon_dimensions_allowed(*width, *height)) return std::nullopt;
  // Widened first: the product of two 32-bit values always fits 64 bits.
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(*width) * *cpp;

  std::unordered_map<std::string_view, XpmColor> table;
  table.reserve(*colours);
  for (std::uint32_t i = 0; i < *colours; ++i) {
    const std::string_view line = strings[1 + i];
    // The key's length is counted in bytes, so the cut must not fall inside a multi-byte
    // character.
    if (line.size() < *cpp || !on_char_boundary(line, *cpp)) return std::nullopt;
    // When a key occurs twice, the later line wins.
    table.insert_or_assign(line.substr(0, *cpp), line_colour(line.substr(*cpp)));
  }

  ovk::Image img{*width, *height, {}};
  // All rows are measured before the pixels are allocated. A longer row is accepted and its tail
  // never read.
  for (std::uint32_t y = 0; y < *height; ++y)
    if (strings[1 + *colours + y].size() < row_bytes) return std::nullopt;
  img.rgba.assign(static_cast<std::size_t>(*width) * *height * 4, 0);
  for (std::uint32_t y = 0; y < *height; ++y) {
    const std::string_view row = strings[1 + *colours + y];
    std::uint8_t* out = &img.rgba[static_cast<std::size_t>(y) * *width * 4];
    for (std::uint32_t x = 0; x < *width; ++x) {
      const std::size_t at = static_cast<std::size_t>(x) * *cpp;
      // Both ends of the key are checked; a row that splits a character rejects the image, even if
      // earlier rows were already filled in.
      if (!on_char_boundary(row, at) || !on_char_boundary(row, at + *cpp)) return std::nullopt;
      auto it = table.find(row.substr(at, *cpp));
      if (it == table.end()) continue;  // stays transparent black
      for (int c = 0; c < 4; ++c) out[x * 4 + c] = it->second[c];
    }
  }
  return img;
}

}  // namespace halvoris::launcher::icon_cache
