#include "platform/pixel_memory.hpp"

#include <malloc.h>
#include <sys/mman.h>

namespace ovk::platform {
namespace {

// Below two huge pages no aligned huge page is sure to fit inside.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kWorthIt = 2 * kHugePage;

}  // namespace

void reserve_pixels(std::vector<std::uint8_t>& pixels, std::size_t bytes) {
  if (bytes <= pixels.capacity()) return;
  const bool fresh = pixels.empty();
  pixels.reserve(bytes);
  // Only storage nothing was written to yet: the advice is for the first touch.
  if (!fresh || bytes < kWorthIt) return;
  const auto start = reinterpret_cast<std::uintptr_t>(pixels.data());
  const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (start + bytes) & ~(kHugePage - 1);
  // Advice only: where the kernel has huge pages off, nothing changes.
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

std::vector<std::uint8_t> make_pixels(std::size_t bytes) {
  std::vector<std::uint8_t> pixels;
  reserve_pixels(pixels, bytes);
  pixels.resize(bytes);
  return pixels;
}

void release_free_memory() { (void)::malloc_trim(0); }

}  // namespace ovk::platform
