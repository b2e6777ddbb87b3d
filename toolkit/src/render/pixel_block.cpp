/*
 * Hands out zero-filled pixel memory and keeps large blocks for reuse. A request first looks for a
 * kept block of exactly its size and otherwise calls calloc; an owned block comes back when its
 * PixelBlock is destroyed or assigned over. The kept blocks form one list for the whole process,
 * guarded by one lock, and the oldest are freed once the total passes a limit.
 */
#include "ovk/render/pixel_block.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ovk::render {
namespace {

struct Kept {
  std::uint8_t* data;
  std::size_t size;
  // When set, the block is handed out again without clearing, so it must be true only if every
  // byte is 0.
  bool zero;
};

// Blocks given up, oldest first. Canvases live on the loop thread, but a lock costs nothing next to
// the pages it saves and keeps any other user safe.
struct Recycler {
  std::mutex lock;
  std::vector<Kept> blocks;
  // Sum of the sizes in blocks; both change together under the lock.
  std::size_t bytes = 0;
  std::uint64_t reuses = 0;
};

Recycler& recycler() {
  static Recycler r;
  return r;
}

}  // namespace

PixelBlock PixelBlock::zeroed(std::size_t bytes) {
  PixelBlock b;
  b.size_ = bytes;
  b.owned_ = true;
  if (bytes >= kRecycledBlockMin) {
    Recycler& r = recycler();
    std::optional<Kept> found;
    {
      std::lock_guard hold(r.lock);
      // A zero one first: it needs no clearing.
      auto best = r.blocks.end();
      for (auto it = r.blocks.begin(); it != r.blocks.end(); ++it) {
        if (it->size == bytes && (best == r.blocks.end() || (it->zero && !best->zero))) best = it;
      }
      if (best != r.blocks.end()) {
        found = *best;
        r.bytes -= best->size;
        r.blocks.erase(best);
        ++r.reuses;
      }
    }
    if (found) {
      // Runs after the lock is released; the block has left the list, so no other thread can be
      // given it.
      if (!found->zero) std::memset(found->data, 0, bytes);
      b.data_ = found->data;
      return b;
    }
  }
  // A new large block comes as untouched zero pages: transparent without a pass over it.
  b.data_ = static_cast<std::uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
  // At least one byte is requested, so null means failure even for size 0.
  if (!b.data_) {
    std::fprintf(stderr, "[ovk] out of memory for %zu bytes of pixels\n", bytes);
    std::abort();
  }
  return b;
}

// Stores only a view: the caller's bytes must outlive it.
PixelBlock PixelBlock::borrowed(std::span<std::uint8_t> bytes) {
  PixelBlock b;
  b.data_ = bytes.data();
  b.size_ = bytes.size();
  return b;
}

PixelBlock::~PixelBlock() {
  give_back();
}

PixelBlock::PixelBlock(PixelBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      owned_(std::exchange(other.owned_, false)),
      zero_(std::exchange(other.zero_, false)) {}

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept {
  if (this != &other) {
    // The current memory goes back first, or overwriting data_ would lose it.
    give_back();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    owned_ = std::exchange(other.owned_, false);
    zero_ = std::exchange(other.zero_, false);
  }
  return *this;
}

void PixelBlock::give_back() {
  if (!owned_ || !data_) return;
  std::uint8_t* data = std::exchange(data_, nullptr);
  owned_ = false;
  if (size_ < kRecycledBlockMin) {
    std::free(data);
    return;
  }
  Recycler& r = recycler();
  std::vector<Kept> gone;
  {
    std::lock_guard hold(r.lock);
    r.blocks.push_back(Kept{data, size_, zero_});
    r.bytes += size_;
    // The newcomer is already counted: with a limit of 100, adding 50 to 40 and 30 makes 120, so
    // the 40 goes and 80 stays.
    while (r.bytes > kRecycledBytesMax) {
      gone.push_back(r.blocks.front());
      r.bytes -= r.blocks.front().size;
      r.blocks.erase(r.blocks.begin());
    }
  }
  // Freed outside the lock, so other threads do not wait.
  for (const Kept& k : gone) std::free(k.data);
}

// Empties the list and returns the bytes freed; blocks in use and the reuse count are untouched.
std::size_t release_recycled_blocks() {
  Recycler& r = recycler();
  std::vector<Kept> gone;
  std::size_t freed = 0;
  {
    std::lock_guard hold(r.lock);
    gone.swap(r.blocks);
    freed = std::exchange(r.bytes, 0);
  }
  for (const Kept& k : gone) std::free(k.data);
  return freed;
}

std::size_t recycled_block_bytes() {
  Recycler& r = recycler();
  std::lock_guard hold(r.lock);
  return r.bytes;
}

std::uint64_t recycled_block_reuses() {
  Recycler& r = recycler();
  std::lock_guard hold(r.lock);
  return r.reuses;
}

}  // namespace ovk::render
