#pragma once
// Shared-memory buffers for a surface. A pool hands out buffers of a given size and format; a buffer
// stays busy from its attach until the compositor releases it, so a surface always has a second buffer
// to draw the next frame into while the compositor reads the first.
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ovk::platform {

class SlotPool {
 public:
  // A pool of `bytes` to start with; it grows when more buffers are needed at once.
  static std::expected<std::unique_ptr<SlotPool>, std::string> create(wl_shm* shm, std::size_t bytes);
  ~SlotPool();
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::span<std::uint8_t> bytes;
    // How old its pixels are, counted in buffers taken from this pool: 1 when it was the last one taken
    // (it holds the newest frame), 2 the one before, ...; 0 when it holds no frame yet.
    std::uint32_t age = 0;
    // Its bytes were never handed out before, so they are all zero.
    bool zeroed = false;
    // The pixels of the last buffer taken, when that is another buffer of this geometry (it may still be
    // held by the compositor: reading it is fine); empty otherwise.
    std::span<const std::uint8_t> newest;
  };
  // A buffer that the compositor does not hold, of exactly this geometry, the one with the newest
  // pixels among those; it is busy from now until the compositor releases it. Every buffer taken is
  // expected to be drawn and attached: the next take counts it as the newest frame. Fails when every
  // buffer is busy and no more may be made, or memory is short.
  std::expected<Buffer, std::string> take(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                          std::uint32_t format);

  // Gives the memory of every buffer that the compositor does not hold, other than the one with the
  // newest frame, back to the system; those buffers stay and are drawn whole when next taken. Returns
  // the bytes given back.
  std::size_t trim();

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t slot_count() const { return slots_.size(); }

  static constexpr std::size_t kMaxSlots = 3;
  // wl_buffer.release: the compositor no longer reads the buffer.
  static void on_release(void* data, wl_buffer* buffer);

 private:
  SlotPool() = default;
  std::expected<void, std::string> grow(std::size_t bytes);
  void populate(std::size_t offset, std::size_t length);
  struct Slot {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::uint32_t width = 0, height = 0, stride = 0, format = 0;
    wl_buffer* buffer = nullptr;
    bool busy = false;
    bool zeroed = false;
    bool trimmed = false;     // its pages were given back: map them again before drawing
    std::uint64_t frame = 0;  // the take that last handed it out; 0 for never or for no frame kept
  };

  wl_shm* shm_ = nullptr;
  int fd_ = -1;
  wl_shm_pool* pool_ = nullptr;
  std::uint8_t* map_ = nullptr;
  std::size_t size_ = 0;
  // Bytes from here on were never handed out: fresh pages of the memory file, all zero.
  std::size_t fresh_from_ = 0;
  std::uint64_t takes_ = 0;
  std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace ovk::platform
