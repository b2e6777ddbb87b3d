#pragma once
// A parsed font face together with the bytes it was parsed from, shared read-only once made.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;

namespace ovk {

using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class FontHandle {
 public:
  // Parses face `face_index` of `bytes` at the 40-pixel reference size with its substitution tables.
  static std::expected<std::shared_ptr<const FontHandle>, std::string> parse(FontBytes bytes,
                                                                             std::uint32_t face_index);
  ~FontHandle();
  FontHandle(const FontHandle&) = delete;
  FontHandle& operator=(const FontHandle&) = delete;

  [[nodiscard]] const FontBytes& bytes() const { return bytes_; }
  [[nodiscard]] std::uint32_t face_index() const { return face_index_; }
  // True when the face's Unicode character map gives a glyph for the code point.
  [[nodiscard]] bool has_char(char32_t cp) const;
  [[nodiscard]] std::string family_name() const;
  // FreeType faces are not thread-safe: rasterise on the loop thread only.
  [[nodiscard]] FT_Face ft_face() const { return face_; }
  [[nodiscard]] hb_font_t* hb_font() const { return hb_font_; }

 private:
  FontHandle() = default;
  FontBytes bytes_;
  std::uint32_t face_index_ = 0;
  FT_Face face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
};

using FontRef = std::shared_ptr<const FontHandle>;

}  // namespace ovk
