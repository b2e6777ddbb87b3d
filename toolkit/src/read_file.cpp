#include "ovk/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os_error.hpp"
#include "ovk/unique_fd.hpp"
#include "regular_file.hpp"

namespace ovk {
namespace {

std::unexpected<ReadFileError> os_failure() { return std::unexpected(ReadFileError{ReadFileError::Kind::Os, errno}); }

std::unexpected<ReadFileError> too_large(std::uint64_t size, std::size_t max_bytes) {
  return std::unexpected(ReadFileError{ReadFileError::Kind::TooLarge, 0, size, max_bytes});
}

// Into the room the status declared, then on to the end: the file may grow while it is read, and files
// of the kernel declare no size at all.
template <class Bytes>
std::expected<Bytes, ReadFileError> read_rest(RegularFile& file, std::size_t max_bytes) {
  Bytes out(static_cast<std::size_t>(file.size), {});
  std::size_t got = 0;
  unsigned char more[8192];
  while (true) {
    const bool within = got < out.size();
    void* at = within ? static_cast<void*>(out.data() + got) : more;
    const ssize_t n = ::read(file.fd.get(), at, within ? out.size() - got : sizeof more);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failure();
    }
    if (n == 0) break;  // the end, or a file that shrank meanwhile: what is there is the file
    const auto len = static_cast<std::size_t>(n);
    if (!within) {
      if (len > max_bytes - got) return too_large(got + len, max_bytes);
      out.insert(out.end(), more, more + len);
    }
    got += len;
  }
  out.resize(got);
  return out;
}

template <class Bytes>
std::expected<Bytes, ReadFileError> read_regular(const std::filesystem::path& path, std::size_t max_bytes) {
  auto file = open_regular(path, max_bytes);
  if (!file) return std::unexpected(file.error());
  return read_rest<Bytes>(*file, max_bytes);
}

}  // namespace

std::expected<RegularFile, ReadFileError> open_regular(const std::filesystem::path& path, std::size_t max_bytes) {
  // The type is asked before the open, so that a device is never opened at all (opening some has
  // effects of its own); the status of the open file catches a swap in between. Non-blocking, so that
  // even a FIFO put there in that moment cannot hold the caller.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return os_failure();
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadFileError{ReadFileError::Kind::NotRegular});
  RegularFile file{UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY))};
  if (!file.fd.valid()) return os_failure();
  if (::fstat(file.fd.get(), &st) != 0) return os_failure();
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadFileError{ReadFileError::Kind::NotRegular});
  file.size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  if (file.size > max_bytes) return too_large(file.size, max_bytes);
  return file;
}

std::expected<std::vector<std::uint8_t>, ReadFileError> read_rest_bytes(RegularFile& file, std::size_t max_bytes) {
  return read_rest<std::vector<std::uint8_t>>(file, max_bytes);
}

std::string to_string(const ReadFileError& e) {
  switch (e.kind) {
    case ReadFileError::Kind::Os: return os_error_text(e.os_errno);
    case ReadFileError::Kind::NotRegular: return "not a regular file";
    case ReadFileError::Kind::TooLarge: break;
  }
  return "file is too large (" + std::to_string(e.size) + " bytes, at most " + std::to_string(e.max_bytes) + ")";
}

std::expected<std::string, ReadFileError> read_regular_text(const std::filesystem::path& path, std::size_t max_bytes) {
  return read_regular<std::string>(path, max_bytes);
}

std::expected<std::vector<std::uint8_t>, ReadFileError> read_regular_bytes(const std::filesystem::path& path,
                                                                           std::size_t max_bytes) {
  return read_regular<std::vector<std::uint8_t>>(path, max_bytes);
}

}  // namespace ovk
