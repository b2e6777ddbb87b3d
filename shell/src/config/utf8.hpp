#pragma once
// The few UTF-8 checks and cuts that the shell needs on outside text.
#include <cstddef>
#include <string_view>

namespace halvoris::config::utf8 {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool is_valid(std::string_view s);

// `s` without Unicode White_Space at either end. Meant for valid UTF-8; on other input it stays inside `s`
// and takes a broken sequence for a character that is no space.
[[nodiscard]] std::string_view trim_white_space(std::string_view s);

// The longest start of `s` of at most `max_bytes` bytes that does not split a character. Meant for
// valid UTF-8; on other input it never steps back more than the three bytes a character can continue.
[[nodiscard]] std::string_view cut(std::string_view s, std::size_t max_bytes);

}  // namespace halvoris::config::utf8
