#include "json_strict.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace halvoris::json_strict {

std::string_view to_string(JsonError e) {
  switch (e) {
    case JsonError::Syntax:
      return "not valid JSON";
    case JsonError::TooDeep:
      return "nesting too deep";
  }
  return "not valid JSON";
}

namespace detail {

namespace {

bool digit_at(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// The length of the JSON number (RFC 8259) that starts `s`, read as far as its grammar goes; 0 when none
// starts there. In a valid document this is the token the library reads.
std::size_t number_length(std::string_view s) {
  std::size_t i = s.starts_with('-') ? 1 : 0;
  if (!digit_at(s, i)) return 0;
  if (s[i] == '0') {
    ++i;
  } else {
    while (digit_at(s, i)) ++i;
  }
  if (i < s.size() && s[i] == '.' && digit_at(s, i + 1)) {
    i += 2;
    while (digit_at(s, i)) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (digit_at(s, j)) {
      i = j;
      while (digit_at(s, i)) ++i;
    }
  }
  return i;
}

// A number token whose value is beyond the largest double, which the library refuses. One too close to
// zero is not: the library reads it as 0 or a subnormal.
bool beyond_double(std::string_view token) {
  double value = 0;
  if (std::from_chars(token.data(), token.data() + token.size(), value).ec != std::errc::result_out_of_range)
    return false;
  // Out of range one way or the other: the power of ten of its first significant digit tells which.
  std::size_t i = token.starts_with('-') ? 1 : 0;
  const std::size_t int_start = i;
  while (digit_at(token, i)) ++i;
  const std::size_t int_digits = i - int_start;
  std::int64_t leading_fraction_zeros = 0;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && token[i] == '0') ++i, ++leading_fraction_zeros;
    while (digit_at(token, i)) ++i;
  }
  std::int64_t exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    const bool negative = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    for (; digit_at(token, i); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  // A first digit of 0 before the point means the value is below 1 (a value of 0 is never out of range).
  const bool below_one = token[int_start] == '0';
  const std::int64_t power = below_one ? exponent - leading_fraction_zeros - 1
                                       : exponent + static_cast<std::int64_t>(int_digits) - 1;
  return power >= 0;
}

}  // namespace

std::optional<BeyondDouble> numbers_beyond_double(std::string_view text) {
  BeyondDouble out;
  std::size_t ordinal = 0, copied = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      // A string, to its closing quote: nothing inside it is a number.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      ++i;
      continue;
    }
    const std::size_t n = (c == '-' || (c >= '0' && c <= '9')) ? number_length(text.substr(i)) : 0;
    if (n == 0) {
      ++i;
      continue;
    }
    const std::string_view token = text.substr(i, n);
    if (beyond_double(token)) {
      out.text.append(text.substr(copied, i - copied));
      out.text += '0';
      copied = i + n;
      out.numbers.push_back({ordinal, token.starts_with('-'), std::string(token)});
    }
    ++ordinal;
    i += n;
  }
  if (out.numbers.empty()) return std::nullopt;
  out.text.append(text.substr(copied));
  return out;
}

bool has_lenient_bytes(std::string_view text) {
  // A NUL is never valid JSON: not as white space, and inside a string only escaped. A byte-order
  // mark is no JSON white space either (RFC 8259 lets a reader ignore it; a request must not).
  return text.find('\0') != std::string_view::npos || text.starts_with("\xEF\xBB\xBF");
}

}  // namespace detail

}  // namespace halvoris::json_strict
