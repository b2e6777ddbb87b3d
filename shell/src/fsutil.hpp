#pragma once
// Reading files the outside world controls: only regular files, opened without blocking (a FIFO or a
// device at the path never hangs the shell), and never more than a cap fitting the kind of file.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace halvoris::fsutil {

struct ReadError {
  int os_errno = 0;     // 0 when the file was refused for its kind or size
  std::string message;  // "No such file or directory (os error 2)", "not a regular file", "too large ..."
};

[[nodiscard]] std::expected<std::string, ReadError> read_regular_file(const std::filesystem::path& path,
                                                                      std::size_t max_bytes);

}  // namespace halvoris::fsutil
