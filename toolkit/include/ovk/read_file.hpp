#pragma once
// Reading a whole file that the outside world controls: only a regular file (or a link to one) is read,
// a device, FIFO or socket at the path is never opened, and nothing beyond a cap fitting the kind of
// file is taken, so a huge or endless file is refused at once instead of filling memory first. The
// toolkit reads theme documents, fonts, icons and images with it, the shell its settings, desktop
// entries, icons and the other files it is given.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace ovk {

struct ReadFileError {
  enum class Kind : std::uint8_t { Os, NotRegular, TooLarge };
  Kind kind = Kind::Os;
  int os_errno = 0;            // Kind::Os
  std::uint64_t size = 0;      // Kind::TooLarge: the size found, or the bytes read once past the cap
  std::uint64_t max_bytes = 0;  // Kind::TooLarge
  bool operator==(const ReadFileError&) const = default;
};

// "No such file or directory (os error 2)", "not a regular file" or "file is too large (<size> bytes,
// at most <max_bytes>)".
[[nodiscard]] std::string to_string(const ReadFileError& e);

// The whole file when it is a regular file of at most `max_bytes` bytes. A file that grows while it is
// read is read to its end, and refused once it passes the cap.
[[nodiscard]] std::expected<std::string, ReadFileError> read_regular_text(const std::filesystem::path& path,
                                                                          std::size_t max_bytes);
// The same as bytes, for decoders that take them so.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, ReadFileError> read_regular_bytes(
    const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace ovk
