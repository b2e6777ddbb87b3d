#pragma once
// Helpers shared by the theme tests: files and small theme documents (a directory of a test's own is
// support/scratch_dir.hpp).
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace ovk::theme::test {

inline void write_file(const std::filesystem::path& p, std::string_view content) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// A whole document whose light mode holds `light_mode` (the text of a mode object).
inline std::string doc_with_light(std::string_view light_mode, std::string_view extra_top = "") {
  return fmt::format(R"({{{}"theme":{{"id":"t","name":"T"}},"modes":{{"light":{},"dark":{{}}}}}})", extra_top,
                     light_mode);
}

// A whole document whose light mode has the one slot "s".
inline std::string doc_with_slot(std::string_view slot, std::string_view extra_top = "") {
  return doc_with_light(fmt::format(R"({{"slots":{{"s":{}}}}})", slot), extra_top);
}

inline constexpr std::string_view kMinimalDoc =
    R"({"theme":{"id":"t","name":"T"},"modes":{"light":{},"dark":{}}})";

}  // namespace ovk::theme::test
