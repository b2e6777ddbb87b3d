#pragma once
// Starting an application once its activation token has arrived: the command split by the desktop-entry
// quoting rules, terminal applications inside the first terminal emulator found, the child's
// environment, and the recents.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/mod.hpp"
#include "platform.hpp"
#include "process.hpp"

namespace halvoris::launcher {

// Starts the entry with that id (restore: with OVK_SESSION_RESTORE=1 and the recents left alone), then
// resets the drawer whether or not the id named an application.
void launch_app(LauncherState& state, const std::string& desktop_id, const std::optional<std::string>& token,
                bool restore, const platform::Platform& platform);

namespace app_grid {

// A desktop-entry string value with the format's own escapes undone: \s space, \n line feed, \t tab,
// \r carriage return, \\ backslash. Every other backslash stays, with what follows it, for the quoting
// rules of split_command, which apply afterwards.
[[nodiscard]] std::string unescape_value(std::string_view value);

// The words of a command line: white space separates words outside double quotes; inside them a
// backslash escapes '"', '`', '$' and '\'; outside them a backslash escapes the next character.
[[nodiscard]] std::vector<std::string> split_command(std::string_view command);

// The terminal emulators tried for terminal applications, in order.
inline constexpr std::string_view kTerminals[] = {"alacritty", "foot", "konsole", "gnome-terminal", "xterm"};

// The command that runs `words` inside `terminal`, the way that terminal takes a program and its
// arguments.
[[nodiscard]] process::Command terminal_command(std::string_view terminal, const std::vector<std::string>& words);

// The prepared command for an entry's command text as discovery stored it (none when there is nothing
// to start): its value escapes undone, then split into words, with the child's environment changes.
[[nodiscard]] std::optional<process::Command> prepare_command(
    std::string_view command, bool terminal, const std::optional<std::string>& token,
    const std::optional<std::pair<std::string, std::string>>& extra, const platform::Platform& platform);

void launch_command(std::string_view command, bool terminal, const std::optional<std::string>& token,
                    const std::optional<std::pair<std::string, std::string>>& extra,
                    const platform::Platform& platform);

}  // namespace app_grid
}  // namespace halvoris::launcher
