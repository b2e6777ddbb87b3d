#pragma once
// Finding a theme by name along the theme search path.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovk/theme/error.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk::theme::search {

// What the search path is built from; the process's environment and `/usr/share/ovk/themes` by default.
struct SearchEnv {
  std::function<std::optional<std::string>(const char* name)> getenv;
  std::filesystem::path system_dir = "/usr/share/ovk/themes";

  static SearchEnv process();
};

std::vector<std::filesystem::path> theme_search_dirs();
std::vector<std::filesystem::path> theme_search_dirs(const SearchEnv& env);

std::expected<Theme, ThemeError> load_theme(std::string_view name);
std::expected<Theme, ThemeError> load_theme(std::string_view name, const SearchEnv& env);

namespace testing {
// Replaces the environment that the argument-less forms read (and so the active theme's first-use
// load); nullopt restores the process's own.
void set_default_env(std::optional<SearchEnv> env);
}  // namespace testing

}  // namespace ovk::theme::search
