/*
 * Turns icon files into RGBA images and caches them by path and size, dropping the least recently
 * used when full. A lookup first collects what background workers have finished, then answers from
 * the cache, decodes on the spot, or, while recording, only notes the miss. Noted misses can be
 * decoded together by load_now, and prewarm decodes ahead on a detached thread that reports
 * through a channel. Worker threads only run the loader and hand over results; the cache's
 * containers are changed by the calling thread alone, without a lock.
 */
#include "launcher/icon_cache.hpp"

#include <pthread.h>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "config/utf8.hpp"

#include "launcher/gif.hpp"
#include "launcher/icon_limits.hpp"
#include "launcher/resample.hpp"
#include "launcher/xpm.hpp"
#include "ovk/image_decode.hpp"
#include "ovk/read_file.hpp"
#include "ovk/render/saturate.hpp"
#include "ovk/theme/assets.hpp"

namespace halvoris::launcher::icon_cache {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Raster { Png, Jpeg, Webp, Gif };

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text after the last dot of the file name, a dot that starts the name not counting.
std::optional<std::string> extension_of(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string ext = name.substr(dot + 1);
  if (!config::utf8::is_valid(ext)) return std::nullopt;
  return ext;
}

// Extensions match in any ASCII case, so "PNG" and "png" are the same; the copy is lowered in
// place.
std::optional<Raster> raster_for(std::string ext) {
  for (char& c : ext) c = lower(c);
  if (ext == "png") return Raster::Png;
  if (ext == "jpg" || ext == "jpeg") return Raster::Jpeg;
  if (ext == "webp") return Raster::Webp;
  if (ext == "gif") return Raster::Gif;
  return std::nullopt;
}

// Big-endian reads, as PNG and JPEG store their numbers: bytes 0x01 0x2C give 300. The caller must
// have checked that the bytes exist.
std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }

struct Dims {
  std::uint64_t w = 0, h = 0;
};

// The size a JPEG declares in its first frame header, found by walking the marker segments.
std::optional<Dims> jpeg_dims(std::span<const std::uint8_t> b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  std::size_t i = 2;
  // The condition guarantees the marker's two bytes and the two length bytes after it.
  while (i + 3 < b.size()) {
    if (b[i] != 0xFF) return std::nullopt;
    const std::uint8_t m = b[i + 1];
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // These markers stand alone, with no length field to skip by.
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
      i += 2;
      continue;
    }
    const std::uint32_t len = be16(&b[i + 2]);
    // The length counts its own two bytes, so a smaller value is malformed.
    if (len < 2) return std::nullopt;
    // C4, C8 and CC lie within the range but are not frame headers; reading a size from them would
    // give nonsense.
    const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      // Height sits at offset 5 and width at offset 7, two bytes each, so nine bytes from the
      // marker are needed.
      if (i + 9 > b.size()) return std::nullopt;
      return Dims{be16(&b[i + 7]), be16(&b[i + 5])};
    }
    // A marker at 2 with length 16 puts the next one at 20.
    i += 2 + len;
  }
  return std::nullopt;
}

// The declared size, read from the header without decoding; none when it cannot be found.
std::optional<Dims> declared_dims(std::span<const std::uint8_t> b, Raster format) {
  switch (format) {
    case Raster::Png:
      static constexpr std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
      // Eight signature bytes and a four-byte chunk length put the IHDR tag at 12, the width at 16
      // and the height at 20, so 24 bytes are enough.
      if (b.size() < 24 || !std::equal(kSig, kSig + 8, b.begin()) || !std::equal(b.begin() + 12, b.begin() + 16,
                                                                                 "IHDR"))
        return std::nullopt;
      return Dims{be32(&b[16]), be32(&b[20])};
    case Raster::Jpeg:
      return jpeg_dims(b);
    case Raster::Webp: {
      int w = 0, h = 0;
      if (!WebPGetInfo(b.data(), b.size(), &w, &h)) return std::nullopt;
      return Dims{static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)};
    }
    case Raster::Gif:
      return std::nullopt;  // the GIF reader checks its own sizes
  }
  return std::nullopt;
}

std::optional<ovk::Image> decode_raster(std::span<const std::uint8_t> bytes, Raster format) {
  if (format == Raster::Gif) return decode_gif_first_frame(bytes);
  const auto dims = declared_dims(bytes, format);
  // The declared size is tested before the decoder runs, so a small file that announces a huge
  // picture is turned away cheaply.
  if (!dims || !icon_dimensions_allowed(dims->w, dims->h)) return std::nullopt;
  const auto fmt = format == Raster::Png    ? ovk::image_decode::Format::Png
                   : format == Raster::Jpeg ? ovk::image_decode::Format::Jpeg
                                            : ovk::image_decode::Format::Webp;
  auto img = ovk::image_decode::decode(bytes, fmt);
  if (!img) return std::nullopt;
  // A decoder that disagreed with its own header is not trusted further.
  if (!icon_dimensions_allowed(img->width, img->height) ||
      img->rgba.size() != static_cast<std::size_t>(img->width) * img->height * 4)
    return std::nullopt;
  return std::move(*img);
}

std::optional<ovk::Image> render_svg(std::span<const std::uint8_t> bytes, std::uint32_t size) {
  ovk::ImageRef raster = ovk::theme::assets::rasterize_svg(bytes, size);
  if (!raster) return std::nullopt;
  return *raster;
}

bool is_sniff_space(std::uint8_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// SVG text in the first 256 bytes, after leading white space.
bool looks_like_svg(std::span<const std::uint8_t> bytes) {
  // The view is cut to 256 bytes before white space is stripped, so the leading space counts
  // towards that limit.
  std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 256));
  while (!head.empty() && is_sniff_space(static_cast<std::uint8_t>(head.front()))) head.remove_prefix(1);
  return head.starts_with("<?xml") || head.starts_with("<svg") || head.starts_with("<!DOCTYPE svg");
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_icon_file(const std::filesystem::path& path) {
  auto bytes = ovk::read_regular_bytes(path, kMaxIconFileBytes);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<ovk::Image> load_svg_icon(const std::filesystem::path& path, std::uint32_t size) {
  auto bytes = read_icon_file(path);
  if (!bytes) return std::nullopt;
  return render_svg(*bytes, size);
}

// Chooses the decoder by extension first and by content last. A name without an extension is
// refused before the file is read.
std::optional<ovk::Image> load_icon(const std::filesystem::path& path, std::uint32_t size) {
  const auto ext = extension_of(path);
  if (!ext) return std::nullopt;
  const auto bytes = read_icon_file(path);
  if (!bytes) return std::nullopt;
  // "svg" and "xpm" match only in lower case; a name ending in ".SVG" still reaches the content
  // check at the end.
  if (*ext == "svg") return render_svg(*bytes, size);
  // An XPM comes back at its own dimensions; the requested size is not applied.
  if (*ext == "xpm")
    return decode_xpm(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));

  if (const auto format = raster_for(*ext)) {
    if (auto img = decode_raster(*bytes, *format)) {
      const std::uint32_t bound = std::max<std::uint32_t>(size, 1);
      // An exact match skips the resampling. A size of 0 was raised to 1, so the bound is never
      // empty.
      if (img->width == bound && img->height == bound) return img;
      const FitSize fit = fit_inside(img->width, img->height, bound);
      return resize_lanczos3(*img, fit.width, fit.height);
    }
  }
  // Reached for unknown extensions and for raster files that did not decode, so an SVG saved under
  // a ".png" name still loads.
  if (looks_like_svg(*bytes)) return render_svg(*bytes, size);
  return std::nullopt;
}

// Landscape sizes follow the scale, never below 1: 1920 by 1080 at scale 2 gives 96. Portrait and
// square sizes follow the width and ignore the scale: 1080 by 1920 gives 140.4, rounded to 140.
std::optional<std::uint32_t> prewarm_size(std::uint32_t width, std::uint32_t height, float scale) {
  if (width == 0 || height == 0) return std::nullopt;
  if (width > height) return ovk::render::saturate_cast<std::uint32_t>(48.0f * (scale > 1.0f ? scale : 1.0f));
  return ovk::render::round_saturate<std::uint32_t>(static_cast<float>(width) * 0.13f);
}

void prewarm_worker(std::vector<IconKey> items, channel::Sender<PrewarmResult> results, const Loader& loader) {
  for (auto& key : items) {
    auto img = loader(key.path, key.size);
    // A failed decode sends nothing; its key stays in flight until the whole worker is finished.
    if (!img) continue;
    auto image = std::make_shared<const ovk::Image>(std::move(*img));
    // A send that fails ends the worker and leaves the remaining keys undecoded.
    if (!results.send(PrewarmResult{std::move(key), std::move(image)})) return;
  }
}

std::size_t IconCache::Hash::operator()(const KeyView& k) const {
  const std::size_t h = std::hash<std::string_view>{}(k.path);
  // The size is mixed into the path's hash so that one icon at several sizes does not pile up in
  // one bucket.
  return h ^ (std::hash<std::uint32_t>{}(k.size) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

IconCache::IconCache()
    : IconCache([](const std::string& path, std::uint32_t size) { return load_icon(path, size); }) {}

// Memory that runs out while an icon decodes gives no icon, as a file that does not decode does: the
// exception would otherwise leave the "icon-load" helper or the "icon-prewarm" thread it happened on,
// and end the process.
IconCache::IconCache(Loader loader)
    : loader_([loader = std::move(loader)](const std::string& path, std::uint32_t size) -> std::optional<ovk::Image> {
        try {
          return loader(path, size);
        } catch (const std::bad_alloc&) {
          return std::nullopt;
        }
      }) {}

IconImage IconCache::get(std::string_view path, std::uint32_t size) {
  // Draining first lets an icon that a worker has just finished count as a hit instead of being
  // decoded again.
  drain_pending();
  if (auto it = entries_.find(KeyView{path, size}); it != entries_.end()) {
    // Splicing moves the list node to the most recent end without invalidating the iterator stored
    // in the entry.
    recency_.splice(recency_.end(), recency_, it->second.place);
    return it->second.image;
  }
  if (recording_) {
    // The set keeps the list free of duplicates while the list keeps the order of first request.
    if (missed_.insert(IconKey{std::string(path), size}).second) misses_.push_back(IconKey{std::string(path), size});
    return nullptr;
  }
  auto img = loader_(std::string(path), size);
  // Failures are not remembered, so each later request for the same icon tries the loader again.
  if (!img) return nullptr;
  IconImage image = std::make_shared<const ovk::Image>(std::move(*img));
  insert(IconKey{std::string(path), size}, image);
  return image;
}

std::vector<IconKey> IconCache::take_misses() {
  // Set and list are emptied together; otherwise a key that misses again would not be recorded a
  // second time.
  missed_.clear();
  return std::exchange(misses_, {});
}

void IconCache::load_now(std::span<const IconKey> keys, unsigned threads) {
  std::vector<const IconKey*> wanted;
  for (const IconKey& key : keys)
    if (!contains(key.path, key.size)) wanted.push_back(&key);
  // Every wanted key has its own slot, so the threads never write to the same element and need no
  // lock.
  std::vector<std::optional<ovk::Image>> loaded(wanted.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // fetch_add hands each index to exactly one thread, and a slow icon holds up only the thread
    // that took it.
    for (std::size_t i; (i = next.fetch_add(1)) < wanted.size();) loaded[i] = loader_(wanted[i]->path, wanted[i]->size);
  };
  std::vector<std::thread> helpers;
  // Counting starts at 1 because the calling thread works too: 4 threads for 2 icons start one
  // helper, and 0 threads start none.
  for (unsigned t = 1; t < std::min<std::size_t>(threads, wanted.size()); ++t) {
    try {
      helpers.emplace_back([&] {
        pthread_setname_np(pthread_self(), "icon-load");
        work();
      });
    } catch (const std::system_error&) {
      break;  // the ones that started, and this thread, share the rest
    }
  }
  work();
  // Joining comes before the results are read, and it also keeps the locals that the helpers refer
  // to alive long enough.
  for (auto& h : helpers) h.join();
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (loaded[i]) insert(*wanted[i], std::make_shared<const ovk::Image>(std::move(*loaded[i])));
}

void IconCache::insert(IconKey key, IconImage image) {
  // A key already present keeps its image and its place, as when a prewarmed icon arrives after
  // get has decoded the same one.
  if (entries_.contains(key)) return;
  if (entries_.size() > kCapacity - 1 && !recency_.empty()) {
    // The map entry goes first, because its key is read from the list node that pop_front
    // destroys.
    entries_.erase(recency_.front());
    recency_.pop_front();
  }
  recency_.push_back(key);
  entries_.emplace(std::move(key), Entry{std::move(image), std::prev(recency_.end())});
}

void IconCache::prewarm(std::span<const std::string> icon_paths, std::uint32_t size) {
  std::vector<IconKey> items;
  std::unordered_set<std::string_view> seen;
  for (const auto& path : icon_paths) {
    // At most kCapacity distinct paths are considered, cached ones included; more would only push
    // each other out.
    if (seen.size() == kCapacity) break;
    if (!seen.insert(path).second || contains(path, size) || in_flight_.contains(KeyView{path, size})) continue;
    items.push_back(IconKey{path, size});
  }
  if (items.empty()) return;
  auto [tx, rx] = channel::make<PrewarmResult>();
  try {
    // The thread gets copies of the keys and the loader and never touches the cache itself, so it
    // can run on after the cache is gone.
    std::thread worker([items, tx = std::move(tx), loader = loader_]() mutable {
      pthread_setname_np(pthread_self(), "icon-prewarm");
      prewarm_worker(std::move(items), std::move(tx), loader);
    });
    worker.detach();
  } catch (const std::system_error&) {
    return;  // no thread: the icons decode on demand instead
  }
  // Keys are marked only once the thread has started; marking them earlier would leave them in
  // flight for good when it fails to start.
  for (const auto& key : items) in_flight_.insert(key);
  pending_.push_back(Worker{std::move(rx), std::move(items)});
}

std::size_t IconCache::drain_pending() {
  std::size_t taken = 0;
  for (auto it = pending_.begin(); it != pending_.end();) {
    bool finished = false;
    // A wait of zero takes what is already there and never blocks the caller.
    while (auto r = it->results.recv_for(std::chrono::milliseconds(0), &finished)) {
      insert(std::move(r->key), std::move(r->image));
      ++taken;
    }
    if (!finished) {
      ++it;
      continue;
    }
    // All of the worker's keys are released, including those that gave no image, so a later
    // prewarm may try them again.
    for (const auto& key : it->keys) in_flight_.erase(key);
    it = pending_.erase(it);
  }
  return taken;
}

// Leaves the recency order alone, unlike get, so checking for an icon does not keep it cached
// longer.
bool IconCache::contains(std::string_view path, std::uint32_t size) const {
  return entries_.find(KeyView{path, size}) != entries_.end();
}

}  // namespace halvoris::launcher::icon_cache
