#pragma once
// Starting a program that the shell never waits for: the child gets a thread of its own, "reap-<pid>",
// whose only job is to wait for it, so no finished child stays behind as a zombie.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "process.hpp"

namespace halvoris::splash {

// The child's process id, or the error starting it gave (then no thread is started).
[[nodiscard]] std::expected<std::uint32_t, process::SpawnError> spawn_detached(
    const process::Command& cmd, std::optional<std::string_view> path_var = {});

// Body of the "reap-" thread: waits for the child and ignores how it ended.
void reap_child(pid_t pid);

}  // namespace halvoris::splash
