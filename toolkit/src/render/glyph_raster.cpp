/*
 * Renders single glyphs to coverage bitmaps with FreeType and reads nominal advances through
 * HarfBuzz. rasterise fills its result in stages and returns what it has when a step fails:
 * nothing before the glyph is loaded, the advance alone after that. It sets the size on the font's
 * own face and renders into that face's glyph slot, so two calls on one face must not overlap.
 */
#include "render/glyph_raster.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ovk/render/saturate.hpp"

namespace ovk::render::glyph_raster {

bool usable_px(float px) {
  return std::isfinite(px) && px > 0;
}

RasterGlyph rasterise(const FontHandle& font, float px, std::uint16_t glyph_id) {
  RasterGlyph out;
  FT_Face face = font.ft_face();
  if (!face) return out;
  // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: 13.5 px becomes
  // 864.
  const auto size = std::max<FT_F26Dot6>(1, round_saturate<FT_F26Dot6>(double(px) * 64.0));
  if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) return out;
  // Unhinted outlines keep the drawn advances equal to the shaped ones.
  if (FT_Load_Glyph(face, glyph_id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return out;
  // The value is 16.16 fixed point. It is stored before rendering, so a space keeps its advance
  // though it has no bitmap.
  out.advance = float(face->glyph->linearHoriAdvance) / 65536.0f;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return out;
  out.width = bm.width;
  out.height = bm.rows;
  // For `ymin` below, a bitmap_top of 10 with 13 rows gives -2, and the top row lands at baseline
  // − 10.
  out.xmin = face->glyph->bitmap_left;
  // bitmap_top rows lie above the baseline; ymin is chosen so that the top row lands at
  // baseline − (height + ymin) + 1 = baseline − bitmap_top.
  out.ymin = face->glyph->bitmap_top - std::int32_t(bm.rows) + 1;
  out.coverage.resize(std::size_t(bm.width) * bm.rows);
  for (unsigned r = 0; r < bm.rows; ++r) {
    // Rows may be padded, so they are copied singly into a packed buffer. A negative pitch means
    // the bottom row comes first in memory: of 3 rows, r = 0 reads the last.
    const unsigned char* row = bm.pitch >= 0 ? bm.buffer + std::ptrdiff_t(r) * bm.pitch
                                             : bm.buffer + std::ptrdiff_t(bm.rows - 1 - r) * -bm.pitch;
    std::copy(row, row + bm.width, out.coverage.begin() + std::ptrdiff_t(r) * bm.width);
  }
  return out;
}

float glyph_advance(const FontHandle& font, char32_t c, float px) {
  hb_font_t* hb = font.hb_font();
  if (!hb) return 0;
  hb_codepoint_t gid = 0;
  // Glyph 0 is the missing glyph, so an unmapped character still takes up its width.
  if (!hb_font_get_nominal_glyph(hb, c, &gid)) gid = 0;
  const unsigned upem = hb_face_get_upem(hb_font_get_face(hb));
  if (upem == 0) return 0;
  return float(hb_font_get_glyph_h_advance(hb, gid)) * px / float(upem);
}

}  // namespace ovk::render::glyph_raster
