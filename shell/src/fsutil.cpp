#include "fsutil.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "process.hpp"

namespace halvoris::fsutil {

std::expected<std::string, ReadError> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(ReadError{errno, process::os_error(errno)});
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(ReadError{errno, process::os_error(errno)});
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadError{0, "not a regular file"});
  if (static_cast<std::size_t>(st.st_size) > max_bytes)
    return std::unexpected(ReadError{0, "too large (" + std::to_string(st.st_size) + " bytes, at most " +
                                            std::to_string(max_bytes) + ")"});
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadError{errno, process::os_error(errno)});
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

}  // namespace halvoris::fsutil
