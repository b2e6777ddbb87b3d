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
#include "ovk/theme/theme.hpp"

namespace ovk::theme {

struct FontRegistry {
  std::map<std::tuple<std::string, std::uint16_t, FontStyle>, FontRef, std::less<>> faces;
  std::map<std::string, std::vector<std::string>, std::less<>> fallbacks;  // only families that have some

  // The face of `family` at exactly this weight and style, else that of its first fallback family
  // that has one; null when none does (the painter then uses its own font).
  [[nodiscard]] FontRef lookup(std::string_view family, std::uint16_t weight, FontStyle style) const;
};

// Reads and parses every source; unusable files are skipped with a line on standard error.
FontRegistry load_theme_fonts(const std::map<std::string, FontFamily>& fonts);

// The registry of the active theme, null when it has no font families. Parsed once per theme and
// shared by every later call for the same theme.
std::shared_ptr<const FontRegistry> theme_fonts();

}  // namespace ovk::theme
