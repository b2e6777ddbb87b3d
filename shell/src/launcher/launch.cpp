/*
 * Turns an application entry into a running process. launch_app finds the entry and passes its
 * command text to launch_command, which has prepare_command build the program, arguments and
 * environment and then spawns the result. The text passes through two layers of escapes, first
 * unescape_value and then split_command, and that order must stay. Failures end in the log and are
 * not returned, so launch_app goes on to the recents and the reset either way.
 */
#include "launcher/launch.hpp"

#include <algorithm>

#include "log.hpp"

namespace halvoris::launcher {

namespace app_grid {

namespace {
// Spelled out so that the result does not depend on the C locale, and no negative char reaches
// std::isspace.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
std::shared_ptr<spdlog::logger> grid_log() { return log::get("halvoris::launcher::app_grid"); }

// What a backslash and `c` stand for in a string value, or 0 when that pair is no value escape.
char value_escape(char c) {
  switch (c) {
    case 's': return ' ';
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case '\\': return '\\';
    default: return 0;
  }
}
}  // namespace

// A single pass from left to right, which takes both characters of a pair at once. Two backslashes
// followed by s therefore give a backslash and an s, not a backslash and a space. A lone backslash
// at the end is kept.
std::string unescape_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      if (char plain = value_escape(value[i + 1]); plain != 0) {
        out += plain;
        ++i;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

std::vector<std::string> split_command(std::string_view command) {
  std::vector<std::string> words;
  std::string current;
  // in_word is kept apart from current so that an empty pair of quotes still makes a word: a "" b
  // gives three words, the middle one empty.
  bool in_word = false, quoted = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < command.size() &&
                 std::string_view("\"`$\\").find(command[i + 1]) != std::string_view::npos) {
        // Stepping over the escaped character here keeps an escaped quote from closing the quoted
        // part.
        current += command[++i];
      } else {
        current += c;
      }
      continue;
    }
    if (is_space(c)) {
      if (in_word) words.push_back(std::move(current));
      // A moved-from string has no guaranteed content, so it is cleared before the next word is
      // gathered.
      current.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '"') {
      quoted = true;
    } else if (c == '\\' && i + 1 < command.size()) {
      current += command[++i];
    } else {
      current += c;
    }
  }
  // The last word has no white space after it to end it. Text after a quote that was never closed
  // is kept here too.
  if (in_word) words.push_back(std::move(current));
  return words;
}

// The words stay separate arguments and are never joined, so one containing a space needs no new
// quoting: vim and "a b" become xterm -e vim "a b", but foot vim "a b".
process::Command terminal_command(std::string_view terminal, const std::vector<std::string>& words) {
  process::Command cmd{std::string(terminal), {}, {}};
  if (terminal == "foot") {
    // foot takes the program and its arguments as its own trailing arguments.
  } else if (terminal == "gnome-terminal") {
    cmd.args.emplace_back("--");
  } else {
    // alacritty, konsole and xterm: -e followed by the program and its arguments as separate words.
    cmd.args.emplace_back("-e");
  }
  cmd.args.insert(cmd.args.end(), words.begin(), words.end());
  return cmd;
}

std::optional<process::Command> prepare_command(std::string_view command, bool terminal,
                                                const std::optional<std::string>& token,
                                                const std::optional<std::pair<std::string, std::string>>& extra,
                                                const platform::Platform& platform) {
  // Each layer halves a run of backslashes: four in the stored text are two after unescaping and
  // one after splitting.
  auto words = split_command(unescape_value(command));
  std::optional<process::Command> cmd;
  if (terminal) {
    for (auto t : kTerminals) {
      if (platform.find_on_path(t)) {
        // With no words there is nothing to run in the terminal, so cmd stays empty and the caller
        // gets none, just as when no terminal is found.
        if (words.empty()) break;
        cmd = terminal_command(t, words);
        break;
      }
    }
    if (!cmd) return std::nullopt;
  } else {
    if (words.empty()) return std::nullopt;
    cmd = process::Command{words.front(), std::vector<std::string>(words.begin() + 1, words.end()), {}};
  }
  // An empty token counts as no token. The variable is then listed without a value instead of
  // being left out.
  if (token && !token->empty())
    cmd->env.emplace_back("XDG_ACTIVATION_TOKEN", *token);
  else
    cmd->env.emplace_back("XDG_ACTIVATION_TOKEN", std::nullopt);
  // On a restore the list names this variable twice, here without a value and then with the one
  // from extra, so extra has to be added last.
  cmd->env.emplace_back("OVK_SESSION_RESTORE", std::nullopt);
  if (extra) cmd->env.emplace_back(extra->first, extra->second);
  return cmd;
}

void launch_command(std::string_view command, bool terminal, const std::optional<std::string>& token,
                    const std::optional<std::pair<std::string, std::string>>& extra,
                    const platform::Platform& platform) {
  auto log = grid_log();
  log->info("Launching: {}", log::printable(command));
  if (terminal) {
    // The terminal is looked up here as well because prepare_command returns none both for a
    // missing terminal and for an empty command; only the first is logged as an error. The name
    // also serves the message for a failed spawn.
    std::optional<std::string_view> found;
    for (auto t : kTerminals)
      if (platform.find_on_path(t)) {
        found = t;
        break;
      }
    if (!found) {
      log->error("No terminal emulator found for: {}", log::printable(command));
      return;
    }
    auto cmd = prepare_command(command, true, token, extra, platform);
    if (!cmd) return;
    auto pid = platform.spawn(*cmd);
    if (pid)
      log->info("Started terminal process with PID: {}", *pid);
    else
      log->error("Failed to launch {} -e {}: {}", *found, log::printable(command), pid.error().message);
    return;
  }
  auto cmd = prepare_command(command, false, token, extra, platform);
  if (!cmd) return;
  auto pid = platform.spawn(*cmd);
  if (pid)
    log->info("Started process with PID: {}", *pid);
  else
    log->error("Failed to launch {}: {}", log::printable(command), pid.error().message);
}

}  // namespace app_grid

void launch_app(LauncherState& state, const std::string& desktop_id, const std::optional<std::string>& token,
                bool restore, const platform::Platform& platform) {
  if (const AppEntry* entry = state.find(desktop_id)) {
    std::string command = entry->exec;
    bool terminal = entry->terminal;
    if (restore) {
      app_grid::launch_command(command, terminal, token, std::pair<std::string, std::string>{"OVK_SESSION_RESTORE", "1"},
                               platform);
    } else {
      app_grid::launch_command(command, terminal, token, std::nullopt, platform);
      // Removing the id before putting it in front keeps it from appearing twice: launching c with
      // recents a, b, c gives c, a, b. A ninth id pushes out the oldest.
      std::erase(state.recents, desktop_id);
      state.recents.insert(state.recents.begin(), desktop_id);
      if (state.recents.size() > 8) state.recents.resize(8);
      // Only a change to the recents raises the revision; a restore leaves both alone.
      ++state.revision;
    }
  }
  state.reset();
}

}  // namespace halvoris::launcher
