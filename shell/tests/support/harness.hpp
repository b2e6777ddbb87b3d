#pragma once
// What the shell's tests put in place of the outside world: a platform with a clock the test moves, a
// made-up environment and file-system root, and a spawner that records instead of starting programs.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform.hpp"
#include "support/test_env.hpp"

namespace halvoris::testing {

struct FakePlatform {
  FakeEnv env;
  // Shared so that platforms handed out keep seeing the test's changes.
  std::shared_ptr<platform::Instant> clock = std::make_shared<platform::Instant>(std::chrono::hours(1000));
  std::shared_ptr<platform::LocalTime> local = std::make_shared<platform::LocalTime>(platform::LocalTime{
      2026, 12, 16, 2, 12 * 3600});
  std::vector<process::Command> spawned;
  // Programs that find_on_path finds (as /usr/bin/<name>).
  std::set<std::string> programs;
  // What run answers per program; a program without an entry fails to start.
  std::map<std::string, process::RunResult> run_results;
  std::optional<process::SpawnError> spawn_error;
  std::vector<int> exits;  // statuses the shell asked to end the process with
  std::chrono::system_clock::time_point wall{std::chrono::seconds(1'800'000'000)};

  void advance(std::chrono::milliseconds d) { *clock += d; }
  void set_time_of_day(std::uint32_t seconds) { local->seconds_of_day = seconds; }

  [[nodiscard]] platform::Platform platform() {
    platform::Platform p;
    p.env = env.env();
    p.now = [c = clock] { return *c; };
    p.local_time = [l = local] { return *l; };
    p.wall_clock = [this] { return wall; };
    p.exit_process = [this](int status) { exits.push_back(status); };
    p.spawn = [this](const process::Command& cmd) -> std::expected<std::uint32_t, process::SpawnError> {
      spawned.push_back(cmd);
      if (spawn_error) return std::unexpected(*spawn_error);
      return static_cast<std::uint32_t>(1000 + spawned.size());
    };
    p.run = [this](const process::Command& cmd,
                   std::chrono::milliseconds) -> std::expected<process::RunResult, process::SpawnError> {
      spawned.push_back(cmd);
      auto it = run_results.find(cmd.program);
      if (it == run_results.end()) return std::unexpected(process::SpawnError{"No such file or directory (os error 2)"});
      return it->second;
    };
    p.find_on_path = [this](std::string_view name) -> std::optional<std::filesystem::path> {
      if (programs.count(std::string(name))) return std::filesystem::path("/usr/bin") / std::string(name);
      return std::nullopt;
    };
    return p;
  }
};

}  // namespace halvoris::testing
