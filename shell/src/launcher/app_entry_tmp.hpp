#pragma once
// TEMPORARY: stands in for AppEntry until shell/src/launcher/app_grid.hpp lands; then include that instead.
#include <optional>
#include <string>

namespace halvoris::launcher { struct AppEntry { std::string id; std::string name; std::string exec; std::optional<std::string> icon; std::optional<std::string> comment; std::optional<std::string> startup_wm_class; bool terminal = false; bool terminal_emulator = false; }; }
