#pragma once
// Application discovery: the installed applications, read once at start-up from the desktop entries of
// five directories, with their icons resolved to files and sorted by name.
#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "launcher/icon_index.hpp"
#include "platform.hpp"

namespace halvoris::launcher {

// What a new window is matched by: desktop id, command and whether the application is a terminal.
struct WindowKey {
  std::string desktop_id;
  std::string exec;
  bool terminal_emulator = false;
};

// One launchable application.
struct AppEntry {
  std::string id;    // the desktop id: the file name, ".desktop" included
  std::string name;  // Name, may be empty
  std::string exec;  // Exec without its field codes, words re-spaced, quotes kept; may be empty
  std::optional<std::string> icon;  // resolved icon file
  std::optional<std::string> comment;
  std::optional<std::string> startup_wm_class;
  bool terminal = false;           // runs inside a terminal emulator
  bool terminal_emulator = false;  // is itself a terminal emulator

  [[nodiscard]] WindowKey window_key() const { return WindowKey{id, exec, terminal_emulator}; }
  bool operator==(const AppEntry&) const = default;
};

namespace app_grid {

// Where each of the scanned directories lives.
enum class DirBase {
  System,    // an absolute system path, read under the platform's root
  DataHome,  // under the user's data home; skipped when there is none
  Home,      // under the home directory; skipped when there is none
};
struct ApplicationDir {
  DirBase base;
  std::string_view path;
};

// The directories scanned, in this order.
inline constexpr std::array<ApplicationDir, 5> APPLICATION_DIRS{{
    {DirBase::System, "/usr/share/applications"},
    {DirBase::System, "/usr/local/share/applications"},
    {DirBase::DataHome, "applications"},
    {DirBase::System, "/var/lib/flatpak/exports/share/applications"},
    {DirBase::Home, ".local/share/flatpak/exports/share/applications"},
}};

// APPLICATION_DIRS resolved for an environment.
[[nodiscard]] std::vector<std::filesystem::path> application_dirs(const config::xdg::Environment& env);

// Desktop entries larger than this are not read: no real one comes near it.
inline constexpr std::size_t kMaxDesktopFileBytes = 1 << 20;

// An application's name and comment longer than this are cut, at a whole character, as they are read:
// the views show a line or two of them, and every sort and search would pay for the rest.
inline constexpr std::size_t kMaxEntryTextBytes = 512;

// A directory's entries in the order its listing gives them, an entry the listing failed on as the
// error in its place. A directory that cannot be listed at all gives none.
using Listing = std::vector<std::expected<std::filesystem::path, std::error_code>>;

// The file system's listing. The directory stream cannot be moved past a step that failed, so the
// listing ends with that error.
[[nodiscard]] Listing list_directory(const std::filesystem::path& dir);

// What the scan asks the outside world.
struct EntryProbes {
  // The icon index lookup (the third icon rule); none when unset.
  std::function<std::optional<std::string>(std::string_view)> index_lookup;
  // Whether a program is installed (the waydroid and steam filters); false when unset.
  std::function<bool(std::string_view)> command_on_path;
  // A directory's listing; list_directory when unset.
  std::function<Listing(const std::filesystem::path&)> list_directory;
};

// The probes of the running shell: the process-wide icon index and the platform's PATH search.
[[nodiscard]] EntryProbes platform_probes(const platform::Platform& platform);

// True when `which` would find the program on the platform's PATH. Looked up in-process so the loop
// thread never waits on a child; a missing lookup counts as not found.
[[nodiscard]] bool command_on_path(const platform::Platform& platform, std::string_view program);

// The icon file for an Icon value: an existing absolute path as written, else the active theme's
// application icon, else the icon index; none when all miss.
[[nodiscard]] std::optional<std::string> resolve_icon(std::string_view value, const EntryProbes& probes);

// The entry of one file's text, or none when it is dropped (hidden, not displayed, a program that is
// not installed, no Name or no Exec).
[[nodiscard]] std::optional<AppEntry> parse_desktop_entry(std::string_view file_name, std::string_view text,
                                                          const EntryProbes& probes);

// The Exec value without field codes, words joined by single spaces.
[[nodiscard]] std::string strip_field_codes(std::string_view exec);

// Sorts by lower-cased name (stable) and drops an entry whose id equals its neighbour's before it.
void sort_and_dedup(std::vector<AppEntry>& entries);

// Reads every directory of the environment; never fails, logs nothing. An entry that the listing fails
// on is skipped, and the entries listed after it are still read.
[[nodiscard]] std::vector<AppEntry> scan_desktop_entries(const platform::Platform& platform,
                                                         const EntryProbes& probes);

// The application list of the running shell.
[[nodiscard]] std::vector<AppEntry> scan_applications(const platform::Platform& platform);

}  // namespace app_grid
}  // namespace halvoris::launcher
