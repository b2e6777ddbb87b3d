#pragma once
// Applications and icon files for the overlay tests.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "launcher/app_grid.hpp"

namespace halvoris::testing {

inline launcher::AppEntry app(std::string id, std::string name, std::optional<std::string> icon = std::nullopt,
                              std::string exec = "prog") {
  launcher::AppEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.exec = std::move(exec);
  e.icon = std::move(icon);
  return e;
}

// A small square SVG icon at `path`; its path as the entry's icon.
inline std::string write_icon(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                         R"(<rect width="16" height="16" fill="#3080f0"/></svg>)";
  return path.string();
}

}  // namespace halvoris::testing
