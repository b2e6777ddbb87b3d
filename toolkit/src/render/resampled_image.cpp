#include "render/resampled_image.hpp"

#include <algorithm>
#include <mutex>

namespace ovk::render {
namespace {

struct Entry {
  std::weak_ptr<const Image> owner;
  const Image* image = nullptr;
  ResampledPart part;
  ResampledCopy copy;  // null while the part has been seen only
  std::uint64_t last_use = 0;
};

// Parts remembered at once, copies or not: a home screen panned across its pages sees a new part of its
// strip at every step, and those need not pile up.
constexpr std::size_t kPartsRemembered = 16;

struct Cache {
  std::mutex lock;
  std::vector<Entry> entries;
  std::uint64_t clock = 0;
  std::uint64_t made = 0;

  std::vector<Entry>::iterator find(const Image* image, const ResampledPart& part) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry& e) { return e.image == image && e.part == part; });
  }

  // The least recently drawn entry that `pick` accepts.
  template <class Pick>
  std::vector<Entry>::iterator oldest(Pick pick) {
    auto found = entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (pick(*it) && (found == entries.end() || it->last_use < found->last_use)) found = it;
    }
    return found;
  }
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

ResampledLookup find_resampled(const ImageRef& image, const ResampledPart& part) {
  Cache& c = cache();
  // Copies of gone pictures are freed after the lock is let go.
  std::vector<Entry> gone;
  std::lock_guard hold(c.lock);
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    if (it->owner.expired()) {
      gone.push_back(std::move(*it));
      it = c.entries.erase(it);
    } else {
      ++it;
    }
  }
  if (auto it = c.find(image.get(), part); it != c.entries.end()) {
    it->last_use = ++c.clock;
    return ResampledLookup{it->copy, true};
  }
  if (c.entries.size() >= kPartsRemembered) {
    auto old = c.oldest([](const Entry& e) { return !e.copy; });
    if (old == c.entries.end()) old = c.oldest([](const Entry&) { return true; });
    gone.push_back(std::move(*old));
    c.entries.erase(old);
  }
  c.entries.push_back(Entry{image, image.get(), part, nullptr, ++c.clock});
  return ResampledLookup{};
}

void keep_resampled(const ImageRef& image, const ResampledPart& part, ResampledCopy copy) {
  Cache& c = cache();
  ResampledCopy dropped;
  std::lock_guard hold(c.lock);
  auto it = c.find(image.get(), part);
  if (it == c.entries.end() || it->owner.expired()) return;
  it->copy = std::move(copy);
  it->last_use = ++c.clock;
  ++c.made;
  const auto kept = std::count_if(c.entries.begin(), c.entries.end(), [](const Entry& e) { return e.copy != nullptr; });
  if (static_cast<std::size_t>(kept) > kResampledCopiesKept) {
    auto old = c.oldest([](const Entry& e) { return e.copy != nullptr; });
    dropped = std::move(old->copy);
  }
}

void release_resampled_images() {
  Cache& c = cache();
  std::vector<Entry> gone;
  std::lock_guard hold(c.lock);
  gone.swap(c.entries);
}

std::size_t resampled_image_bytes() {
  Cache& c = cache();
  std::lock_guard hold(c.lock);
  std::size_t bytes = 0;
  for (const Entry& e : c.entries)
    if (e.copy) bytes += e.copy->size();
  return bytes;
}

std::uint64_t resampled_copies_made() {
  Cache& c = cache();
  std::lock_guard hold(c.lock);
  return c.made;
}

}  // namespace ovk::render
