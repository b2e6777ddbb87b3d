#pragma once
// Which icon files a prewarm asks for, in the order they are warmed: the applications the home screen
// shows now first, then every application in the launcher's order.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/app_grid.hpp"

namespace halvoris::launcher {

// The icon files of the applications with the ids in `shown` (in the list's order), then those of all
// of `apps`; an application without an icon gives nothing. A file may come twice (the cache's prewarm
// takes each once).
[[nodiscard]] std::vector<std::string> prewarm_paths(std::span<const AppEntry> apps,
                                                     std::span<const std::string_view> shown);

}  // namespace halvoris::launcher
