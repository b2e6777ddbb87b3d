/*
 * Turns a string into positioned glyphs in the order they stand on the line, and remembers the
 * result for each thread. shape_text() looks in the cache first; on a miss the text is decoded,
 * split into runs of one direction, and split again wherever the font changes. The resulting
 * segments go through shape_run() one by one and are joined from left to right. Character indexes
 * are used throughout the splitting, and the offsets from decode_utf8() lead back to the bytes.
 * Text after the first paragraph separator yields no glyphs.
 */
#include "text_shaping.hpp"

#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "system_fonts.hpp"

namespace ovk::text_shaping {
namespace {

// One deleter for the four HarfBuzz types. Destroying drops one reference, so objects that refer
// to each other can be released in whatever order the locals go.
struct HbDeleter {
  void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
  void operator()(hb_face_t* p) const { hb_face_destroy(p); }
  void operator()(hb_font_t* p) const { hb_font_destroy(p); }
  void operator()(hb_buffer_t* p) const { hb_buffer_destroy(p); }
};
template <typename T>
using HbPtr = std::unique_ptr<T, HbDeleter>;

// The units per em straight from the head table: 0 when the table is missing or says 0, which the
// shaper itself would paper over with a default.
unsigned head_units_per_em(hb_face_t* face) {
  HbPtr<hb_blob_t> head(hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd')));
  unsigned len = 0;
  const char* data = hb_blob_get_data(head.get(), &len);
  // The value sits in bytes 18 and 19, hence the 20 bytes needed. The casts to unsigned bytes
  // matter where char is signed: 0x03 0xE8 must give 1000, and a sign-extended 0xE8 would spoil
  // it.
  if (!data || len < 20) return 0;
  return (unsigned(std::uint8_t(data[18])) << 8) | unsigned(std::uint8_t(data[19]));
}

struct CacheKey {
  const system_fonts::FontLibrary* fonts;
  const FontHandle* primary;
  std::uint32_t px_bits;
  std::string_view text;  // points into the entry's own copy once stored
  bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
  std::size_t operator()(const CacheKey& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    h ^= std::hash<const void*>{}(k.primary) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<const void*>{}(k.fonts) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::uint32_t>{}(k.px_bits) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

struct CacheEntry {
  std::unique_ptr<const std::string> text;  // owns the bytes the key views; stays put across rehashes
  FontRef primary;                          // keeps the keyed font alive, so its address is not reused
  ShapedTextRef shaped;
};

using ShapingCache = std::unordered_map<CacheKey, CacheEntry, CacheKeyHash>;

// One cache per thread needs no lock, but a text shaped on two threads is shaped twice, and
// clearing or counting reaches the calling thread's entries alone.
ShapingCache& cache() {
  thread_local ShapingCache c;
  return c;
}

bool has_bytes(const FontRef& f) {
  return f && f->bytes() && !f->bytes()->empty();
}

// Character indexes from start up to but not including end. An odd level reads right to left.
struct LevelRun {
  std::size_t start;
  std::size_t end;
  FriBidiLevel level;
};

// The first paragraph's runs of equal level, in visual order.
std::vector<LevelRun> visual_runs(const std::vector<char32_t>& chars, std::size_t& paragraph_end) {
  const auto n = chars.size();
  std::vector<FriBidiCharType> types(n);
  static_assert(sizeof(FriBidiChar) == sizeof(char32_t));
  const auto* str = reinterpret_cast<const FriBidiChar*>(chars.data());
  fribidi_get_bidi_types(str, FriBidiStrIndex(n), types.data());

  // The paragraph runs up to and including its separator (a CR LF pair counts as one).
  paragraph_end = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (types[i] == FRIBIDI_TYPE_BS) {
      paragraph_end = i + 1;
      // For "a\r\nb" the separator is found at index 1 and the paragraph ends at 3, so the line
      // feed does not start a paragraph of its own.
      if (chars[i] == U'\r' && i + 1 < n && chars[i + 1] == U'\n') paragraph_end = i + 2;
      break;
    }
  }
  const auto len = paragraph_end;
  if (len == 0) return {};
  std::vector<FriBidiBracketType> brackets(len);
  std::vector<FriBidiLevel> levels(len);
  fribidi_get_bracket_types(str, FriBidiStrIndex(len), types.data(), brackets.data());
  // Starts as neutral, which lets the text's first strong character decide. The call below writes
  // the direction it settled on back here, and the line rules need that value.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(len), &direction,
                                          levels.data()) == 0) {
    // If the levels cannot be had, the paragraph is still shown, as a single left-to-right run.
    return {LevelRun{0, len, 0}};
  }
  // One line covers the whole paragraph; this applies the line rules to the levels (trailing spaces
  // and the separator go back to the paragraph level).
  if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT & ~FRIBIDI_FLAG_REORDER_NSM, types.data(),
                           FriBidiStrIndex(len), 0, direction, levels.data(), nullptr, nullptr) == 0) {
    return {LevelRun{0, len, 0}};
  }

  std::vector<LevelRun> runs;
  for (std::size_t i = 0; i < len;) {
    std::size_t j = i + 1;
    while (j < len && levels[j] == levels[i]) ++j;
    runs.push_back({i, j, levels[i]});
    i = j;
  }
  // With no odd level, lowest_odd stays at 255, above the highest level, and the reversing loop is
  // not entered: purely left-to-right text keeps its order.
  FriBidiLevel highest = 0, lowest_odd = 255;
  for (const auto& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2 == 1) lowest_odd = std::min(lowest_odd, r.level);
  }
  // From the highest level down to the lowest odd one, reverse every stretch of runs at that level or
  // above.
  for (int level = highest; level >= int(lowest_odd) && level > 0; --level) {
    // Runs A, B, C, D at levels 0, 1, 2, 1: level 2 reverses C alone, then level 1 reverses B C D,
    // giving A D C B. Whole runs move here; the glyphs inside a run get their order from the
    // shaper.
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(j));
      i = j;
    }
  }
  return runs;
}

ShapedText shape_uncached(std::string_view text, const FontRef& primary, float px,
                          system_fonts::FontLibrary& fonts) {
  DecodedText decoded = decode_utf8(text);
  std::size_t paragraph_end = 0;
  std::vector<LevelRun> runs = visual_runs(decoded.chars, paragraph_end);
  const bool primary_usable = has_bytes(primary);

  ShapedText out;
  std::size_t run_begin = 0;
  auto flush = [&](const FontRef& font, std::size_t from, std::size_t to, bool rtl) {
    // Characters that found no font leave no glyph and no advance.
    if (!font || from >= to) return;
    // `to` may equal the number of characters; the extra last entry in offsets makes that lookup
    // valid.
    std::string_view run_text = text.substr(decoded.offsets[from], decoded.offsets[to] - decoded.offsets[from]);
    std::vector<RunGlyph> glyphs = shape_run(run_text, font->bytes(), font->face_index(), px, rtl);
    ShapedText segment;
    segment.reserve(glyphs.size());
    for (const RunGlyph& g : glyphs) {
      segment.push_back(ShapedGlyph{font, std::uint16_t(g.glyph_id), g.x_advance, g.x_offset, g.y_offset});
    }
    // A right-to-left run reads from the right: a later segment (the next word after a space taken
    // from another font) stands left of the earlier ones.
    out.insert(rtl ? out.begin() + std::ptrdiff_t(run_begin) : out.end(), segment.begin(), segment.end());
  };
  for (const LevelRun& run : runs) {
    const bool rtl = run.level % 2 == 1;
    // Must be noted before the run's first flush, which reads it by reference. If a right-to-left
    // run has segments S1 and S2, S2 is inserted at this position and ends up left of S1, while
    // earlier runs stay where they are.
    run_begin = out.size();
    FontRef pending;
    std::size_t seg_start = run.start;
    for (std::size_t i = run.start; i < run.end; ++i) {
      const char32_t c = decoded.chars[i];
      // The primary wins whenever it has the character, then the fallbacks, then the primary
      // again. The font stays null when the primary has no bytes and no fallback maps the
      // character.
      FontRef font;
      if (primary_usable && primary->has_char(c)) {
        font = primary;
      } else if (auto fb = fonts.fallback_font_for(c)) {
        font = *fb;
      } else if (primary_usable) {
        font = primary;  // shows the primary's missing-glyph glyph
      }
      if (i == run.start) {
        pending = font;
      } else if (font != pending) {
        // Segments are shaped apart, so kerning and ligatures do not reach across a change of
        // font.
        flush(pending, seg_start, i, rtl);
        pending = font;
        seg_start = i;
      }
    }
    // The loop flushes on a change of font, so the run's last segment is still waiting here.
    flush(pending, seg_start, run.end, rtl);
  }
  return out;
}

}  // namespace

// Malformed input does not fail: a bad byte becomes U+FFFD and decoding resumes at the next byte.
// E2 82 41 gives U+FFFD, U+FFFD and "A", with offsets 0, 1, 2 and the closing 3.
DecodedText decode_utf8(std::string_view s) {
  DecodedText d;
  d.chars.reserve(s.size());
  d.offsets.reserve(s.size() + 1);
  std::size_t i = 0;
  // Checks the bound too, so a sequence cut off by the end of the text is not read past it.
  auto cont = [&](std::size_t k) { return k < s.size() && (std::uint8_t(s[k]) & 0xC0) == 0x80; };
  while (i < s.size()) {
    const auto b = std::uint8_t(s[i]);
    char32_t c = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
      // Lead bytes C0 and C1 are left out above because they could encode just ASCII, in too many
      // bytes. C3 A9 gives 3 × 64 + 41 = 233, U+00E9.
      c = char32_t(b & 0x1F) << 6 | (std::uint8_t(s[i + 1]) & 0x3F);
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
      char32_t v = char32_t(b & 0x0F) << 12 | char32_t(std::uint8_t(s[i + 1]) & 0x3F) << 6 |
                   (std::uint8_t(s[i + 2]) & 0x3F);
      // Overlong forms and surrogates fail this test and keep the defaults, U+FFFD and length 1,
      // so their remaining bytes are judged separately.
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) c = v, len = 3;
    } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      char32_t v = char32_t(b & 0x07) << 18 | char32_t(std::uint8_t(s[i + 1]) & 0x3F) << 12 |
                   char32_t(std::uint8_t(s[i + 2]) & 0x3F) << 6 | (std::uint8_t(s[i + 3]) & 0x3F);
      if (v >= 0x10000 && v <= 0x10FFFF) c = v, len = 4;
    }
    d.chars.push_back(c);
    d.offsets.push_back(i);
    i += len;
  }
  d.offsets.push_back(s.size());
  return d;
}

std::vector<RunGlyph> shape_run(std::string_view text, const FontBytes& bytes, std::uint32_t face_index,
                                float px, bool right_to_left) {
  if (!bytes || bytes->empty() || text.empty()) return {};
  // The blob borrows the font bytes without copying or freeing them, so `bytes` must outlive the
  // HarfBuzz objects made here.
  HbPtr<hb_blob_t> blob(hb_blob_create(reinterpret_cast<const char*>(bytes->data()), unsigned(bytes->size()),
                                       HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  if (face_index >= hb_face_count(blob.get())) return {};
  HbPtr<hb_face_t> face(hb_face_create(blob.get(), face_index));
  const unsigned upem = head_units_per_em(face.get());
  // Also guards the division by upem below.
  if (upem == 0) return {};
  HbPtr<hb_font_t> font(hb_font_create(face.get()));
  hb_ot_font_set_funcs(font.get());

  HbPtr<hb_buffer_t> buf(hb_buffer_create());
  hb_buffer_add_utf8(buf.get(), text.data(), int(text.size()), 0, int(text.size()));
  // Set before the guess, which fills in just the properties still unset: script and language are
  // guessed, while the direction stays the one the bidi levels gave.
  hb_buffer_set_direction(buf.get(), right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf.get());
  hb_shape(font.get(), buf.get(), nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &count);
  // The font's scale is left at its default, the units per em, so positions come in font units. At
  // 1000 units and px 20, an advance of 500 becomes 10 pixels.
  const float scale = px / float(upem);
  std::vector<RunGlyph> out;
  out.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    // After shaping, `codepoint` holds a glyph index, no longer a character. Glyphs come in
    // left-to-right visual order for right-to-left runs too.
    out.push_back(RunGlyph{info[i].codepoint, float(pos[i].x_advance) * scale, float(pos[i].x_offset) * scale,
                           float(pos[i].y_offset) * scale});
  }
  return out;
}

ShapedTextRef shape_text(std::string_view text, const FontRef& primary, float px,
                         system_fonts::FontLibrary& fonts) {
  ShapingCache& c = cache();
  // The probe views the caller's text, so a hit copies no string.
  const CacheKey probe{&fonts, primary.get(), std::bit_cast<std::uint32_t>(px), text};
  if (auto it = c.find(probe); it != c.end()) return it->second.shaped;

  auto shaped = std::make_shared<const ShapedText>(shape_uncached(text, primary, px, fonts));
  // A full cache is emptied at once instead of entry by entry. Results already handed out live on
  // through their shared pointers.
  if (c.size() > kShapingCacheLimit - 1) c.clear();
  auto owned = std::make_unique<const std::string>(text);
  // The stored key must view the entry's own string, not the caller's, which may be gone by the
  // next lookup. It is built before `owned` is moved; the move passes on the pointer and leaves
  // the string at its address, so the view stays valid even for short texts.
  CacheKey key{&fonts, primary.get(), probe.px_bits, *owned};
  c.emplace(key, CacheEntry{std::move(owned), primary, shaped});
  return shaped;
}

void clear_shaping_cache() {
  cache().clear();
}
std::size_t shaping_cache_size() {
  return cache().size();
}

}  // namespace ovk::text_shaping
