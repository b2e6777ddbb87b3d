#pragma once
// The session file: the applications to relaunch after the next start, written once when a session
// ends and read, then deleted, at the next start.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/xdg.hpp"
#include "message.hpp"
#include "platform.hpp"
#include "process.hpp"

namespace halvoris::session {

using message::PowerAction;

struct SessionFile {
  std::uint32_t version = 1;
  std::string saved_at;  // RFC 3339 in UTC, "+00:00"
  std::string reason;    // the action's name: "logout", "reboot", "poweroff", ...
  std::vector<std::string> apps;
  bool operator==(const SessionFile&) const = default;
};

struct SessionError {
  std::string message;
};

// <state dir>/halvoris/session.json; none without a home directory.
[[nodiscard]] std::optional<std::filesystem::path> session_file_path(const config::xdg::Environment& env);

// 2025-03-04T05:06:07.250+00:00: the fraction only when there are nanoseconds, in 3, 6 or 9 digits.
[[nodiscard]] std::string format_saved_at(std::chrono::system_clock::time_point t);

// The file's exact text: two-space indent, one array element a line, "[]" when empty, no final newline.
[[nodiscard]] std::string to_json(const SessionFile& file);

// Writes `text` to session.json.tmp beside `path`, flushes it to the device and renames it over
// `path`, so a crash leaves either the old file or the new one. A temporary file left by a failed write
// or rename stays.
[[nodiscard]] std::expected<void, SessionError> write_atomically(const std::filesystem::path& path, std::string_view text);

// The whole save: path check ("no state directory"), parent directories, text, atomic write.
[[nodiscard]] std::expected<void, SessionError> save(const std::optional<std::filesystem::path>& path,
                                                     PowerAction reason, std::span<const std::string> apps,
                                                     std::chrono::system_clock::time_point now);

// A SessionFile from its JSON: an object with the four keys (unknown keys skipped, a repeated key an
// error) or a four-element array of them in order. Only JSON white space may surround the value (no
// byte-order mark, no NUL byte), and nesting of 128 levels or more is an error.
[[nodiscard]] std::expected<SessionFile, SessionError> parse(std::string_view bytes);

// The largest session file read at start; the list of every application installed fits many times.
inline constexpr std::size_t kMaxFileBytes = 1u << 20;

// Start-up: reads the file, deletes it once read, and gives its "apps" when the version is 1. Every
// failure gives none; a file that cannot be read (or is not a regular file, which could block the read)
// is left where it is. A file larger than kMaxFileBytes is deleted unread with one WARN line; every
// other failure is silent.
[[nodiscard]] std::optional<std::vector<std::string>> read_and_consume(const std::filesystem::path& path);

// read_and_consume at the environment's path; the list is kept only when `restore_session` is on,
// though the file is consumed either way.
[[nodiscard]] std::optional<std::vector<std::string>> load_saved_session(const config::xdg::Environment& env,
                                                                         bool restore_session);

// systemctl --user stop halvoris.service
[[nodiscard]] process::Command logout_command();

enum class AfterFinish : std::uint8_t { KeepRunning, ExitNow };

// The end of a session once the end-session flow is back to idle: saves the session file (a failure is
// one WARN line and does not stop the action), then performs the action. Log out starts the service
// stop and answers ExitNow: the caller then ends the process with status 0 at once, without an orderly
// shutdown of the loop. Suspend, restart and power off go to the login manager.
AfterFinish finish(PowerAction action, std::span<const std::string> apps, const platform::Platform& platform,
                   std::chrono::system_clock::time_point now);

}  // namespace halvoris::session
