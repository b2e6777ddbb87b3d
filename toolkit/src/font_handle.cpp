/*
 * Opens one font for two libraries: a FreeType face for character lookup and names, and a HarfBuzz
 * font for shaping. Both read the same bytes in place, so the handle keeps those bytes alive for
 * as long as either exists.
 */
#include "ovk/font_handle.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <cstdlib>
#include <mutex>

namespace ovk {
namespace {

// FreeType's library object is not thread-safe for creating and destroying faces; fonts can be parsed
// off the loop thread (theme loading), so both go through this lock.
std::mutex& library_mutex() {
  static std::mutex m;
  return m;
}

// Initialised once, on first use; a failure ends the process, so callers get a usable library.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) std::abort();
    return l;
  }();
  return lib;
}

}  // namespace

std::expected<std::shared_ptr<const FontHandle>, std::string> FontHandle::parse(FontBytes bytes,
                                                                                std::uint32_t face_index) {
  if (!bytes || bytes->empty()) return std::unexpected(std::string("empty font data"));
  std::shared_ptr<FontHandle> h(new FontHandle());
  h->bytes_ = std::move(bytes);
  h->face_index_ = face_index;
  {
    std::lock_guard lock(library_mutex());
    FT_Error err = FT_New_Memory_Face(library(), h->bytes_->data(), static_cast<FT_Long>(h->bytes_->size()),
                                      static_cast<FT_Long>(face_index), &h->face_);
    if (err != 0) {
      // A null face keeps the destructor from passing a failed one to FT_Done_Face.
      h->face_ = nullptr;
      // FreeType returns null here when built without error strings, hence the numeric fallback.
      const char* s = FT_Error_String(err);
      return std::unexpected(s ? std::string(s) : "FreeType error " + std::to_string(err));
    }
  }
  FT_Set_Pixel_Sizes(h->face_, 0, 40);
  // The blob neither copies nor frees the bytes. Each object created below holds its own reference
  // to the one before, so the local references can be dropped at once.
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(h->bytes_->data()),
                     static_cast<unsigned>(h->bytes_->size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, face_index);
  hb_blob_destroy(blob);
  h->hb_font_ = hb_font_create(face);
  hb_face_destroy(face);
  hb_ot_font_set_funcs(h->hb_font_);
  return std::shared_ptr<const FontHandle>(std::move(h));
}

// The body runs before the members are destroyed, so bytes_ is still valid while both libraries
// let go of it.
FontHandle::~FontHandle() {
  if (hb_font_) hb_font_destroy(hb_font_);
  if (face_) {
    std::lock_guard lock(library_mutex());
    FT_Done_Face(face_);
  }
}

// Glyph index 0 means the font has no glyph for the character.
bool FontHandle::has_char(char32_t cp) const {
  return face_ && FT_Get_Char_Index(face_, cp) != 0;
}

std::string FontHandle::family_name() const {
  return face_ && face_->family_name ? std::string(face_->family_name) : std::string();
}

}  // namespace ovk
