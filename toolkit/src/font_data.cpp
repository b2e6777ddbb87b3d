#include <sys/mman.h>

#include <utility>

#include "ovk/font_handle.hpp"
#include "ovk/read_file.hpp"
#include "regular_file.hpp"

namespace ovk {

std::expected<FontBytes, std::string> FontData::map_file(const std::string& path) {
  // Opened as the whole-file reader opens a file, so that a FIFO or a device at a font path is never
  // opened at all and a huge file is refused before anything of it is touched.
  auto file = open_regular(path, kMaxFileBytes);
  if (!file) return std::unexpected(to_string(file.error()));
  if (file->size == 0) return std::unexpected(std::string("empty file"));
  const auto size = static_cast<std::size_t>(file->size);

  auto out = std::make_shared<FontData>(Key{});
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file->fd.get(), 0);
  if (p != MAP_FAILED) {
    out->data_ = static_cast<const std::uint8_t*>(p);
    out->size_ = size;
    out->mapped_ = true;
    return FontBytes(std::move(out));
  }
  // Some filesystems cannot map; the file is small enough to hold, and is read from the one it opened.
  auto read = read_rest_bytes(*file, kMaxFileBytes);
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
