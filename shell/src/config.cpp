#include "config.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "config/file.hpp"
#include "config/reader.hpp"
#include "config/utf8.hpp"
#include "config/writer.hpp"

namespace halvoris::config {
namespace {

constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The settings path inside the user's configuration directory; none when the user has none.
std::optional<std::filesystem::path> user_config_path(const xdg::Environment& env) {
  auto dir = xdg::config_home(env);
  if (!dir) return std::nullopt;
  return *dir / "tolvo" / "halvoris.toml";
}

// The file a save replaces: a link is followed, so that a settings file kept elsewhere and linked into
// place stays a link.
std::expected<std::filesystem::path, std::string> write_target(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
  auto target = std::filesystem::weakly_canonical(path, ec);
  if (ec) return std::unexpected(path.string() + ": " + file::os_error_text(ec.value()));
  return target;
}

// A file that is there but does not read as settings (a typo, a half-edited file) is copied beside
// itself before it is replaced, so the user's layout is never lost to a save.
std::expected<std::optional<mode_t>, std::string> keep_unreadable(const std::filesystem::path& path) {
  auto mode = file::inspect(path);
  if (!mode) return std::unexpected(path.string() + ": " + mode.error());
  if (!*mode) return mode;
  auto old = file::read_all(path, file::kSettingsMaxBytes);
  if (!old) return std::unexpected(old.error());
  if (utf8::is_valid(*old) && ShellConfig::deserialize(*old)) return mode;
  std::filesystem::path backup = path;
  backup += ".bak";
  if (auto r = file::replace(backup, *old, **mode); !r) return std::unexpected(r.error());
  return mode;
}

std::string warning(std::string_view e) {
  return "Failed to load config: " + std::string(e) + ", using defaults";
}

}  // namespace

std::string_view display_name(ThemePreference p) {
  switch (p) {
    case ThemePreference::Light:
      return "Light";
    case ThemePreference::Dark:
      return "Dark";
    case ThemePreference::Auto:
      return "Auto";
  }
  return "Auto";
}

std::string_view display_name(DisplayMode m) {
  switch (m) {
    case DisplayMode::Mobile:
      return "Mobile";
    case DisplayMode::Desktop:
      return "Desktop";
    case DisplayMode::Auto:
      return "Auto";
  }
  return "Auto";
}

std::string_view toml_name(ThemePreference p) {
  switch (p) {
    case ThemePreference::Light:
      return "light";
    case ThemePreference::Dark:
      return "dark";
    case ThemePreference::Auto:
      return "auto";
  }
  return "auto";
}

std::string_view toml_name(DisplayMode m) {
  switch (m) {
    case DisplayMode::Mobile:
      return "mobile";
    case DisplayMode::Desktop:
      return "desktop";
    case DisplayMode::Auto:
      return "auto";
  }
  return "auto";
}

const std::string& to_string(const ConfigError& e) {
  return e.display;
}
const std::string& to_string(const SaveError& e) {
  return e.message;
}

float ShellSection::swipe_fraction() const {
  const float t = std::isfinite(swipe_threshold) ? swipe_threshold : ShellSection{}.swipe_threshold;
  return std::clamp(t, 0.1f, 0.9f);
}

std::expected<ShellConfig, ConfigError> ShellConfig::deserialize(std::string_view text) {
  return reader::read(text);
}

ShellConfig ShellConfig::first_run() {
  ShellConfig c;
  for (const char* id : {"firefox-esr.desktop", "org.gnome.Console.desktop", "org.gnome.Nautilus.desktop",
                         "signal-desktop.desktop"}) {
    c.dock.items.push_back(DockItem::app(id));
  }
  c.mobile.pages.emplace_back();
  return c;
}

std::expected<void, SaveError> ShellConfig::save() const {
  return save(xdg::Environment::process());
}

std::expected<void, SaveError> ShellConfig::save(const xdg::Environment& env) const {
  // Without a user configuration directory the path falls back to /etc, which is the system's to manage.
  const auto path = user_config_path(env);
  if (!path) {
    return std::unexpected(
        SaveError{"no user configuration directory (XDG_CONFIG_HOME and HOME are unusable)"});
  }
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec)
    return std::unexpected(SaveError{path->parent_path().string() + ": " + file::os_error_text(ec.value())});

  const std::string text = writer::serialize(*this);
  // A text the reader would reject (an id that is not UTF-8, a number past TOML's range) would cost the
  // user every setting at the next start; the old file is better kept.
  if (!utf8::is_valid(text))
    return std::unexpected(SaveError{"settings would not read back: " + std::string(kNotUtf8)});
  if (auto back = ShellConfig::deserialize(text); !back) {
    return std::unexpected(SaveError{"settings would not read back: " + back.error().message});
  }
  auto target = write_target(*path);
  if (!target) return std::unexpected(SaveError{target.error()});
  auto mode = keep_unreadable(*target);
  if (!mode) return std::unexpected(SaveError{mode.error()});
  if (auto r = file::replace(*target, text, *mode); !r) return std::unexpected(SaveError{r.error()});
  return {};
}

std::filesystem::path config_path() {
  return config_path(xdg::Environment::process());
}

std::filesystem::path config_path(const xdg::Environment& env) {
  if (auto p = user_config_path(env)) return *p;
  return std::filesystem::path("/etc") / "tolvo" / "halvoris.toml";
}

LoadOutcome load_or_create() {
  return load_or_create(xdg::Environment::process());
}

LoadOutcome load_or_create(const xdg::Environment& env) {
  const std::filesystem::path path = config_path(env);
  // Only a missing file is a first run; a file that cannot be inspected is left as it is.
  auto found = file::inspect(path);
  if (!found) return {ShellConfig{}, warning(found.error())};
  if (!*found) {
    ShellConfig first = ShellConfig::first_run();
    // Start-up's warning reads "Failed to load config" whatever went wrong; its cause says that it was
    // the save of a new file that failed, so the user does not look for a file that was never there.
    if (auto saved = first.save(env); !saved)
      return {ShellConfig{}, warning("could not save the first-run settings: " + to_string(saved.error()))};
    return {std::move(first), std::nullopt};
  }
  auto text = file::read_all(path, file::kSettingsMaxBytes);
  if (!text) return {ShellConfig{}, warning(text.error())};
  if (!utf8::is_valid(*text)) return {ShellConfig{}, warning(kNotUtf8)};
  auto config = ShellConfig::deserialize(*text);
  if (!config) return {ShellConfig{}, warning(to_string(config.error()))};
  return {std::move(*config), std::nullopt};
}

}  // namespace halvoris::config
