#include "theme/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os_error.hpp"
#include "ovk/unique_fd.hpp"

namespace ovk::theme::detail {

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path,
                                                                std::size_t max_bytes) {
  // Non-blocking so that a FIFO in place of a file cannot hang the caller; only regular files are read.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::unexpected(os_error_text(errno));
  int raw = fd.get();
  struct stat st {};
  if (::fstat(raw, &st) != 0) return std::unexpected(os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
  auto too_large = [&](std::uint64_t size) {
    return std::unexpected("file is too large (" + std::to_string(size) + " bytes, at most " +
                           std::to_string(max_bytes) + ")");
  };
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes) return too_large(st.st_size);
  std::vector<std::uint8_t> out;
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[65536];
  while (true) {
    ssize_t n = ::read(raw, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) return too_large(out.size() + n);
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

}  // namespace ovk::theme::detail
