/*
 * Lists icon files in two passes over the applications, those on screen first and then all of
 * them; the lookup set only views the ids in `shown`, so they must outlive the call.
 */
#include "launcher/prewarm.hpp"

#include <unordered_set>

namespace halvoris::launcher {

std::vector<std::string> prewarm_paths(std::span<const AppEntry> apps,
                                       std::span<const std::string_view> shown) {
  std::vector<std::string> paths;
  paths.reserve(apps.size());
  const std::unordered_set<std::string_view> on_screen(shown.begin(), shown.end());
  if (!on_screen.empty()) {
    for (const AppEntry& a : apps)
      if (a.icon && on_screen.contains(a.id)) paths.push_back(*a.icon);
  }
  for (const AppEntry& a : apps)
    if (a.icon) paths.push_back(*a.icon);
  return paths;
}

}  // namespace halvoris::launcher
