#pragma once
// Reading outside files whole, but only when they are regular files of a sane size: a FIFO, a socket
// or a device named like a desktop entry or a wallpaper must never block start-up or be read forever.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace halvoris::files {

struct ReadError {
  enum class Kind { Os, NotRegular, TooLarge };
  Kind kind = Kind::Os;
  int os_errno = 0;  // for Kind::Os
};

// The whole file when it is (or a symbolic link leads to) a regular file of at most `max_bytes` bytes.
// The open never blocks, whatever the path names.
[[nodiscard]] std::expected<std::string, ReadError> read_regular(const std::filesystem::path& path,
                                                                 std::size_t max_bytes);

}  // namespace halvoris::files
