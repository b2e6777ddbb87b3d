#pragma once
// The one parser for colour texts: "#RRGGBB", "#RRGGBBAA" (any number of leading "#") and rgb()/rgba().
#include <expected>
#include <string>
#include <string_view>

#include "ovk/color.hpp"

namespace ovk::theme::schema {

std::expected<Color, std::string> parse_color(std::string_view text);

// Removes Unicode white space from both ends of UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace ovk::theme::schema
