#pragma once
// The toolkit's own fonts: the primary face every canvas draws with and the eleven fallback faces for
// characters it lacks. All are found at fixed system paths, set up on first use and kept for the process.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ovk/font_handle.hpp"

namespace ovk::system_fonts {

inline constexpr std::array<std::string_view, 10> kPrimaryCandidates = {
    "/usr/share/fonts/opentype/sora/Sora-Regular.otf",
    "/usr/share/fonts/truetype/sora/Sora-Regular.ttf",
    "/usr/share/fonts/sora/Sora-Regular.ttf",
    "/usr/share/fonts/TTF/Sora-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

struct FallbackSlot {
  std::string_view path;
  std::uint32_t face_index;
};

inline constexpr std::size_t kFallbackSlotCount = 11;
inline constexpr std::array<FallbackSlot, kFallbackSlotCount> kFallbackSlots = {{
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0},
    {"/usr/share/fonts/noto/NotoSans-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", 0},
    {"/usr/share/fonts/noto/NotoSansDevanagari-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", 0},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/opentype/noto-cjk/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
}};

// How font files are reached. The process uses the real filesystem; tests put a fixture directory in
// front of every path, or watch which files are read.
struct FontFiles {
  // True when a file-status query on the path succeeds (the entry's type is not examined).
  std::function<bool(const std::string& path)> exists;
  // The whole file's bytes, or why they cannot be had.
  std::function<std::expected<FontBytes, std::string>(const std::string& path)> read;

  // The real filesystem below `root` ("" for the system itself).
  static FontFiles under_root(std::string root);
};

// The primary face and the fallback slots of one filesystem. Every cell is set at most once, safely
// against concurrent first uses, and never changes after: a slot that failed stays failed.
class FontLibrary {
 public:
  explicit FontLibrary(FontFiles files);
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The first existing candidate, mapped and parsed; the stored font when none exists, the chosen
  // one cannot be read, or it does not parse.
  const FontRef& primary_font();
  // The slot's file bytes (mapped on first need), or nothing when the file cannot be read.
  std::optional<FontBytes> load_fallback_font_bytes(std::size_t slot);
  // The slot's face (parsed on first need), or nothing when it has no bytes or they do not parse.
  std::optional<FontRef> load_fallback_font(std::size_t slot);
  // The face of the first slot whose character map has `c`; nothing when no slot maps it, or when the
  // first slot that maps it does not parse (later slots are not tried then).
  std::optional<FontRef> fallback_font_for(char32_t c);

 private:
  struct Slot {
    std::once_flag bytes_once;
    std::optional<FontBytes> bytes;
    std::once_flag face_once;
    std::optional<FontRef> face;
  };

  FontFiles files_;
  std::once_flag primary_once_;
  FontRef primary_;
  std::array<Slot, kFallbackSlotCount> slots_;
};

// The process-wide library over the real filesystem (`PRIMARY_FONT` and `FALLBACK_FONTS`).
FontLibrary& system_library();

// `PRIMARY_FONT`: made on first read.
const FontRef& primary_font();
std::optional<FontBytes> load_fallback_font_bytes(std::size_t slot);
std::optional<FontRef> load_fallback_font(std::size_t slot);
std::optional<FontRef> fallback_font_for(char32_t c);

// The stored Sora Regular face that stands in when no candidate file gives the primary font.
FontBytes stored_font_bytes();

// The standard OpenType character-map lookup straight from a font file's bytes (font collections
// included): true when a Unicode subtable of face `face_index` maps `c` to a glyph other than 0.
bool cmap_has_char(std::span<const std::uint8_t> bytes, std::uint32_t face_index, char32_t c);

}  // namespace ovk::system_fonts
