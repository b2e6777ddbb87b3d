#pragma once
// Outside text on its way into a JSON line or a log line.
#include <cstddef>
#include <string>
#include <string_view>

namespace halvoris::ipc {

// `s` as a JSON string literal, quotes included: quote and backslash escaped, control characters as
// \u00XX, well-formed UTF-8 kept as it is and every byte of a malformed sequence replaced by U+FFFD.
// Whatever `s` holds, the result is one string token, so it can never end the object it sits in.
[[nodiscard]] std::string json_string(std::string_view s);

// `s` fit for one log line: backslash, C0 and C1 controls, DEL and malformed UTF-8 as \xNN, cut after
// `max_chars` characters with "…" appended.
[[nodiscard]] std::string for_log(std::string_view s, std::size_t max_chars = 80);

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is malformed (overlong,
// surrogate, above U+10FFFF, truncated). `s` must not be empty.
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view s);

}  // namespace halvoris::ipc
