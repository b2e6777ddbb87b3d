#include "splash/spawn.hpp"

#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

namespace halvoris::splash {

void reap_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::expected<std::uint32_t, process::SpawnError> spawn_detached(const process::Command& cmd,
                                                                 std::optional<std::string_view> path_var) {
  auto pid = process::start(cmd, path_var);
  if (!pid) return std::unexpected(pid.error());
  pid_t child = *pid;
  try {
    std::thread reaper([child] {
      // Thread names are at most 15 bytes: "reap-" and a pid of up to 10 digits fit.
      std::string name = "reap-" + std::to_string(child);
      pthread_setname_np(pthread_self(), name.c_str());
      reap_child(child);
    });
    reaper.detach();
  } catch (const std::system_error&) {
    // No waiter: the finished child stays a zombie until the shell exits, as a failed thread start allows.
  }
  return static_cast<std::uint32_t>(child);
}

}  // namespace halvoris::splash
