/*
 * Resolves the base directories from an Environment value. The four lookups share base_dir, which
 * prefers an absolute variable and otherwise appends a fixed subpath to home_dir. process()
 * supplies the callbacks that query the running process. No directory is created or checked for
 * existence.
 */
#include "config/xdg.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "config/utf8.hpp"

namespace halvoris::config::xdg {
namespace {

std::optional<std::string> process_var(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  std::string value(v);
  if (!utf8::is_valid(value)) return std::nullopt;
  return value;
}

std::optional<std::string> process_passwd_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* result = nullptr;
  // ERANGE means the buffer was too small. Doubling stops once it reaches 1 MiB, so from 16384
  // bytes there are at most six retries.
  while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == ERANGE && buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  if (result == nullptr || result->pw_dir == nullptr) return std::nullopt;
  // pw_dir points into buf, so it is copied before buf goes away.
  return std::string(result->pw_dir);
}

std::optional<std::filesystem::path> base_dir(const Environment& env, std::string_view var,
                                              std::string_view fallback) {
  if (auto v = env.var(var); v && !v->empty() && v->front() == '/') return std::filesystem::path(*v);
  auto home = home_dir(env);
  if (!home) return std::nullopt;
  return *home / fallback;
}

}  // namespace

const Environment& Environment::process() {
  static const Environment env{process_var, process_passwd_home, "/"};
  return env;
}

std::filesystem::path Environment::system_path(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Joining an absolute path would discard root: "/tmp/t" with "/etc/x" gives "/etc/x", but with
  // "etc/x" it gives "/tmp/t/etc/x".
  return root / path;
}

std::optional<std::filesystem::path> home_dir(const Environment& env) {
  if (auto home = env.var("HOME"); home && !home->empty()) return std::filesystem::path(*home);
  // Calling an empty std::function throws, so a missing callback is skipped.
  if (env.passwd_home) {
    if (auto home = env.passwd_home(); home && !home->empty()) return std::filesystem::path(*home);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> config_home(const Environment& env) {
  return base_dir(env, "XDG_CONFIG_HOME", ".config");
}
std::optional<std::filesystem::path> data_home(const Environment& env) {
  return base_dir(env, "XDG_DATA_HOME", ".local/share");
}
std::optional<std::filesystem::path> cache_home(const Environment& env) {
  return base_dir(env, "XDG_CACHE_HOME", ".cache");
}
std::optional<std::filesystem::path> state_home(const Environment& env) {
  return base_dir(env, "XDG_STATE_HOME", ".local/state");
}

}  // namespace halvoris::config::xdg
