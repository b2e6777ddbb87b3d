// Whole-image pixel buffers: the right size and zeroed, and a large one marked for huge pages before its
// first write.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pixel_memory.hpp"

namespace ovk {
namespace {

// The VmFlags of the mapping that holds `p`, from /proc/self/smaps; empty when none holds it.
std::string vm_flags_at(const void* p) {
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
      inside = lo <= addr && addr < hi;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

bool huge_pages_possible() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(f, modes);
  return !modes.empty() && modes.find("[never]") == std::string::npos;
}

TEST(PixelMemory, BuffersAreZeroedAndOfTheirSize) {
  for (std::size_t bytes : {std::size_t{0}, std::size_t{4}, std::size_t{1} << 20, std::size_t{9} << 20}) {
    const std::vector<std::uint8_t> px = platform::make_pixels(bytes);
    ASSERT_EQ(px.size(), bytes);
    bool zero = true;
    for (std::uint8_t b : px) zero = zero && b == 0;
    EXPECT_TRUE(zero) << bytes << " bytes";
  }
}

TEST(PixelMemory, ReservingKeepsWhatIsThere) {
  std::vector<std::uint8_t> px{1, 2, 3};
  platform::reserve_pixels(px, std::size_t{9} << 20);
  EXPECT_GE(px.capacity(), std::size_t{9} << 20);
  EXPECT_EQ(px, (std::vector<std::uint8_t>{1, 2, 3}));
  platform::reserve_pixels(px, 2);  // less than there is room for: nothing changes
  EXPECT_EQ(px, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(PixelMemory, ALargeBufferIsMarkedForHugePagesAndASmallOneIsNot) {
  if (!huge_pages_possible()) GTEST_SKIP() << "transparent huge pages are off on this system";
  const std::vector<std::uint8_t> large = platform::make_pixels(std::size_t{9} << 20);
  // The advice covers the aligned middle of the buffer, whatever its start.
  const std::uint8_t* middle = large.data() + large.size() / 2;
  EXPECT_NE(vm_flags_at(middle).find(" hg"), std::string::npos) << vm_flags_at(middle);
  const std::vector<std::uint8_t> small = platform::make_pixels(std::size_t{1} << 20);
  EXPECT_EQ(vm_flags_at(small.data()).find(" hg"), std::string::npos) << vm_flags_at(small.data());
}

}  // namespace
}  // namespace ovk
