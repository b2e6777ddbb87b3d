#pragma once
// A parsed font face together with the bytes it was parsed from, shared read-only once made.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;

namespace ovk {

class FontData;
using FontBytes = std::shared_ptr<const FontData>;

// A font file's bytes, read-only, owning whatever keeps them valid: a private mapping of the file, memory
// built into the program, or a buffer of its own. Faces parsed from the bytes hold the FontBytes, so the
// storage outlives every face that reads it.
class FontData {
  // Only the makers below construct.
  struct Key {
    explicit Key() = default;
  };

 public:
  // Font files above this are refused: the largest collections in use are about a third of it.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

  // Maps the regular file at `path` (read-only, private). Refuses what is not a regular file, an empty
  // file and one above kMaxFileBytes, without waiting on a FIFO or a device and without reading it. When
  // the mapping itself fails the file is read into memory instead. Errors are the system's text
  // ("No such file or directory (os error 2)"), "not a regular file", "empty file" or
  // "file is too large (<size> bytes, at most <cap>)"; the caller names the path.
  static std::expected<FontBytes, std::string> map_file(const std::string& path);
  // Views memory that lives as long as the program (the stored font); nothing is copied.
  static FontBytes from_static(std::span<const std::uint8_t> bytes);
  static FontBytes from_vector(std::vector<std::uint8_t> bytes);

  explicit FontData(Key) {}
  ~FontData();
  FontData(const FontData&) = delete;
  FontData& operator=(const FontData&) = delete;

  [[nodiscard]] const std::uint8_t* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  [[nodiscard]] const std::uint8_t* begin() const { return data_; }
  [[nodiscard]] const std::uint8_t* end() const { return data_ + size_; }
  // True when the bytes are a mapping of a file rather than memory of the process's own.
  [[nodiscard]] bool mapped() const { return mapped_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::vector<std::uint8_t> owned_;
};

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
