#pragma once
// Starting other programs: a prepared command, a start that never waits, and a run that waits for the
// end with a deadline and collects what the program printed. Children start clean: SIGPIPE at its
// default, no blocked signals and no descriptor of ours beyond standard input, output and error.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvoris::process {

// Where a started child's standard input, output and error lead.
enum class Streams : std::uint8_t {
  Inherit,  // the shell's own
  Null,     // all three to /dev/null: the child's chatter stays out of the shell's log
};

struct Command {
  // A bare name is looked up on PATH (the one given to the start, else the process's); a name holding
  // "/" is used as it is.
  std::string program;
  std::vector<std::string> args;
  // Changes to the child's copy of the shell's environment: a value sets the variable, none removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Read by start (and so by the detached spawner); run sets up the streams its own way.
  Streams streams = Streams::Inherit;

  bool operator==(const Command&) const = default;
};

struct SpawnError {
  std::string message;  // "No such file or directory (os error 2)"
};
[[nodiscard]] const std::string& to_string(const SpawnError& e);

// "<description> (os error <n>)", the form every operating-system error takes in the shell's texts.
[[nodiscard]] std::string os_error(int err);

// The program's path as `which` finds it: the first regular, executable file of that name among the
// directories of `path_var` (PATH when none is given); a name with "/" is checked as it is.
[[nodiscard]] std::optional<std::filesystem::path> find_on_path(std::string_view program,
                                                                std::optional<std::string_view> path_var = {});

// The shell's environment with these changes applied (a value sets, none removes), as NAME=value.
[[nodiscard]] std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes);

// Starts the command with its standard streams as it asks. The child must be waited for by the caller.
[[nodiscard]] std::expected<pid_t, SpawnError> start(const Command& cmd,
                                                     std::optional<std::string_view> path_var = {});

struct RunResult {
  std::optional<int> exit_code;  // none when it was killed by a signal (also after the deadline)
  bool timed_out = false;
  std::string out;  // standard output, at most kMaxOutput bytes
  [[nodiscard]] bool success() const { return exit_code == 0 && !timed_out; }
};
inline constexpr std::size_t kMaxOutput = 1 << 20;

// Runs the command to its end with standard input from /dev/null and standard output collected; past
// the deadline the child is killed and waited for. Blocks: never call it on the loop thread.
[[nodiscard]] std::expected<RunResult, SpawnError> run(const Command& cmd, std::chrono::milliseconds deadline,
                                                       std::optional<std::string_view> path_var = {});

}  // namespace halvoris::process
