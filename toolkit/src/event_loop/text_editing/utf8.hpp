#pragma once
// Byte offsets into UTF-8 text, kept on character boundaries. Offsets past the end mean the end; an offset
// that falls inside a character (kept from an older text) is moved back to the start of that character.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ovk::event_loop::text_editing {

// The largest offset: end of text, whatever the text.
inline constexpr std::uint64_t END_OFFSET = UINT64_MAX;

// `offset` limited to the text length and moved back onto a character boundary.
[[nodiscard]] std::size_t clamp_offset(std::string_view text, std::uint64_t offset);
// The byte length of the character that ends at `pos` (0 at the start).
[[nodiscard]] std::size_t prev_char_len(std::string_view text, std::size_t pos);
// The byte length of the character that starts at `pos` (0 at the end).
[[nodiscard]] std::size_t next_char_len(std::string_view text, std::size_t pos);
// The code point that starts at `pos` (malformed bytes read as themselves).
[[nodiscard]] char32_t decode_at(std::string_view text, std::size_t pos);
// U+0000..U+001F or U+007F..U+009F anywhere in the text.
[[nodiscard]] bool has_control_char(std::string_view text);

}  // namespace ovk::event_loop::text_editing
