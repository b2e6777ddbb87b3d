#include "render/prepared_image.hpp"

#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "ovk/render/saturate.hpp"

namespace ovk::render {
namespace {

struct Entry {
  std::weak_ptr<const Image> owner;
  std::shared_ptr<const std::vector<std::uint8_t>> copy;  // null for an opaque image
  bool opaque = false;
  std::uint64_t last_use = 0;
};

struct Cache {
  std::mutex lock;
  std::unordered_map<const Image*, Entry> entries;
  std::size_t bytes = 0;
  std::uint64_t clock = 0;

  void erase(std::unordered_map<const Image*, Entry>::iterator it) {
    if (it->second.copy) bytes -= it->second.copy->size();
    entries.erase(it);
  }

  // Drops entries whose image is gone, then the least recently drawn copies while over the budget.
  void trim() {
    for (auto it = entries.begin(); it != entries.end();) {
      auto next = std::next(it);
      if (it->second.owner.expired()) erase(it);
      it = next;
    }
    while (bytes > kPreparedImageBudget) {
      auto oldest = entries.end();
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->second.copy && (oldest == entries.end() || it->second.last_use < oldest->second.last_use))
          oldest = it;
      }
      if (oldest == entries.end()) break;
      erase(oldest);
    }
  }
};

Cache& cache() {
  static Cache c;
  return c;
}

PreparedImage from_entry(const Image& image, const Entry& e) {
  if (e.opaque) return PreparedImage{image.rgba, true, nullptr};
  return PreparedImage{*e.copy, false, e.copy};
}

// Every colour byte for every alpha at full opacity, computed by the rule itself, so that a lookup gives
// the very byte the rule gives.
using Table = std::array<std::array<std::uint8_t, 256>, 256>;
const Table& full_opacity_table() {
  static const Table table = [] {
    Table t{};
    for (int a = 0; a < 256; ++a) {
      const float f = (float(a) / 255.0f) * 1.0f;
      for (int c = 0; c < 256; ++c) t[std::size_t(a)][std::size_t(c)] = clamp_to_byte(float(c) * f);
    }
    return t;
  }();
  return table;
}

}  // namespace

void premultiply(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, float k) {
  if (k == 1.0f) {
    // The prepared copy of a picture: its pixels are mostly opaque or clear, which the rule leaves as
    // they are or clears, and the rest are looked up. Several times faster than the float rule, which
    // matters when an idle shell has let the copies go and the next paint makes them again.
    const Table& table = full_opacity_table();
    for (std::size_t i = 0; i < count * 4; i += 4) {
      const std::uint8_t a = src[i + 3];
      if (a == 255) {
        std::memcpy(dst + i, src + i, 4);
      } else if (a == 0) {
        std::memset(dst + i, 0, 4);
      } else {
        const auto& row = table[a];
        dst[i] = row[src[i]];
        dst[i + 1] = row[src[i + 1]];
        dst[i + 2] = row[src[i + 2]];
        dst[i + 3] = row[255];
      }
    }
    return;
  }
  for (std::size_t i = 0; i < count * 4; i += 4) {
    const float t = (float(src[i + 3]) / 255.0f) * k;
    dst[i] = clamp_to_byte(float(src[i]) * t);
    dst[i + 1] = clamp_to_byte(float(src[i + 1]) * t);
    dst[i + 2] = clamp_to_byte(float(src[i + 2]) * t);
    dst[i + 3] = clamp_to_byte(255.0f * t);
  }
}

bool all_opaque(std::span<const std::uint8_t> rgba) {
  // Branch-free over blocks so the scan runs at memory speed; the answer is known only at the end
  // for an opaque image anyway.
  std::uint8_t acc = 0xFF;
  std::size_t i = 3;
  constexpr std::size_t kBlock = 4 * 256;
  while (i < rgba.size()) {
    const std::size_t end = std::min(rgba.size(), i + kBlock);
    for (; i < end; i += 4) acc &= rgba[i];
    if (acc != 0xFF) return false;
  }
  return true;
}

PreparedImage prepare_image(const ImageRef& image) {
  Cache& c = cache();
  {
    std::lock_guard hold(c.lock);
    auto it = c.entries.find(image.get());
    if (it != c.entries.end()) {
      if (!it->second.owner.expired()) {
        it->second.last_use = ++c.clock;
        return from_entry(*image, it->second);
      }
      c.erase(it);
    }
  }
  // The pass runs outside the lock, so other threads' draws do not wait on a large image.
  Entry e;
  e.owner = image;
  e.opaque = all_opaque(image->rgba);
  if (!e.opaque) {
    auto copy = std::make_shared<std::vector<std::uint8_t>>(image->rgba.size());
    premultiply(image->rgba.data(), copy->data(), image->rgba.size() / 4, 1.0f);
    e.copy = std::move(copy);
  }
  const PreparedImage out = from_entry(*image, e);
  std::lock_guard hold(c.lock);
  e.last_use = ++c.clock;
  auto [it, inserted] = c.entries.try_emplace(image.get(), e);
  if (!inserted) {
    // Another thread prepared it meanwhile; keep one.
    return from_entry(*image, it->second);
  }
  if (e.copy) c.bytes += e.copy->size();
  c.trim();
  return out;
}

void release_prepared_images() {
  Cache& c = cache();
  std::unordered_map<const Image*, Entry> gone;
  {
    std::lock_guard hold(c.lock);
    gone.swap(c.entries);
    c.bytes = 0;
  }
  // The copies are freed here, outside the lock.
}

std::size_t prepared_image_bytes() {
  Cache& c = cache();
  std::lock_guard hold(c.lock);
  return c.bytes;
}

}  // namespace ovk::render
