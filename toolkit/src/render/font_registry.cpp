/*
 * Searches a family's own faces first and its fallback families after that, depth first and in
 * their listed order. One list of visited families is shared by the whole recursion, so fallbacks
 * that name each other in a circle still come to an end.
 */
#include "ovk/render/font_registry.hpp"

#include <algorithm>
#include <cstdlib>

namespace ovk::render {
namespace {

std::optional<FontRef> lookup_visiting(const FontFaces& faces, const FontFallbacks& fallbacks,
                                       std::string_view family, std::uint16_t weight, FontStyle style,
                                       std::vector<std::string_view>& visited) {
  if (std::find(visited.begin(), visited.end(), family) != visited.end()) return std::nullopt;
  visited.push_back(family);

  // Faces of one family are adjacent in the map (it is ordered by family first).
  auto first = faces.lower_bound(std::make_tuple(std::string(family), std::uint16_t{0}, FontStyle::Normal));
  const FontRef* same_style = nullptr;
  const FontRef* any_style = nullptr;
  int same_dist = 0, any_dist = 0;
  for (auto it = first; it != faces.end() && std::get<0>(it->first) == family; ++it) {
    auto [_, w, s] = it->first;
    int dist = std::abs(int(w) - int(weight));
    if (s == style && dist == 0) return it->second;
    // The strict comparison keeps the face met first on a tie: for weight 500, a 400 met before a
    // 600 stays, both being 100 away.
    if (s == style && (!same_style || dist < same_dist)) same_style = &it->second, same_dist = dist;
    if (!any_style || dist < any_dist) any_style = &it->second, any_dist = dist;
  }
  // Style outranks weight: with italic 400 wanted, an italic 700 wins over an upright 400.
  if (same_style) return *same_style;
  if (any_style) return *any_style;

  // Reached only when the family has no face at all, since a single one would have set
  // `any_style`.
  if (auto fb = fallbacks.find(family); fb != fallbacks.end()) {
    for (const std::string& next : fb->second) {
      if (auto found = lookup_visiting(faces, fallbacks, next, weight, style, visited)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<FontRef> lookup_font(const FontFaces& faces, const FontFallbacks& fallbacks,
                                   std::string_view family, std::uint16_t weight, FontStyle style) {
  std::vector<std::string_view> visited;
  return lookup_visiting(faces, fallbacks, family, weight, style, visited);
}

}  // namespace ovk::render
