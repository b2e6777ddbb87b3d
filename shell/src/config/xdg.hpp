#pragma once
// The user's base directories (configuration, data, cache, state) after the XDG rules, with the home
// directory fallback. The environment, the password database and the file-system root are reached through
// one Environment value so that tests can stand in for them; the shell itself always uses process().
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvoris::config::xdg {

struct Environment {
  // A variable's value; none when unset or not valid UTF-8.
  std::function<std::optional<std::string>(std::string_view name)> var;
  // The home directory of the real user id in the password database; none when there is no entry.
  std::function<std::optional<std::string>()> passwd_home;
  // Prefix for the absolute system paths that are read (such as /etc/locale.conf); "/" in the shell.
  std::filesystem::path root = "/";

  // The running process: its environment, getpwuid_r and the real root.
  [[nodiscard]] static const Environment& process();

  // `path` (absolute, e.g. "/etc/locale.conf") under root.
  [[nodiscard]] std::filesystem::path system_path(std::string_view path) const;
};

// HOME when set and not empty (used as it stands, even relative), else the password database's entry
// when its home is not empty.
[[nodiscard]] std::optional<std::filesystem::path> home_dir(const Environment& env);

// The variable when set and absolute, else <home>/<fallback>; none without a home.
[[nodiscard]] std::optional<std::filesystem::path> config_home(const Environment& env);  // .config
[[nodiscard]] std::optional<std::filesystem::path> data_home(const Environment& env);    // .local/share
[[nodiscard]] std::optional<std::filesystem::path> cache_home(const Environment& env);   // .cache
[[nodiscard]] std::optional<std::filesystem::path> state_home(const Environment& env);   // .local/state

}  // namespace halvoris::config::xdg
