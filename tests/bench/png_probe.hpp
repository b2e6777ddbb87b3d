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

// A colour written as 0xRRGGBBAA.
[[nodiscard]] constexpr Rgba rgba(std::uint32_t c) {
  return {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c)};
}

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
