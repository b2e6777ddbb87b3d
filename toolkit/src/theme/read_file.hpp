#pragma once
// Theme documents, fonts and images read whole (ovk/read_file.hpp) with the error as text, which the
// theme's own errors carry. Devices and FIFOs are refused: reading /dev/zero as a wallpaper would never end.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace ovk::theme::detail {

// Caps for each kind of file, far above any real one, so a huge (or sparse) file is refused before it is read
// instead of filling memory first and failing in a misleading way later.
inline constexpr std::size_t kThemeDocumentMaxBytes = 16u << 20;
inline constexpr std::size_t kFontMaxBytes = 64u << 20;
inline constexpr std::size_t kIconMaxBytes = 16u << 20;
inline constexpr std::size_t kImageMaxBytes = 128u << 20;

// A file larger than `max_bytes` fails with "file is too large (<size> bytes, at most <max_bytes>)".
std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path,
                                                                std::size_t max_bytes);

}  // namespace ovk::theme::detail
