#pragma once
// Whole-file reading of regular files with the system's error text, for theme documents, fonts and
// images. Devices and FIFOs are refused: reading /dev/zero as a wallpaper would never end.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace ovk::theme::detail {

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path);

}  // namespace ovk::theme::detail
