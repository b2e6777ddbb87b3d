#include "platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "splash/spawn.hpp"

namespace halvoris::platform {

LocalTime system_local_time() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
  lt.day = static_cast<std::uint8_t>(tm.tm_mday);
  lt.weekday = static_cast<std::uint8_t>((tm.tm_wday + 6) % 7);
  lt.seconds_of_day = static_cast<std::uint32_t>(tm.tm_hour * 3600 + tm.tm_min * 60 + std::min(tm.tm_sec, 59));
  return lt;
}

Platform Platform::process() {
  Platform p;
  p.env = config::xdg::Environment::process();
  p.now = [] { return Clock::now(); };
  p.wall_clock = [] { return std::chrono::system_clock::now(); };
  p.local_time = [] { return system_local_time(); };
  p.spawn = [](const process::Command& cmd) { return splash::spawn_detached(cmd); };
  p.run = [](const process::Command& cmd, std::chrono::milliseconds deadline) {
    return process::run(cmd, deadline);
  };
  p.find_on_path = [](std::string_view program) { return process::find_on_path(program); };
  p.exit_process = [](int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  };
  return p;
}

}  // namespace halvoris::platform
