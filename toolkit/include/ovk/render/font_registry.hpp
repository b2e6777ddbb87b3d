#pragma once
// What a canvas needs of a theme's font registry. The theme builds the registry from its font files;
// the canvas only asks it for a face, so the two meet at this small interface.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ovk/font_handle.hpp"

namespace ovk {

enum class FontStyle : std::uint8_t { Normal, Italic };

}  // namespace ovk

namespace ovk::render {

// Implemented by the theme's `FontRegistry`; installed on canvases with `set_font_registry`.
class FontLookup {
 public:
  virtual ~FontLookup() = default;
  [[nodiscard]] virtual std::optional<FontRef> lookup(std::string_view family, std::uint16_t weight,
                                                      FontStyle style) const = 0;
};

// A registry's contents: faces by (family key, weight, style), and each family's fallback families.
using FontFaces = std::map<std::tuple<std::string, std::uint16_t, FontStyle>, FontRef, std::less<>>;
using FontFallbacks = std::map<std::string, std::vector<std::string>, std::less<>>;

// The lookup order every registry follows: the exact face; else the nearest weight of the family in the
// same style; else the nearest weight in any style; else each fallback family in order. A fallback list
// that leads back to a family already visited is not followed again.
[[nodiscard]] std::optional<FontRef> lookup_font(const FontFaces& faces, const FontFallbacks& fallbacks,
                                                 std::string_view family, std::uint16_t weight,
                                                 FontStyle style);

}  // namespace ovk::render
