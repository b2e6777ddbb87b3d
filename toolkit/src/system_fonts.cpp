/*
 * Finds the face text is drawn with and, for characters it lacks, a fallback face, reading files
 * as late as possible. A fallback request goes through the slots in order, loads a slot's bytes,
 * and asks cmap_has_char() whether they map the character; the face is parsed once a slot matches.
 * Results, failures included, are kept in the library behind once-flags, so a file is not tried
 * again after it failed. The free functions at the end forward to one library shared by the
 * process.
 */
#include "system_fonts.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

extern const unsigned char ovk_stored_font[];
extern const std::size_t ovk_stored_font_size;

namespace ovk::system_fonts {
namespace {

// Big-endian reads that answer "out of range" instead of reading past the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  [[nodiscard]] bool has(std::size_t off, std::size_t len) const {
    // The length is compared with what is left rather than added to the offset, so a huge offset
    // from the file cannot wrap around. The first test keeps the subtraction from going below
    // zero. With 10 bytes, offset 8 allows length 2 but not 3.
    return off <= b_.size() && len <= b_.size() - off;
  }
  [[nodiscard]] std::optional<std::uint16_t> u16(std::size_t off) const {
    if (!has(off, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((b_[off] << 8) | b_[off + 1]);
  }
  [[nodiscard]] std::optional<std::uint32_t> u32(std::size_t off) const {
    if (!has(off, 4)) return std::nullopt;
    return (std::uint32_t{b_[off]} << 24) | (std::uint32_t{b_[off + 1]} << 16) |
           (std::uint32_t{b_[off + 2]} << 8) | std::uint32_t{b_[off + 3]};
  }
  [[nodiscard]] std::optional<std::uint8_t> u8(std::size_t off) const {
    if (!has(off, 1)) return std::nullopt;
    return b_[off];
  }

 private:
  std::span<const std::uint8_t> b_;
};

// Packs four characters in the order u32() reads them, so a table name from the file compares as
// one number. The array has 5 elements because of the literal's closing zero.
constexpr std::uint32_t tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// The glyph a subtable gives for c, 0 when it gives none or is malformed.
std::uint32_t subtable_glyph(const Reader& r, std::size_t st, char32_t c) {
  auto format = r.u16(st);
  if (!format) return 0;
  switch (*format) {
    case 0: {
      if (c > 255) return 0;
      return r.u8(st + 6 + c).value_or(0);
    }
    case 4: {
      if (c > 0xFFFF) return 0;
      // The file stores twice the segment count. Four parallel arrays of 16-bit words follow, and
      // the extra 2 in `starts` steps over a padding word after the end codes.
      auto seg_x2 = r.u16(st + 6);
      if (!seg_x2) return 0;
      std::size_t seg_count = *seg_x2 / 2;
      std::size_t ends = st + 14, starts = ends + 2 * seg_count + 2, deltas = starts + 2 * seg_count,
                  ranges = deltas + 2 * seg_count;
      // Segments are sorted by end code: the first whose end is not below c is the only candidate.
      std::size_t lo = 0, hi = seg_count;
      while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        auto end = r.u16(ends + 2 * mid);
        if (!end) return 0;
        if (*end < c)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo == seg_count) return 0;
      auto start = r.u16(starts + 2 * lo), delta = r.u16(deltas + 2 * lo), range = r.u16(ranges + 2 * lo);
      if (!start || !delta || !range || c < *start) return 0;
      // The sum wraps at 65536, which is how a delta lowers a code: 65 with delta 65500 gives
      // 65565, so glyph 29.
      if (*range == 0) return (c + *delta) & 0xFFFF;
      // The range offset is counted from the position of its own word, not from the start of the
      // subtable. A 0 found there means no glyph and must be returned before the delta is added,
      // or it would turn into a real glyph number.
      std::size_t at = ranges + 2 * lo + *range + 2 * (c - *start);
      auto g = r.u16(at);
      if (!g || *g == 0) return 0;
      return (*g + *delta) & 0xFFFF;
    }
    case 6: {
      auto first = r.u16(st + 6), count = r.u16(st + 8);
      // Subtracting `first` after the lower check avoids adding first and count, which could
      // overflow in the 32-bit form below.
      if (!first || !count || c < *first || c - *first >= *count) return 0;
      return r.u16(st + 10 + 2 * (c - *first)).value_or(0);
    }
    case 10: {
      auto first = r.u32(st + 12), count = r.u32(st + 16);
      if (!first || !count || c < *first || c - *first >= *count) return 0;
      return r.u16(st + 20 + 2 * std::size_t(c - *first)).value_or(0);
    }
    case 12:
    case 13: {
      auto groups = r.u32(st + 12);
      if (!groups) return 0;
      // Groups are 12 bytes long and sorted by character. For a group starting at character 100
      // with glyph 500, character 103 gives 503 in format 12, where glyphs run on, and 500 in
      // format 13, where the whole group shares one. A group count larger than the file ends in a
      // failed read and so in 0.
      std::size_t lo = 0, hi = *groups;
      while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        std::size_t g = st + 16 + 12 * mid;
        auto first = r.u32(g), last = r.u32(g + 4), glyph = r.u32(g + 8);
        if (!first || !last || !glyph) return 0;
        if (c < *first)
          hi = mid;
        else if (c > *last)
          lo = mid + 1;
        else
          return *format == 12 ? *glyph + (c - *first) : *glyph;
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

bool cmap_has_char(std::span<const std::uint8_t> bytes, std::uint32_t face_index, char32_t c) {
  Reader r(bytes);
  std::size_t font = 0;
  auto head = r.u32(0);
  if (!head) return false;
  // A collection starts with a list of offsets, one for each face. The table offsets read later
  // count from the start of the file, so `font` is added to the table directory's position but not
  // to `cmap`.
  if (*head == tag("ttcf")) {
    auto count = r.u32(8);
    if (!count || face_index >= *count) return false;
    auto off = r.u32(12 + 4 * std::size_t(face_index));
    if (!off) return false;
    font = *off;
  } else if (face_index != 0) {
    return false;
  }
  auto num_tables = r.u16(font + 4);
  if (!num_tables) return false;
  std::optional<std::size_t> cmap;
  for (std::size_t i = 0; i < *num_tables; ++i) {
    std::size_t rec = font + 12 + 16 * i;
    auto t = r.u32(rec);
    if (!t) return false;
    if (*t == tag("cmap")) {
      auto off = r.u32(rec + 8);
      if (!off) return false;
      cmap = *off;
      break;
    }
  }
  if (!cmap) return false;
  auto subtables = r.u16(*cmap + 2);
  if (!subtables) return false;
  for (std::size_t i = 0; i < *subtables; ++i) {
    std::size_t rec = *cmap + 4 + 8 * i;
    auto platform = r.u16(rec), encoding = r.u16(rec + 2);
    auto off = r.u32(rec + 4);
    if (!platform || !encoding || !off) return false;
    std::size_t st = *cmap + *off;
    auto format = r.u16(st);
    // An unreadable subtable is passed over, since another may still map the character; an
    // unreadable record ends the search.
    if (!format) continue;
    bool unicode = *platform == 0 || (*platform == 3 && *encoding == 1) ||
                   (*platform == 3 && *encoding == 10 && (*format == 12 || *format == 13));
    if (unicode && subtable_glyph(r, st, c) != 0) return true;
  }
  return false;
}

// Both functions hold their own copy of the root, so they outlive the argument. Paths are joined
// by plain concatenation, which works because the font paths begin with a slash.
FontFiles FontFiles::under_root(std::string root) {
  FontFiles f;
  f.exists = [root](const std::string& path) {
    struct stat st {};
    return ::stat((root + path).c_str(), &st) == 0;
  };
  f.read = [root](const std::string& path) { return FontData::map_file(root + path); };
  return f;
}

FontBytes stored_font_bytes() {
  static const FontBytes bytes = FontData::from_static({ovk_stored_font, ovk_stored_font_size});
  return bytes;
}

FontLibrary::FontLibrary(FontFiles files) : files_(std::move(files)) {}

const FontRef& FontLibrary::primary_font() {
  // primary_ is written inside this call alone, so the returned reference can be read without a
  // lock for as long as the library lives.
  std::call_once(primary_once_, [this] {
    FontBytes bytes;
    for (std::string_view candidate : kPrimaryCandidates) {
      std::string path(candidate);
      if (!files_.exists(path)) continue;
      // The first existing candidate decides, even when it cannot be read.
      if (auto data = files_.read(path)) bytes = std::move(*data);
      break;
    }
    if (bytes) {
      if (auto parsed = FontHandle::parse(bytes, 0)) {
        primary_ = std::move(*parsed);
        return;
      }
    }
    auto stored = FontHandle::parse(stored_font_bytes(), 0);
    if (!stored) {
      std::fprintf(stderr, "[ovk] the stored font does not parse: %s\n", stored.error().c_str());
      std::abort();
    }
    primary_ = std::move(*stored);
  });
  return primary_;
}

std::optional<FontBytes> FontLibrary::load_fallback_font_bytes(std::size_t slot) {
  if (slot >= kFallbackSlotCount) {
    std::fprintf(stderr, "[ovk] fallback font slot %zu out of range\n", slot);
    std::abort();
  }
  Slot& s = slots_[slot];
  // A failed read still completes the call, which leaves the slot empty for good.
  std::call_once(s.bytes_once, [&] {
    if (auto data = files_.read(std::string(kFallbackSlots[slot].path))) s.bytes = std::move(*data);
  });
  return s.bytes;
}

std::optional<FontRef> FontLibrary::load_fallback_font(std::size_t slot) {
  // Bytes and face have separate flags, so a slot can be searched for a character without its face
  // being parsed.
  auto bytes = load_fallback_font_bytes(slot);
  Slot& s = slots_[slot];
  std::call_once(s.face_once, [&] {
    if (!bytes) return;
    if (auto parsed = FontHandle::parse(*bytes, kFallbackSlots[slot].face_index)) s.face = std::move(*parsed);
  });
  return s.face;
}

std::optional<FontRef> FontLibrary::fallback_font_for(char32_t c) {
  for (std::size_t i = 0; i < kFallbackSlotCount; ++i) {
    auto bytes = load_fallback_font_bytes(i);
    if (!bytes) continue;
    // The test works on the raw bytes, so slots that lack the character cost a file mapping but no
    // parse. The answer is not remembered here: the next call for the same character walks the
    // slots again.
    if (cmap_has_char((*bytes)->bytes(), kFallbackSlots[i].face_index, c)) return load_fallback_font(i);
  }
  return std::nullopt;
}

FontLibrary& system_library() {
  // Construction just stores the file functions; no font is opened until one is asked for.
  static FontLibrary lib(FontFiles::under_root(""));
  return lib;
}

const FontRef& primary_font() {
  return system_library().primary_font();
}
std::optional<FontBytes> load_fallback_font_bytes(std::size_t slot) {
  return system_library().load_fallback_font_bytes(slot);
}
std::optional<FontRef> load_fallback_font(std::size_t slot) {
  return system_library().load_fallback_font(slot);
}
std::optional<FontRef> fallback_font_for(char32_t c) {
  return system_library().fallback_font_for(c);
}

}  // namespace ovk::system_fonts
