/*
 * Finds a theme by name in an ordered list of directories and hands the first match to the file
 * loader. The directories come from a `SearchEnv`, either passed in or the process-wide default,
 * which tests can replace under a mutex.
 */
#include "ovk/theme/search.hpp"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace ovk::theme::search {
namespace {

namespace fs = std::filesystem;

// A function-local static is built on first use, so it is ready even for calls made during static
// initialisation.
std::mutex& override_mutex() {
  static std::mutex m;
  return m;
}
std::optional<SearchEnv>& override_env() {
  static std::optional<SearchEnv> env;
  return env;
}

SearchEnv default_env() {
  // The environment is copied under the lock, and the lookups then run on the copy without holding
  // it.
  std::lock_guard lock(override_mutex());
  return override_env() ? *override_env() : SearchEnv::process();
}

}  // namespace

SearchEnv SearchEnv::process() {
  return SearchEnv{[](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }};
}

// The order is the priority: an earlier directory hides a same-named theme in a later one. HOME
// counts only when XDG_DATA_HOME is unset.
std::vector<fs::path> theme_search_dirs(const SearchEnv& env) {
  std::vector<fs::path> dirs;
  if (auto v = env.getenv("OVK_THEMES_DIR")) dirs.emplace_back(*v);
  if (auto xdg = env.getenv("XDG_DATA_HOME"))
    dirs.push_back(fs::path(*xdg) / "ovk/themes");
  else if (auto home = env.getenv("HOME"))
    dirs.push_back(fs::path(*home) / ".local/share/ovk/themes");
  dirs.push_back(env.system_dir);
  return dirs;
}

std::vector<fs::path> theme_search_dirs() {
  return theme_search_dirs(default_env());
}

// A theme is one directory of a search directory; a name that would reach elsewhere finds nothing.
bool is_theme_name(std::string_view name) {
  // A NUL would end the path early in system calls, so "a\0b" would otherwise open "a".
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::expected<Theme, ThemeError> load_theme(std::string_view name, const SearchEnv& env) {
  if (!is_theme_name(name)) return std::unexpected(ThemeError{ThemeError::NotFound{std::string(name)}});
  for (const auto& dir : theme_search_dirs(env)) {
    fs::path candidate = dir / name;
    std::error_code ec;
    // Filesystem errors go into `ec` and count as no match, so the search moves on. Once
    // theme.json is found, though, a failure to load it is returned and later directories are not
    // tried.
    if (fs::is_regular_file(candidate / "theme.json", ec)) return load_theme_file(candidate);
  }
  return std::unexpected(ThemeError{ThemeError::NotFound{std::string(name)}});
}

std::expected<Theme, ThemeError> load_theme(std::string_view name) {
  return load_theme(name, default_env());
}

namespace testing {
// Passing nullopt brings back the process environment.
void set_default_env(std::optional<SearchEnv> env) {
  std::lock_guard lock(override_mutex());
  override_env() = std::move(env);
}
}  // namespace testing

}  // namespace ovk::theme::search
