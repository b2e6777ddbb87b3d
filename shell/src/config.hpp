#pragma once
// The shell's settings: the in-memory form of the settings file, its reader's defaults and the first-run
// document, reading a settings text, finding the file and writing it back whole.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/xdg.hpp"

namespace halvoris::config {

// The toolkit's theme preference; the codes are the settings file's order (light, dark, auto).
enum class ThemePreference : std::uint8_t { Light = 0, Dark = 1, Auto = 2 };

enum class DisplayMode : std::uint8_t { Mobile = 0, Desktop = 1, Auto = 2 };

// "Light", "Dark", "Auto" and "Mobile", "Desktop", "Auto", as start-up logs them.
[[nodiscard]] std::string_view display_name(ThemePreference p);
[[nodiscard]] std::string_view display_name(DisplayMode m);
// The settings file's lower-case names.
[[nodiscard]] std::string_view toml_name(ThemePreference p);
[[nodiscard]] std::string_view toml_name(DisplayMode m);

// A grid place: the column, then the row.
struct Cell {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  bool operator==(const Cell&) const = default;
};

struct DockItem {
  struct App {
    std::string app_id;
    bool operator==(const App&) const = default;
  };
  std::variant<App> value;

  [[nodiscard]] static DockItem app(std::string app_id) { return DockItem{App{std::move(app_id)}}; }
  [[nodiscard]] const std::string& app_id() const { return std::get<App>(value).app_id; }
  bool operator==(const DockItem&) const = default;
};

struct GridItem {
  struct App {
    std::string app_id;
    Cell cell;
    bool operator==(const App&) const = default;
  };
  std::variant<App> value;

  [[nodiscard]] static GridItem app(std::string app_id, Cell cell) {
    return GridItem{App{std::move(app_id), cell}};
  }
  [[nodiscard]] const std::string& app_id() const { return std::get<App>(value).app_id; }
  [[nodiscard]] Cell cell() const { return std::get<App>(value).cell; }
  bool operator==(const GridItem&) const = default;
};

struct ShellSection {
  std::uint64_t lock_timeout_secs = 30;
  std::uint64_t screen_off_timeout_secs = 60;
  ThemePreference theme = ThemePreference::Auto;
  float swipe_threshold = 0.5f;
  std::uint64_t splash_timeout_secs = 15;
  bool restore_session = true;
  bool operator==(const ShellSection&) const = default;

  // swipe_threshold as the home pages and the gestures use it: limited to 0.1 to 0.9. The file may hold
  // nan or inf, which are kept as read and written back so, but used as the default 0.5.
  [[nodiscard]] float swipe_fraction() const;
};

struct DisplayConfig {
  DisplayMode mode = DisplayMode::Auto;
  bool operator==(const DisplayConfig&) const = default;
};

struct DockConfig {
  std::vector<DockItem> items;
  bool always_visible = true;
  bool operator==(const DockConfig&) const = default;
};

struct Page {
  std::vector<GridItem> items;
  bool operator==(const Page&) const = default;
};

struct MobileConfig {
  std::vector<Page> pages;
  bool operator==(const MobileConfig&) const = default;
};

struct DesktopConfig {
  std::vector<GridItem> items;
  bool operator==(const DesktopConfig&) const = default;
};

// Where a reading error points in the settings text; lines and columns count from 1.
struct SourcePosition {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::uint32_t end_line = 0;  // the end is exclusive; 0 when only the start is known
  std::uint32_t end_column = 0;
  bool operator==(const SourcePosition&) const = default;
};

// One failed reading of a settings text.
struct ConfigError {
  std::string message;                // the bare message, e.g. "wanted string or table"
  std::vector<std::string> key_path;  // outermost first, e.g. {"shell", "theme"}
  std::optional<SourcePosition> position;
  std::string display;  // the message rendered with the settings text
};
[[nodiscard]] const std::string& to_string(const ConfigError& e);

// A failed save: the operating system's description and number, or our own text.
struct SaveError {
  std::string message;
};
[[nodiscard]] const std::string& to_string(const SaveError& e);

struct ShellConfig {
  ShellSection shell;
  DisplayConfig display;
  DockConfig dock;
  MobileConfig mobile;
  DesktopConfig desktop;

  // The settings text as a ShellConfig, or its first error in document order. No side effects.
  [[nodiscard]] static std::expected<ShellConfig, ConfigError> deserialize(std::string_view text);

  // What start-up writes when there is no settings file: four dock entries and one empty page.
  [[nodiscard]] static ShellConfig first_run();

  // Rewrites the whole settings file at config_path().
  [[nodiscard]] std::expected<void, SaveError> save() const;
  [[nodiscard]] std::expected<void, SaveError> save(const xdg::Environment& env) const;

  bool operator==(const ShellConfig&) const = default;
};

// <config dir>/tolvo/halvoris.toml; "/etc" stands in when the user has no configuration directory.
[[nodiscard]] std::filesystem::path config_path();
[[nodiscard]] std::filesystem::path config_path(const xdg::Environment& env);

// Start-up's settings step: the file read, or the first-run document written when there is none, or the
// reader's defaults with the warning text start-up logs ("Failed to load config: ..., using defaults";
// after a failed first-run save "Failed to load config: could not save the first-run settings: ...").
struct LoadOutcome {
  ShellConfig config;
  std::optional<std::string> warning;
};
[[nodiscard]] LoadOutcome load_or_create();
[[nodiscard]] LoadOutcome load_or_create(const xdg::Environment& env);

}  // namespace halvoris::config
