#pragma once
// Glyph rasterising shared by both canvases, so that software and OpenGL ES text agree by construction:
// the same unhinted outlines, the same 8-bit coverage, the same placement and the same nominal
// advances when shaping gives nothing.
#include <cstdint>

#include "ovk/font_handle.hpp"
#include "ovk/render/software_canvas.hpp"

namespace ovk::render::glyph_raster {

// A pixel size a glyph can be drawn at: finite and above zero.
[[nodiscard]] bool usable_px(float px);

// The coverage bitmap of one glyph of `font` at `px` pixels with its placement and linear advance;
// empty (no bitmap) when the font has no face, the size or glyph cannot be loaded, or it draws nothing.
[[nodiscard]] RasterGlyph rasterise(const FontHandle& font, float px, std::uint16_t glyph_id);

// The horizontal advance of the glyph `font` maps `c` to (the missing glyph when it maps none), at `px`.
[[nodiscard]] float glyph_advance(const FontHandle& font, char32_t c, float px);

}  // namespace ovk::render::glyph_raster
