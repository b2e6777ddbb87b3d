#pragma once
// Outside text (bus names, URLs, error texts of peers) made safe for one log line.
#include <string>
#include <string_view>

namespace halvoris::mpris {

// Control characters and backslashes as escapes ("\n", "\x1b", "\\"); everything else as it is.
[[nodiscard]] std::string escape_text(std::string_view text);

}  // namespace halvoris::mpris
