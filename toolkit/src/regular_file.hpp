#pragma once
// The whole-file reader (ovk/read_file.hpp) in its two steps, for a caller that does something else with
// the open file first: a font file is mapped, and read only where its filesystem cannot map.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "ovk/read_file.hpp"
#include "ovk/unique_fd.hpp"

namespace ovk {

struct RegularFile {
  UniqueFd fd;
  std::uint64_t size = 0;  // as the open file's status declared it
};

// Opened as the whole-file reader opens a file, with its refusals: what is not a regular file is never
// opened, and one declaring more than `max_bytes` is refused before anything is read.
[[nodiscard]] std::expected<RegularFile, ReadFileError> open_regular(const std::filesystem::path& path,
                                                                     std::size_t max_bytes);
// The open file from where it stands to its end, refused once past `max_bytes`.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, ReadFileError> read_rest_bytes(RegularFile& file,
                                                                                      std::size_t max_bytes);

}  // namespace ovk
