#include "platform/shm_pool.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace ovk::platform {
namespace {
std::string os_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}
const wl_buffer_listener kBufferListener{
    .release = SlotPool::on_release,
};
}  // namespace

std::expected<std::unique_ptr<SlotPool>, std::string> SlotPool::create(wl_shm* shm, std::size_t bytes) {
  if (bytes == 0 || bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::unexpected(std::string("pool size out of range"));
  }
  std::unique_ptr<SlotPool> p(new SlotPool());
  p->shm_ = shm;
  p->fd_ = memfd_create("ovk-shm", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (p->fd_ < 0) return std::unexpected(os_error("memfd_create"));
  if (ftruncate(p->fd_, static_cast<off_t>(bytes)) != 0) return std::unexpected(os_error("ftruncate"));
  void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, p->fd_, 0);
  if (m == MAP_FAILED) return std::unexpected(os_error("mmap"));
  p->map_ = static_cast<std::uint8_t*>(m);
  p->size_ = bytes;
  p->pool_ = wl_shm_create_pool(shm, p->fd_, static_cast<std::int32_t>(bytes));
  return p;
}

SlotPool::~SlotPool() {
  for (auto& s : slots_) {
    if (s->buffer) wl_buffer_destroy(s->buffer);
  }
  if (pool_) wl_shm_pool_destroy(pool_);
  if (map_) munmap(map_, size_);
  if (fd_ >= 0) close(fd_);
}

void SlotPool::on_release(void* data, wl_buffer*) {
  static_cast<Slot*>(data)->busy = false;
}

std::expected<void, std::string> SlotPool::grow(std::size_t bytes) {
  if (bytes <= size_) return {};
  if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::unexpected(std::string("pool size out of range"));
  }
  if (ftruncate(fd_, static_cast<off_t>(bytes)) != 0) return std::unexpected(os_error("ftruncate"));
  void* m = mremap(map_, size_, bytes, MREMAP_MAYMOVE);
  if (m == MAP_FAILED) return std::unexpected(os_error("mremap"));
  map_ = static_cast<std::uint8_t*>(m);
  size_ = bytes;
  wl_shm_pool_resize(pool_, static_cast<std::int32_t>(bytes));
  return {};
}

void SlotPool::populate(std::size_t offset, std::size_t length) {
  // The buffer is about to be drawn over whole: mapping its pages in one call is much cheaper than a
  // fault per page (most of a first frame's cost on a virtual machine). Older kernels refuse the
  // advice, and the pages then come one fault at a time as before.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t from = offset / page * page;
  (void)madvise(map_ + from, offset + length - from, MADV_POPULATE_WRITE);
}

std::size_t SlotPool::trim() {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t released = 0;
  for (auto& s : slots_) {
    if (s->busy || s->trimmed || (s->frame != 0 && s->frame == takes_)) continue;
    // Whole pages only: a page shared with a neighbouring buffer keeps its bytes.
    const std::size_t from = (s->offset + page - 1) / page * page;
    const std::size_t to = (s->offset + s->length) / page * page;
    if (to > from &&
        fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(to - from)) == 0)
      released += to - from;
    // What it held is gone in part at least: it holds no frame to repaint from.
    s->frame = 0;
    s->zeroed = false;
    s->trimmed = true;
  }
  return released;
}

std::expected<SlotPool::Buffer, std::string> SlotPool::take(std::uint32_t width, std::uint32_t height,
                                                            std::uint32_t stride, std::uint32_t format) {
  const std::size_t length = std::size_t{stride} * height;
  Slot* chosen = nullptr;
  const auto same_geometry = [&](const Slot& s) {
    return s.width == width && s.height == height && s.stride == stride && s.format == format;
  };
  for (auto& s : slots_) {
    if (s->busy || !same_geometry(*s)) continue;
    // The free buffer with the newest pixels needs the least brought over for a partial repaint.
    if (!chosen || s->frame > chosen->frame) chosen = s.get();
  }
  if (!chosen) {
    // A free slot of another geometry is retired first, so slots never pile up across resizes.
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (!(*it)->busy) {
        wl_buffer_destroy((*it)->buffer);
        slots_.erase(it);
        break;
      }
    }
    if (slots_.size() >= kMaxSlots)
      return std::unexpected(std::string("every buffer is held by the compositor"));
    // First gap between the slots still held, from the start of the pool.
    std::vector<std::pair<std::size_t, std::size_t>> used;
    for (auto& s : slots_) used.emplace_back(s->offset, s->offset + s->length);
    std::sort(used.begin(), used.end());
    std::size_t offset = 0;
    for (auto [begin, end] : used) {
      if (offset + length <= begin) break;
      offset = std::max(offset, end);
    }
    if (auto g = grow(offset + length); !g) return std::unexpected(g.error());
    auto slot = std::make_unique<Slot>();
    slot->offset = offset;
    slot->length = length;
    slot->width = width;
    slot->height = height;
    slot->stride = stride;
    slot->format = format;
    slot->zeroed = offset >= fresh_from_;
    fresh_from_ = std::max(fresh_from_, offset + length);
    slot->buffer = wl_shm_pool_create_buffer(
        pool_, static_cast<std::int32_t>(offset), static_cast<std::int32_t>(width),
        static_cast<std::int32_t>(height), static_cast<std::int32_t>(stride), format);
    wl_buffer_add_listener(slot->buffer, &kBufferListener, slot.get());
    populate(offset, length);
    chosen = slot.get();
    slots_.push_back(std::move(slot));
  } else if (chosen->trimmed) {
    populate(chosen->offset, chosen->length);
  }
  chosen->trimmed = false;
  chosen->busy = true;
  Buffer out{chosen->buffer, std::span<std::uint8_t>(map_ + chosen->offset, chosen->length)};
  out.age = chosen->frame == 0 ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(takes_ - chosen->frame + 1, 0xFFFFFFFFu));
  out.zeroed = chosen->zeroed;
  for (auto& s : slots_) {
    if (s.get() != chosen && s->frame != 0 && s->frame == takes_ && same_geometry(*s))
      out.newest = std::span<const std::uint8_t>(map_ + s->offset, s->length);
  }
  chosen->zeroed = false;
  chosen->frame = ++takes_;
  return out;
}

}  // namespace ovk::platform
