#pragma once
// The few UTF-8 checks the settings and language code needs on outside text.
#include <string_view>

namespace halvoris::config::utf8 {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool is_valid(std::string_view s);

// `s` without Unicode White_Space at either end. Meant for valid UTF-8; on other input it stays inside `s`
// and takes a broken sequence for a character that is no space.
[[nodiscard]] std::string_view trim_white_space(std::string_view s);

}  // namespace halvoris::config::utf8
