#include "regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "ovk/unique_fd.hpp"

namespace halvoris::files {

std::expected<std::string, ReadError> read_regular(const std::filesystem::path& path, std::size_t max_bytes) {
  // Check before opening so a device is never opened at all (opening some has side effects); the
  // fstat after the open catches a swap in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(ReadError{ReadError::Kind::Os, errno});
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadError{ReadError::Kind::NotRegular, 0});
  ovk::UniqueFd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (f.get() < 0) return std::unexpected(ReadError{ReadError::Kind::Os, errno});
  if (::fstat(f.get(), &st) != 0) return std::unexpected(ReadError{ReadError::Kind::Os, errno});
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadError{ReadError::Kind::NotRegular, 0});
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    return std::unexpected(ReadError{ReadError::Kind::TooLarge, 0});
  }
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // The size may change while reading: read to the end, but never past the cap.
  while (true) {
    if (got == out.size()) {
      if (out.size() >= max_bytes + 1) break;
      out.resize(std::min(max_bytes + 1, std::max<std::size_t>(out.size() * 2, 4096)));
    }
    ssize_t n = ::read(f.get(), out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadError{ReadError::Kind::Os, errno});
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) return std::unexpected(ReadError{ReadError::Kind::TooLarge, 0});
  out.resize(got);
  return out;
}

}  // namespace halvoris::files
