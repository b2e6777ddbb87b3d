// Text on the software canvas: measuring, glyph rasterising with the per-canvas glyph cache, and
// blending glyph coverage into the premultiplied pixels.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "ovk/render/saturate.hpp"
#include "ovk/render/software_canvas.hpp"
#include "render/canvas_text.hpp"
#include "render/glyph_raster.hpp"
#include "system_fonts.hpp"

namespace ovk::render {
namespace {

using glyph_raster::usable_px;

}  // namespace

FontRef SoftwareCanvas::font_for(std::string_view family, std::uint16_t weight, FontStyle style) const {
  return canvas_text::font_for(font_registry_.get(), primary_font_, family, weight, style);
}

FontRef SoftwareCanvas::font_for_char(char32_t c) const {
  return canvas_text::font_for_char(primary_font_, *fonts_, c);
}

void SoftwareCanvas::set_font_registry(std::shared_ptr<const FontLookup> registry) {
  canvas_text::set_registry(font_registry_, std::move(registry));
}

// Measures at size × device_scale_, the px that draw_text shapes at, and does not divide the scale
// out of the result: size 10 at scale 2 is measured at 20 px.
float SoftwareCanvas::shape_text(std::string_view text, const FontRef& font, float size) {
  return canvas_text::width(text, font, primary_font_, size * device_scale_, *fonts_);
}

std::optional<Rect> SoftwareCanvas::text_ink(std::string_view text, const FontRef& font, float size) {
  return canvas_text::ink(text, font, primary_font_, size * device_scale_, *fonts_);
}

// Hands out a pointer into glyph_cache_, which holds only while its entry stays there. A caller
// gathering several glyphs before drawing them passes the keys gathered so far in `keep`, so that
// making room for a later glyph cannot drop an earlier one.
const RasterGlyph* SoftwareCanvas::glyph(const FontRef& font, float px, std::uint16_t glyph_id,
                                         const std::vector<GlyphKey>& keep) {
  // The size is compared by its bits, so two sizes that differ in the last bit are separate
  // entries.
  const GlyphKey key{font.get(), std::bit_cast<std::uint32_t>(px), glyph_id};
  if (auto it = glyph_cache_.find(key); it != glyph_cache_.end()) return &it->second.glyph;
  if (glyph_cache_.size() >= kGlyphCacheLimit) {
    // Half goes at once, but never a glyph this text already prepared: those are still to be drawn.
    std::size_t to_remove = glyph_cache_.size() / 2;
    // Entries go in the map's own order, not by age. Kept ones do not count towards to_remove: of
    // 10 entries with 7 kept, 5 are asked for but 3 go, so a long text can leave the cache above
    // its limit.
    for (auto it = glyph_cache_.begin(); it != glyph_cache_.end() && to_remove > 0;) {
      if (std::find(keep.begin(), keep.end(), it->first) != keep.end()) {
        ++it;
        continue;
      }
      it = glyph_cache_.erase(it);
      --to_remove;
    }
  }
  // The key holds the bare font address; the FontRef stored beside the bitmap keeps that font
  // alive while the key refers to it.
  auto [it, _] = glyph_cache_.emplace(key, CachedGlyph{font, glyph_raster::rasterise(*font, px, glyph_id)});
  return &it->second.glyph;
}

void SoftwareCanvas::draw_text(std::string_view text, Color color, const FontRef& font, float x, float y,
                               float size) {
  const float px = size * device_scale_;
  if (text.empty() || !usable_px(px)) return;
  // A cheap test before shaping, with 1.5 px of room on both sides of the baseline: at px 20 and y
  // -31 the text ends above the canvas. The left edge is not tested, because the text's width is
  // not known yet.
  if (y + 1.5f * px < 0 || x > float(width_) || y - 1.5f * px > float(height_)) return;
  if (clip_mask_) {
    // Compares heights alone. At px 20 and baseline 100 a clip rect must overlap the band from 70
    // to 115; the mask settles the exact pixels later.
    const bool reaches = std::any_of(clip_rects_.begin(), clip_rects_.end(), [&](const Rect& r) {
      return r.y < y + 0.75f * px && r.y + r.height > y - 1.5f * px;
    });
    if (!reaches) return;
  }
  auto shaped = canvas_text::shape(text, font, primary_font_, px, *fonts_);
  if (!shaped || shaped->empty()) return;

  struct Placed {
    const RasterGlyph* glyph;
    float x;
    float y_offset;
  };
  std::vector<Placed> placed;
  std::vector<GlyphKey> prepared;
  placed.reserve(shaped->size());
  prepared.reserve(shaped->size());
  float pen = x;
  for (const auto& g : *shaped) {
    // Room is made before the new glyph goes in, so `prepared` needs just the glyphs before this
    // one.
    const RasterGlyph* rg = glyph(g.font, px, g.glyph_id, prepared);
    prepared.push_back(GlyphKey{g.font.get(), std::bit_cast<std::uint32_t>(px), g.glyph_id});
    placed.push_back({rg, pen + g.x_offset, g.y_offset});
    pen += g.x_advance;
  }

  // The blend of every coverage value, worked out once per text with the same operations (and so the
  // same rounding) as the per-pixel formula: a = coverage / 255 × alpha × opacity, then
  // channel = old × (1 − a) + a × colour byte and alpha = (a + (1 − a) × old alpha / 255) × 255.
  const float colour_bytes[3] = {float(clamp_to_byte(color.r * 255.0f)),
                                 float(clamp_to_byte(color.g * 255.0f)),
                                 float(clamp_to_byte(color.b * 255.0f))};
  struct Blend {
    float a, keep, add[3];
  };
  std::array<Blend, 256> blend{};
  for (unsigned cov = 1; cov < 256; ++cov) {
    const float a = float(cov) / 255.0f * color.a * opacity_;
    blend[cov] = {a, 1 - a, {a * colour_bytes[0], a * colour_bytes[1], a * colour_bytes[2]}};
  }

  const std::int64_t w = width_, h = height_;
  const std::uint8_t* mask = clip_mask_ ? clip_mask_->data() : nullptr;
  // The pixels are written behind cairo's back: its pending drawing must land first, and it must
  // be told of the change afterwards. Clearing untouched_ keeps clear_transparent() from skipping
  // these pixels.
  if (surface_) cairo_surface_flush(surface_.get());
  untouched_ = false;
  for (const Placed& p : placed) {
    const RasterGlyph& g = *p.glyph;
    if (g.width == 0 || g.height == 0) continue;
    const std::int64_t gx = std::int64_t(round_saturate<std::int32_t>(p.x)) + g.xmin;
    // Rows count downwards while ymin counts upwards from the baseline. With y 100, height 10 and
    // ymin -2, top is 100 - 8 + 1 = 93.
    const std::int64_t top =
        std::int64_t(round_saturate<std::int32_t>(y - p.y_offset)) - (std::int64_t(g.height) + g.ymin) + 1;
    // Only the part of the bitmap over the canvas.
    const std::int64_t r0 = std::max<std::int64_t>(0, -top), r1 = std::min<std::int64_t>(g.height, h - top);
    // A glyph at gx -3 starts at its column 3. One wholly outside gets an end at or below its
    // start, so the loops do nothing.
    const std::int64_t c0 = std::max<std::int64_t>(0, -gx), c1 = std::min<std::int64_t>(g.width, w - gx);
    for (std::int64_t r = r0; r < r1; ++r) {
      const std::uint8_t* cov_row = g.coverage.data() + r * std::int64_t(g.width);
      const std::size_t row_at = std::size_t(top + r) * width_;
      for (std::int64_t c = c0; c < c1; ++c) {
        const std::uint8_t cov = cov_row[c];
        if (cov == 0) continue;
        const std::size_t at = row_at + std::size_t(gx + c);
        if (mask && mask[at] == 0) continue;
        const Blend& b = blend[cov];
        if (!(b.a > 0)) continue;  // also NaN: such a colour leaves the pixel alone
        std::uint8_t* px4 = pixels_.get() + at * 4;
        px4[0] = clamp_to_byte(float(px4[0]) * b.keep + b.add[0]);
        px4[1] = clamp_to_byte(float(px4[1]) * b.keep + b.add[1]);
        px4[2] = clamp_to_byte(float(px4[2]) * b.keep + b.add[2]);
        px4[3] = clamp_to_byte((b.a + b.keep * float(px4[3]) / 255.0f) * 255.0f);
      }
    }
  }
  if (surface_) cairo_surface_mark_dirty(surface_.get());
}

}  // namespace ovk::render
