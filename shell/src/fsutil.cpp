/*
 * Writes whole buffers through the POSIX calls and reports a failure as the errno of the step that
 * failed, with 0 kept for a write that took no bytes.
 */
#include "fsutil.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "process.hpp"

namespace halvoris::fsutil {

std::string to_string(const WriteError& e) {
  return e.os_errno == 0 ? std::string("failed to write whole buffer") : process::os_error(e.os_errno);
}

std::expected<void, WriteError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // An interrupted call that returns -1 has written nothing, so the same bytes are offered
      // again.
      if (errno == EINTR) continue;
      return std::unexpected(WriteError{errno});
    }
    if (n == 0) return std::unexpected(WriteError{0});
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, WriteError> write_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(WriteError{errno});
  auto written = write_all(fd, bytes);
  // The descriptor is closed on either outcome, but a close error is reported only when the
  // writing succeeded, so the first failure is kept.
  if (::close(fd) != 0 && written) return std::unexpected(WriteError{errno});
  return written;
}

}  // namespace halvoris::fsutil
