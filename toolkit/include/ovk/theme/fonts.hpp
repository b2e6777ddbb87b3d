#pragma once
// A theme's own font faces, parsed and keyed by family key, weight and style.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ovk/font_handle.hpp"
#include "ovk/render/font_registry.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk::theme {

// Installed on canvases as their font lookup.
struct FontRegistry : render::FontLookup {
  render::FontFaces faces;
  render::FontFallbacks fallbacks;  // only families that have some

  // The exact face, else the nearest weight of the family (same style first), else its fallback
  // families in order; none when nothing fits (the painter then uses its own font).
  [[nodiscard]] std::optional<FontRef> lookup(std::string_view family, std::uint16_t weight,
                                              FontStyle style) const override;
};

// Reads and parses every source; unusable files are skipped with a line on standard error.
FontRegistry load_theme_fonts(const std::map<std::string, FontFamily>& fonts);

// The registry of the active theme, null when it has no font families. Parsed once per theme and
// shared by every later call for the same theme.
std::shared_ptr<const FontRegistry> theme_fonts();

}  // namespace ovk::theme
