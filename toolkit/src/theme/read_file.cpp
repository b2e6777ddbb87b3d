/*
 * Adapts `read_regular_bytes` to the theme code by turning its error value into text; the bytes
 * are moved out, not copied.
 */
#include "theme/read_file.hpp"

#include "ovk/read_file.hpp"

namespace ovk::theme::detail {

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path,
                                                                std::size_t max_bytes) {
  auto bytes = read_regular_bytes(path, max_bytes);
  if (!bytes) return std::unexpected(to_string(bytes.error()));
  return std::move(*bytes);
}

}  // namespace ovk::theme::detail
