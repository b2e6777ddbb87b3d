#pragma once
// Reads a screenshot so tests can probe pixels with a tolerance (never by hashing whole images).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Rgba {
  std::uint8_t r, g, b, a;
};

struct Png {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  [[nodiscard]] Rgba at(std::uint32_t x, std::uint32_t y) const;
};

std::optional<Png> read_png(const std::string& path);
// Each channel within `tolerance` of the expected value.
bool near(Rgba got, Rgba want, int tolerance = 8);

}  // namespace bench
