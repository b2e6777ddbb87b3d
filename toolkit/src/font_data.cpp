#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os_error.hpp"
#include "ovk/font_handle.hpp"
#include "ovk/read_file.hpp"
#include "ovk/unique_fd.hpp"

namespace ovk {

std::expected<FontBytes, std::string> FontData::map_file(const std::string& path) {
  // The type is asked before the open, as the whole-file reader asks it, so that a FIFO or a device at
  // a font path is never opened at all; the status of the open file catches a swap in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return std::unexpected(os_error_text(errno));
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
  if (st.st_size <= 0) return std::unexpected(std::string("empty file"));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes)
    return std::unexpected("file is too large (" + std::to_string(st.st_size) + " bytes, at most " +
                           std::to_string(kMaxFileBytes) + ")");
  const auto size = static_cast<std::size_t>(st.st_size);

  auto out = std::make_shared<FontData>(Key{});
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (p != MAP_FAILED) {
    out->data_ = static_cast<const std::uint8_t*>(p);
    out->size_ = size;
    out->mapped_ = true;
    return FontBytes(std::move(out));
  }
  // Some filesystems cannot map; the file is small enough to hold.
  auto read = read_regular_bytes(path, kMaxFileBytes);
  if (!read) return std::unexpected(to_string(read.error()));
  if (read->empty()) return std::unexpected(std::string("empty file"));
  return from_vector(std::move(*read));
}

FontBytes FontData::from_static(std::span<const std::uint8_t> bytes) {
  auto out = std::make_shared<FontData>(Key{});
  out->data_ = bytes.data();
  out->size_ = bytes.size();
  return out;
}

FontBytes FontData::from_vector(std::vector<std::uint8_t> bytes) {
  auto out = std::make_shared<FontData>(Key{});
  out->owned_ = std::move(bytes);
  out->data_ = out->owned_.data();
  out->size_ = out->owned_.size();
  return out;
}

FontData::~FontData() {
  if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace ovk
