/*
 * Loads the font files named by the active theme into a registry and keeps the latest registry for
 * reuse. theme_fonts compares the active theme with the one the registry was built from and
 * rebuilds on a difference. A font that cannot be read or parsed is reported and skipped, so the
 * others still load.
 */
#include "ovk/theme/fonts.hpp"

#include <cstdio>
#include <mutex>

#include "ovk/theme/active.hpp"
#include "theme/read_file.hpp"

namespace ovk::theme {
namespace {

void report_skip(const FontSource& s, const std::string& why) {
  std::fprintf(stderr, "[ovk] skipping font %s (weight %u, %s): %s\n", s.path.c_str(), unsigned{s.weight},
               to_string(s.style), why.c_str());
}

struct RegistryCache {
  std::mutex lock;  // held while the registry for a new theme is built, so it is built once
  // Weak, so the cache does not keep a replaced theme alive, and a new theme at a reused address
  // is not mistaken for it.
  std::weak_ptr<const Theme> theme;
  std::shared_ptr<const FontRegistry> registry;
};

RegistryCache& registry_cache() {
  static RegistryCache c;
  return c;
}

}  // namespace

std::optional<FontRef> FontRegistry::lookup(std::string_view family, std::uint16_t weight,
                                            FontStyle style) const {
  return render::lookup_font(faces, fallbacks, family, weight, style);
}

FontRegistry load_theme_fonts(const std::map<std::string, FontFamily>& fonts) {
  FontRegistry reg;
  for (const auto& [key, family] : fonts) {
    // Recorded even if none of the family's own sources load, so lookups still receive its
    // fallbacks.
    if (!family.fallbacks.empty()) reg.fallbacks.emplace(key, family.fallbacks);
    for (const auto& source : family.sources) {
      auto bytes = detail::read_file(source.path, detail::kFontMaxBytes);
      if (!bytes) {
        report_skip(source, bytes.error());
        continue;
      }
      auto face = FontHandle::parse(FontData::from_vector(std::move(*bytes)), 0);
      if (!face) {
        report_skip(source, "parse error: " + face.error());
        continue;
      }
      // For the same family, weight and style the last source that parses wins; a failed one
      // leaves the earlier face in place.
      reg.faces.insert_or_assign(std::make_tuple(key, source.weight, source.style), std::move(*face));
    }
  }
  return reg;
}

std::shared_ptr<const FontRegistry> theme_fonts() {
  auto active = active::active_theme();
  if (active.theme->fonts.empty()) return nullptr;
  RegistryCache& c = registry_cache();
  std::lock_guard lock(c.lock);
  if (c.registry && c.theme.lock() == active.theme) return c.registry;
  // Assigned only once loading has finished, so an exception leaves the previous registry and
  // theme paired.
  c.registry = std::make_shared<const FontRegistry>(load_theme_fonts(active.theme->fonts));
  c.theme = active.theme;
  return c.registry;
}

}  // namespace ovk::theme
