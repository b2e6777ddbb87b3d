#pragma once
// Everything outside the process that the shell reads or runs, in one value handed to the state: the
// clocks, the environment and file-system roots, and the starting of other programs. main fills it from
// the real system; only tests put anything else in it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/xdg.hpp"
#include "process.hpp"

namespace halvoris::platform {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

// The local wall-clock date and time in the system's time zone.
struct LocalTime {
  std::int32_t year = 1970;
  std::uint8_t month = 1;           // 1 to 12
  std::uint8_t day = 1;             // 1 to 31
  std::uint8_t weekday = 0;         // 0 Monday to 6 Sunday
  std::uint32_t seconds_of_day = 0;  // whole seconds since local midnight
};

struct Platform {
  // Variables, the password database's home and the root under which absolute system paths
  // ("/etc/passwd", "/usr/share/applications", "/sys/class/backlight") are read.
  config::xdg::Environment env;
  std::function<Instant()> now;
  std::function<std::chrono::system_clock::time_point()> wall_clock;
  std::function<LocalTime()> local_time;
  // Starts a program the shell never waits for (halvoris::splash::spawn_detached in the shell).
  std::function<std::expected<std::uint32_t, process::SpawnError>(const process::Command&)> spawn;
  // Runs a program to its end or the deadline, collecting its output. Blocks: workers only.
  std::function<std::expected<process::RunResult, process::SpawnError>(const process::Command&,
                                                                        std::chrono::milliseconds)>
      run;
  // A program's path as `which` finds it on the environment's PATH.
  std::function<std::optional<std::filesystem::path>(std::string_view)> find_on_path;
  // Ends the process at once with this status (after logging out), without an orderly shutdown.
  std::function<void(int)> exit_process;

  // The running process and the real system.
  [[nodiscard]] static Platform process();

  [[nodiscard]] std::optional<std::string> var(std::string_view name) const { return env.var(name); }
  // An absolute system path under the root.
  [[nodiscard]] std::filesystem::path system_path(std::string_view path) const { return env.system_path(path); }
};

// The local time of the real system at this moment.
[[nodiscard]] LocalTime system_local_time();

}  // namespace halvoris::platform
