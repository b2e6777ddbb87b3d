#pragma once
// Decoded application icons by file and pixel size, shared between the cache and every view that shows
// them. The cache lives on the loop thread; a size change warms it from a background thread whose
// results the loop picks up without waiting.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "channel.hpp"
#include "ovk/image.hpp"
#include "ovk/render/length.hpp"

namespace halvoris::launcher::icon_cache {

// One decoded icon: straight RGBA8, shared and never changed once made. Null means "no icon".
using IconImage = ovk::ImageRef;

struct IconKey {
  std::string path;
  std::uint32_t size = 0;
  bool operator==(const IconKey&) const = default;
};

struct PrewarmResult {
  IconKey key;
  IconImage image;
};

// How an icon file becomes pixels; load_icon outside tests. The cache takes a std::bad_alloc from it
// for no icon.
using Loader = std::function<std::optional<ovk::Image>(const std::string& path, std::uint32_t size)>;

// The icon at `path` for a request of `size` pixels. SVG renders with its longer side at the size, XPM
// keeps its own size, PNG, JPEG, WebP and GIF (first frame) are fitted inside size × size with Lanczos3;
// a raster-named file holding SVG text renders as SVG. Only regular files up to the size limit are read.
// Pure apart from reading the file: safe on any thread.
[[nodiscard]] std::optional<ovk::Image> load_icon(const std::filesystem::path& path, std::uint32_t size);
// The SVG file rendered so that its longer side is `size`; none for size 0 or a document that does not render.
[[nodiscard]] std::optional<ovk::Image> load_svg_icon(const std::filesystem::path& path, std::uint32_t size);

// The whole file when it is a regular file of at most kMaxIconFileBytes; none otherwise. Never blocks
// on a pipe or device (ovk::read_regular_bytes).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_icon_file(const std::filesystem::path& path);

// The icon size to warm for a surface: 48 × max(scale, 1) when wider than high, else round(0.13 × width)
// (the home grid's icon). None when either side is 0.
[[nodiscard]] std::optional<std::uint32_t> prewarm_size(std::uint32_t width, std::uint32_t height,
                                                        float scale = ovk::render::ui_scale());

// Body of the "icon-prewarm" thread: loads each item in order and sends what decodes; stops early when
// the cache that asked is gone.
void prewarm_worker(std::vector<IconKey> items, channel::Sender<PrewarmResult> results, const Loader& loader);

class IconCache {
 public:
  static constexpr std::size_t kCapacity = 1000;

  IconCache();
  explicit IconCache(Loader loader);
  IconCache(const IconCache&) = delete;
  IconCache& operator=(const IconCache&) = delete;

  // The cached icon, else decoded now and cached; null when the file gives nothing (not remembered, so
  // the next call tries again). Takes whatever prewarm results have arrived first.
  [[nodiscard]] IconImage get(std::string_view path, std::uint32_t size);
  // Adds an entry as the most recently used, evicting the least recently used one when full. A key that
  // is present keeps its image and its place.
  void insert(IconKey key, IconImage image);
  // Starts an "icon-prewarm" thread for the paths not cached at `size`; nothing when all are. Only the
  // first kCapacity distinct paths count (cached ones included): warming more would only evict what was
  // just warmed, and the results waiting for the loop would hold that many more decoded icons. Paths
  // that an earlier worker is still loading at this size are left to it.
  void prewarm(std::span<const std::string> icon_paths, std::uint32_t size);
  // Inserts every prewarm result that has arrived, without waiting; returns how many were taken.
  std::size_t drain_pending();

  // While recording, a miss is noted (once per key, in the order asked) and answered with no icon
  // instead of being decoded: a view built that way names the icons it needs without paying for them.
  void record_misses(bool on) { recording_ = on; }
  [[nodiscard]] std::vector<IconKey> take_misses();
  // Decodes the keys not cached yet, up to `threads` at once, and caches what decodes in the order the
  // keys are given, as that many `get` calls would; returns when all are done.
  void load_now(std::span<const IconKey> keys, unsigned threads);

  [[nodiscard]] bool contains(std::string_view path, std::uint32_t size) const;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  // Workers whose channel is still held: running, or finished with results not yet taken.
  [[nodiscard]] std::size_t pending_workers() const { return pending_.size(); }

 private:
  struct KeyView {
    std::string_view path;
    std::uint32_t size;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const IconKey& k) const { return (*this)(KeyView{k.path, k.size}); }
    std::size_t operator()(const KeyView& k) const;
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(const IconKey& a, const IconKey& b) const { return a == b; }
    bool operator()(const KeyView& a, const IconKey& b) const { return a.size == b.size && a.path == b.path; }
    bool operator()(const IconKey& a, const KeyView& b) const { return (*this)(b, a); }
  };
  struct Entry {
    IconImage image;
    std::list<IconKey>::iterator place;
  };
  struct Worker {
    channel::Receiver<PrewarmResult> results;
    std::vector<IconKey> keys;  // what it was given; in flight until it has finished
  };

  Loader loader_;
  std::list<IconKey> recency_;  // least recently used first
  std::vector<Worker> pending_;
  std::unordered_set<IconKey, Hash, Eq> in_flight_;
  std::unordered_map<IconKey, Entry, Hash, Eq> entries_;
  bool recording_ = false;
  std::vector<IconKey> misses_;
  std::unordered_set<IconKey, Hash, Eq> missed_;
};

}  // namespace halvoris::launcher::icon_cache
