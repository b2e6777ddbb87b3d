#pragma once
// The toolkit's one check of outside text for well-formed UTF-8: environment values, the text-scale
// helper's output, pasted and dropped text.
#include <string_view>

namespace ovk::utf8 {

// Well-formed UTF-8 only: no stray continuation bytes, no overlong forms, no surrogates (U+D800..U+DFFF),
// nothing above U+10FFFF and no sequence cut short by the end. The empty text is well formed.
[[nodiscard]] bool valid(std::string_view text);

}  // namespace ovk::utf8
