#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace ovk::render {

// A block of pixel bytes (a canvas's pixels, a clip mask), or memory it was given to use. Large blocks
// a canvas gives up are kept for the next canvas of the same size instead of going back to the kernel:
// surfaces that live only while something moves (a drawer, the overlay behind it) and their offscreen
// layers are made again at every opening and closing, and the first writes to fresh pages cost far more
// than the drawing. The kept blocks go once the program is idle (release_recycled_blocks).
class PixelBlock {
 public:
  PixelBlock() = default;
  // `bytes` of zeros, owned: a kept block of exactly that size when there is one, else a new one.
  static PixelBlock zeroed(std::size_t bytes);
  // Memory owned elsewhere; nothing is freed or kept for it.
  static PixelBlock borrowed(std::span<std::uint8_t> bytes);
  ~PixelBlock();
  PixelBlock(PixelBlock&& other) noexcept;
  PixelBlock& operator=(PixelBlock&& other) noexcept;
  PixelBlock(const PixelBlock&) = delete;
  PixelBlock& operator=(const PixelBlock&) = delete;

  [[nodiscard]] std::uint8_t* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool owned() const { return owned_; }
  // That every byte is still zero, as its user knows (false until said): the next user of a kept zero
  // block is spared clearing it, and a block nobody wrote to costs no memory at all.
  void set_zero(bool zero) { zero_ = zero; }

 private:
  void give_back();
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool owned_ = false;
  bool zero_ = false;
};

// Smaller blocks go straight back to the allocator; at most this many bytes are kept.
inline constexpr std::size_t kRecycledBlockMin = std::size_t{512} << 10;
inline constexpr std::size_t kRecycledBytesMax = std::size_t{32} << 20;

// Frees every kept block; returns the bytes freed.
std::size_t release_recycled_blocks();
// Bytes kept now, and blocks handed out again since the process started (tests and benchmarks).
[[nodiscard]] std::size_t recycled_block_bytes();
[[nodiscard]] std::uint64_t recycled_block_reuses();

}  // namespace ovk::render
