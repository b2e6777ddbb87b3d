#pragma once
// Pixel buffers of whole images: made so that their first writes are cheap.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovk::platform {

// Gives `pixels` room for `bytes` and asks the kernel to back a large one with huge pages before any of
// it is written. A fresh wallpaper-sized buffer otherwise takes one page fault per 4 KiB on its first
// fill, which costs more than decoding or drawing it. Size and contents are left as they are.
void reserve_pixels(std::vector<std::uint8_t>& pixels, std::size_t bytes);

// A zero-filled buffer of `bytes`, made as above.
std::vector<std::uint8_t> make_pixels(std::size_t bytes);

// Hands the allocator's free pages back to the kernel, in every arena: for when much was freed at once
// (a surface and its buffers gone) and the holes it left would otherwise stay resident.
void release_free_memory();

}  // namespace ovk::platform
