#pragma once
// Turning text into positioned glyphs: the bidirectional split, the per-character font choice over the
// primary and the fallback fonts, OpenType shaping of each run, and the per-thread shaping cache that
// both canvases share.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ovk/font_handle.hpp"

namespace ovk::system_fonts {
class FontLibrary;
}

namespace ovk::text_shaping {

struct ShapedGlyph {
  FontRef font;
  std::uint16_t glyph_id = 0;
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;  // upwards
};

// The glyphs of one text in drawing (visual) order.
using ShapedText = std::vector<ShapedGlyph>;
using ShapedTextRef = std::shared_ptr<const ShapedText>;

struct RunGlyph {
  std::uint32_t glyph_id = 0;
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;
};

// Shapes one run of text in one face of `bytes` at `px` pixels; empty when the face cannot be read.
std::vector<RunGlyph> shape_run(std::string_view text, const FontBytes& bytes, std::uint32_t face_index,
                                float px, bool right_to_left);

// The glyphs of `text` (its first paragraph only) with `primary` as the first-choice font at `px`,
// through this thread's cache. `fonts` gives the fallback faces for characters the primary lacks.
ShapedTextRef shape_text(std::string_view text, const FontRef& primary, float px,
                         system_fonts::FontLibrary& fonts);

// The cache is emptied when an insertion finds more than this many entries minus one.
inline constexpr std::size_t kShapingCacheLimit = 8192;
void clear_shaping_cache();
std::size_t shaping_cache_size();

// Text as code points, with the byte offset where each starts (one more entry: the end). Malformed
// UTF-8 gives U+FFFD for each byte that starts no valid sequence.
struct DecodedText {
  std::vector<char32_t> chars;
  std::vector<std::size_t> offsets;
};
DecodedText decode_utf8(std::string_view text);

}  // namespace ovk::text_shaping
