#pragma once
// Writing the whole of a buffer to a file the shell has opened (its settings, its session file, the
// album-art cache, device attributes under /sys).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvoris::fsutil {

struct WriteError {
  int os_errno = 0;  // 0 when a write took nothing
};

// "No space left on device (os error 28)", or "failed to write whole buffer" for a write that took nothing.
[[nodiscard]] std::string to_string(const WriteError& e);

// Writes all of `bytes` to the blocking descriptor `fd`, going on after a short or interrupted write. A
// write that takes nothing ends it with an error: a device attribute may refuse a value so, and asking
// again would ask for ever.
[[nodiscard]] std::expected<void, WriteError> write_all(int fd, std::string_view bytes);

// Opens `path` for writing (made when missing, emptied when not), writes all of `bytes` and closes it: a
// device attribute or a small file written in place. The error of the first step that failed.
[[nodiscard]] std::expected<void, WriteError> write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace halvoris::fsutil
