#include "json_strict.hpp"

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

bool has_lenient_bytes(std::string_view text) {
  // A NUL is never valid JSON: not as white space, and inside a string only escaped. A byte-order
  // mark is no JSON white space either (RFC 8259 lets a reader ignore it; a request must not).
  return text.find('\0') != std::string_view::npos || text.starts_with("\xEF\xBB\xBF");
}

}  // namespace detail

}  // namespace halvoris::json_strict
