#include "launcher/icon_index.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <mutex>

#include "config/utf8.hpp"
#include "ovk/unique_fd.hpp"

namespace halvoris::launcher::app_grid {
namespace {

namespace fs = std::filesystem;

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> component_size(std::string_view c) {
  if (c == "scalable") return std::numeric_limits<std::uint32_t>::max();
  if (auto x = c.find('x'); x != std::string_view::npos) {
    auto w = parse_u32(c.substr(0, x));
    auto h = parse_u32(c.substr(x + 1));
    if (w && h) return std::max(*w, *h);
  }
  return parse_u32(c);
}

// The size the first qualifying component of a directory's path gives everything below it.
std::optional<std::uint32_t> path_size(const fs::path& dir) {
  for (const auto& component : dir) {
    if (auto size = component_size(component.native())) return size;
  }
  return std::nullopt;
}

// Every file listed is asked this, and nearly every name is ASCII.
bool is_ascii(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// The keys an icon file is indexed under: its stem, and for "name_48x48" also "name".
struct IconKeys {
  std::string_view ext;
  std::string_view stem;
  std::optional<std::string_view> alias;
};

std::optional<IconKeys> icon_keys(std::string_view name) {
  // The extension is what follows the last dot and none of these holds one, so the name ends in it,
  // with more than the dot before it.
  if (name.size() <= 4 || name[name.size() - 4] != '.') return std::nullopt;
  const std::string_view ext = name.substr(name.size() - 3);
  if (ext != "svg" && ext != "png" && ext != "xpm") return std::nullopt;
  IconKeys keys{ext, name.substr(0, name.size() - 4), std::nullopt};
  if (!is_ascii(keys.stem) && !config::utf8::is_valid(keys.stem)) return std::nullopt;
  // The alias tail "_<digits>x<digits>" holds no '_', so it is the one after the last '_'; read from
  // the end, a name without it is told at its last character.
  const std::string_view stem = keys.stem;
  std::size_t i = stem.size();
  auto digits = [&] {
    const std::size_t end = i;
    while (i > 0 && stem[i - 1] >= '0' && stem[i - 1] <= '9') --i;
    return i < end;
  };
  if (digits() && i > 0 && stem[i - 1] == 'x' && (--i, digits()) && i > 0 && stem[i - 1] == '_')
    keys.alias = stem.substr(0, i - 1);
  return keys;
}

// The walk behind the index. Icon themes link their size and variant folders into each other (and a
// careless link can point back at an ancestor), so following every link would list the same folders
// again and again. A folder reached again is walked again only where the new path could give some file
// a strictly better rank, or a deeper budget, than an earlier visit did: every path skipped that way
// would have lost to the earlier one (ties keep the first), so where links tie folders together without
// a loop the index is the one a walk along every link would build. A folder reached again while it is
// being walked (a loop) is passed over, and its files keep the paths of the first visit.
//
// A file's rank depends on its path only through the first component that reads as a size, and a file
// name never reads as one (it carries an extension), so the rank of every file in a folder is known from
// the folder's path: that size, or none.
//
// Status queries are what the walk costs: the listing tells files and folders apart, so only links (and
// entries of unknown type) need one, each at most once. A link named as an icon file is taken for a file
// and never walked as a folder, and whether it leads to a file is asked only at the end, for the best
// candidates of a name down to the first that does: themes hold tens of thousands of such links (one
// icon under several names, in every size), and a name usually needs one query where asking as the walk
// meets each link that could win needs one per size.
class Walk {
 public:
  void root(const fs::path& dir, unsigned budget) {
    if (budget == 0) return;
    std::string path = dir.native();
    walking_ = &path;
    walk(AT_FDCWD, dir.c_str(), path, path_size(dir), budget);
    walking_ = nullptr;
  }

  // The index: for every name the best candidate that is a file, links asked from the best down.
  [[nodiscard]] IconMap take() {
    IconMap index;
    index.reserve(keys_.size());
    for (const Key& key : keys_) {
      for (std::uint32_t at = key.best; at != kNone; at = candidates_[at].next) {
        const Candidate& c = candidates_[at];
        if (c.link && ask(*c.link, c) != DT_REG) continue;
        index.emplace(key.name, path_of(c));
        break;
      }
    }
    return index;
  }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  static constexpr unsigned char kUnasked = 0xff;
  // Links a name holds before the best of them is asked.
  static constexpr std::uint32_t kPendingPerKey = 8;

  struct InodeId {
    dev_t dev;
    ino_t ino;
    bool operator==(const InodeId&) const = default;
  };
  struct InodeHash {
    std::size_t operator()(const InodeId& id) const {
      const std::uint64_t h = static_cast<std::uint64_t>(id.ino) * 0x9e3779b97f4a7c15ull;
      return static_cast<std::size_t>(h ^ static_cast<std::uint64_t>(id.dev));
    }
  };
  // One visit of a folder: the size its path gives the files below it (none: their own components
  // decide) and the budget left.
  struct Arrival {
    std::optional<std::uint32_t> size;
    unsigned budget;
  };
  // One listing entry: where its name is in the folder's names, its type as listed, what it leads to
  // once that was asked, and, named as an icon file, its keys (so later visits look nothing up).
  struct Listed {
    std::uint32_t name;
    std::uint16_t length;
    unsigned char type;
    unsigned char target = kUnasked;
    bool svg = false;
    std::uint32_t stem = kNone;
    std::uint32_t alias = kNone;
  };
  struct Folder {
    std::vector<Arrival> arrivals;
    std::uint32_t largest_below = 0;  // the largest size a folder name below reads as, 0 for none
    bool walking = false;             // reached again through a loop
    bool listed = false;
    std::vector<Listed> entries;  // the listing, read at the first visit and never changed after
    std::string names;            // their names, each followed by a NUL
  };
  // A file recorded under a key: its folder's path and its name (none for a path given whole), both
  // pointing into what the walk keeps until it ends. Through a link not asked yet, the candidates ranked
  // below it stay behind it (best first, ties in walk order) until a file ends the chain.
  struct Candidate {
    std::string_view dir;
    std::string_view name;
    IconRank rank;
    Listed* link;  // the link it is reached through, none for a file
    std::uint32_t next = kNone;
  };
  // A key, its name pointing into a listing (or the index the walk started from). The rank of its best
  // candidate is kept here too, so most offers are turned down without reaching the candidates.
  struct Key {
    std::string_view name;
    std::uint32_t best = kNone;
    std::uint32_t pending = 0;  // links not asked yet among its candidates
    IconRank lead{};            // of the best candidate
    bool lead_is_file = false;
  };

  // An earlier visit that saw at least as deep and ranked every file at least as well: with a size at
  // least as large, or, when this one has none, with none too (equal ranks) or with a size no folder
  // name below can beat.
  static bool covers(const Arrival& earlier, const Arrival& now, const Folder& folder) {
    if (earlier.budget < now.budget) return false;
    if (!now.size) return !earlier.size || *earlier.size >= folder.largest_below;
    return earlier.size && *earlier.size >= *now.size;
  }

  // The key named `name`, added if new. Open addressing over one array whose slots carry the hash
  // beside the key's index: every icon file listed is looked up, and chasing a node, or the key of
  // another name, per lookup would cost more than the hashing.
  std::uint32_t intern(std::string_view name) {
    if ((keys_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t full = std::hash<std::string_view>{}(name);
    const auto hash = static_cast<std::uint32_t>(full ^ (full >> 32));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) {
        keys_.push_back(Key{name});
        slots_[i] = (std::uint64_t{hash} << 32) | keys_.size();
        return static_cast<std::uint32_t>(keys_.size() - 1);
      }
      const auto key = static_cast<std::uint32_t>(slot) - 1;
      if (slot >> 32 == hash && keys_[key].name == name) return key;
    }
  }

  void grow() {
    std::vector<std::uint64_t> slots(std::max<std::size_t>(slots_.size() * 2, 4096), 0);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t slot : slots_) {
      if (slot == 0) continue;
      std::size_t i = (slot >> 32) & mask;
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = slot;
    }
    slots_ = std::move(slots);
  }

  // Offers `c` under `key`. A candidate at least as good that is a file, or that is the same link, came
  // first and wins wherever `c` would; a file drops every candidate below it.
  void offer(std::uint32_t key, const Candidate& c) {
    Key& k = keys_[key];
    if (k.best != kNone && k.lead >= c.rank && k.lead_is_file) return;
    std::uint32_t prev = kNone;
    std::uint32_t at = k.best;
    if (at != kNone && k.lead >= c.rank) {
      while (at != kNone && candidates_[at].rank >= c.rank) {
        const Candidate& held = candidates_[at];
        if (!held.link || held.link == c.link) return;
        prev = at;
        at = held.next;
      }
    }
    const std::uint32_t placed = place(c);
    if (c.link) {
      candidates_[placed].next = at;
    } else {
      drop(k, at);
    }
    if (prev == kNone) {
      lead(k, placed);
    } else {
      candidates_[prev].next = placed;
    }
    if (c.link && ++k.pending > kPendingPerKey) settle(k);
  }

  void lead(Key& k, std::uint32_t best) {
    k.best = best;
    if (best == kNone) return;
    k.lead = candidates_[best].rank;
    k.lead_is_file = !candidates_[best].link;
  }

  // Asks the links at the head of `key`'s candidates until one leads to a file, which then drops the
  // rest: a name that many links could give would otherwise hold them all, and each offer would go
  // past them.
  void settle(Key& k) {
    while (k.best != kNone && candidates_[k.best].link) {
      Candidate& head = candidates_[k.best];
      --k.pending;
      if (ask(*head.link, head) == DT_REG) {
        head.link = nullptr;
        k.lead_is_file = true;
        drop(k, std::exchange(head.next, kNone));
        return;
      }
      const std::uint32_t gone = k.best;
      lead(k, head.next);
      free_.push_back(gone);
    }
  }

  // Takes the candidates of `k` from `at` on out of its count and gives their places back.
  void drop(Key& k, std::uint32_t at) {
    for (; at != kNone; at = candidates_[at].next) {
      if (candidates_[at].link) --k.pending;
      free_.push_back(at);
    }
  }

  std::uint32_t place(const Candidate& c) {
    if (free_.empty()) {
      candidates_.push_back(c);
      return static_cast<std::uint32_t>(candidates_.size() - 1);
    }
    const std::uint32_t at = free_.back();
    free_.pop_back();
    candidates_[at] = c;
    return at;
  }

  // Whether the link a candidate is reached through leads to a file, asked through the deepest folder
  // of its path that the walk has open (the kernel then walks only the rest of it): during the walk a
  // candidate is mostly a few folders away, while its whole path repeats the root's.
  unsigned char ask(Listed& link, const Candidate& c) {
    if (link.target != kUnasked) return link.target;
    const std::string& path = path_of(c);
    int dir_fd = AT_FDCWD;
    std::size_t rest = 0;
    for (auto it = open_.rbegin(); walking_ && it != open_.rend(); ++it) {
      const std::size_t n = it->length;
      if (n < path.size() && path.compare(0, n, *walking_, 0, n) == 0 &&
          (path[n] == '/' || (n > 0 && path[n - 1] == '/'))) {
        dir_fd = it->fd;
        rest = n;
        while (rest < path.size() && path[rest] == '/') ++rest;
        break;
      }
    }
    return leads_to(link, dir_fd, path.c_str() + rest);
  }

  // The path a candidate records, built in one buffer the walk keeps.
  const std::string& path_of(const Candidate& c) {
    path_.assign(c.dir);
    if (!c.name.empty()) {
      if (path_.empty() || path_.back() != '/') path_.push_back('/');
      path_.append(c.name);
    }
    return path_;
  }

  // What an entry leads to, links followed: DT_DIR, DT_REG or DT_UNKNOWN (anything else, or nothing).
  // `name` is the entry's name in `dir_fd`, or its whole path. Asked once per entry.
  unsigned char leads_to(Listed& e, int dir_fd, const char* name) {
    if (e.target != kUnasked) return e.target;
    struct stat target {};
    e.target = DT_UNKNOWN;
    if (::fstatat(dir_fd, name, &target, 0) == 0) {
      e.target = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
      if (e.target == DT_DIR) folders_at_.emplace(&e, InodeId{target.st_dev, target.st_ino});
    }
    return e.target;
  }

  // A folder reached again while it is walked (a loop), or that an earlier visit covers.
  static bool passed_over(const Folder& folder, const Arrival& now) {
    return folder.walking || std::any_of(folder.arrivals.begin(), folder.arrivals.end(),
                                         [&](const Arrival& a) { return covers(a, now, folder); });
  }

  // Reads a folder's listing once into the walk's own copy, which later visits go through again. The
  // whole listing is read before it is copied, so the copy is allocated once at its size.
  void list(int fd, Folder& folder) {
    constexpr std::size_t kChunk = 32 * 1024;
    std::size_t used = 0;
    for (;;) {
      if (listing_.size() - used < kChunk) listing_.resize(std::max(listing_.size() * 2, used + kChunk));
      const ssize_t n = ::getdents64(fd, listing_.data() + used, listing_.size() - used);
      if (n <= 0) break;  // the end, or an entry that fails to list: the rest is skipped
      used += static_cast<std::size_t>(n);
    }
    auto each = [&](auto&& f) {
      for (std::size_t at = 0; at < used;) {
        const auto* e = reinterpret_cast<const dirent64*>(listing_.data() + at);
        at += e->d_reclen;
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") f(*e, name);
      }
    };
    std::size_t count = 0;
    std::size_t bytes = 0;
    each([&](const dirent64&, std::string_view name) {
      ++count;
      bytes += name.size() + 1;
    });
    folder.entries.reserve(count);
    folder.names.reserve(bytes);
    each([&](const dirent64& e, std::string_view name) {
      folder.entries.push_back(Listed{static_cast<std::uint32_t>(folder.names.size()),
                                      static_cast<std::uint16_t>(name.size()), e.d_type});
      folder.names.append(name);
      folder.names.push_back('\0');
    });
    // The keys point into the names, which stay where they are from here on.
    for (Listed& e : folder.entries) {
      if (e.type == DT_DIR) continue;
      if (auto keys = icon_keys(std::string_view(folder.names.data() + e.name, e.length))) {
        e.svg = keys->ext == "svg";
        e.stem = intern(keys->stem);
        if (keys->alias) e.alias = intern(*keys->alias);
      }
    }
    folder.listed = true;
  }

  // `path` is the folder's path as the index records it; it is restored before returning. Returns the
  // folder's largest_below. `known` is the folder's identity where a status query already gave it (a
  // folder reached through a link): one passed over then costs no open.
  std::uint32_t walk(int parent, const char* name, std::string& path, std::optional<std::uint32_t> size,
                     unsigned budget, const InodeId* known = nullptr) {
    const Arrival now{size, budget};
    if (known) {
      if (auto it = folders_.find(*known); it != folders_.end() && passed_over(it->second, now))
        return it->second.largest_below;
    }
    ovk::UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return 0;
    // Elements of an unordered map keep their place while it grows, so `folder` outlives the recursion.
    Folder& folder = folders_[InodeId{st.st_dev, st.st_ino}];
    if (passed_over(folder, now)) return folder.largest_below;
    if (!folder.listed) list(fd.get(), folder);
    const int dir_fd = fd.get();
    folder.arrivals.push_back(now);
    folder.walking = true;
    open_.push_back(OpenFolder{path.size(), dir_fd});
    const std::string_view here = paths_.emplace_back(path);
    // The listing stays as it is while the folder is walked (a loop back to it is passed over above).
    for (Listed& e : folder.entries) {
      const char* cname = folder.names.data() + e.name;
      const std::string_view entry(cname, e.length);
      unsigned char type = e.type;
      const InodeId* known = nullptr;
      if (type == DT_LNK && e.stem != kNone) {
        offer_file(e, here, entry, &e, size);
        continue;
      }
      if (type == DT_LNK || type == DT_UNKNOWN) {
        type = leads_to(e, dir_fd, cname);
        if (auto it = folders_at_.find(&e); it != folders_at_.end()) known = &it->second;
      }
      if (type == DT_REG) {
        if (e.stem != kNone) offer_file(e, here, entry, nullptr, size);
      } else if (type == DT_DIR) {
        const auto own = component_size(entry);
        std::uint32_t below = 0;
        if (budget > 1) {
          const std::size_t mark = path.size();
          if (path.empty() || path.back() != '/') path.push_back('/');
          path.append(entry);
          below = walk(dir_fd, cname, path, size ? size : own, budget - 1, known);
          path.resize(mark);
        }
        folder.largest_below = std::max({folder.largest_below, own.value_or(0), below});
      }
    }
    open_.pop_back();
    folder.walking = false;
    return folder.largest_below;
  }

  void offer_file(const Listed& e, std::string_view dir, std::string_view name, Listed* link,
                  std::optional<std::uint32_t> size) {
    const Candidate c{dir, name, IconRank{e.svg, size.value_or(0)}, link};
    offer(e.stem, c);
    if (e.alias != kNone) offer(e.alias, c);
  }

  std::vector<Key> keys_;
  std::vector<std::uint64_t> slots_;  // a key's hash above its index + 1, 0 for a free slot
  std::vector<Candidate> candidates_;
  std::vector<std::uint32_t> free_;  // places in candidates_ that were dropped
  std::string path_;
  std::deque<std::string> paths_;  // of the folders walked, in the order they were walked
  std::unordered_map<InodeId, Folder, InodeHash> folders_;
  std::unordered_map<const Listed*, InodeId> folders_at_;  // what the entries found to lead to a folder lead to
  std::vector<char> listing_;  // the raw listing being read
  // The folders being walked, outermost first: the length of each one's path in the path walked now.
  struct OpenFolder {
    std::size_t length;
    int fd;
  };
  std::vector<OpenFolder> open_;
  const std::string* walking_ = nullptr;  // the path walked now, while a root is walked
};

}  // namespace

std::vector<fs::path> icon_roots(const config::xdg::Environment& env) {
  std::vector<fs::path> roots{
      env.system_path("/usr/share/icons"),
      env.system_path("/usr/local/share/icons"),
      env.system_path("/var/lib/flatpak/exports/share/icons"),
      env.system_path("/usr/share/pixmaps"),
  };
  if (auto data = config::xdg::data_home(env)) roots.push_back(*data / "icons");
  if (auto home = config::xdg::home_dir(env)) roots.push_back(*home / ".local/share/flatpak/exports/share/icons");
  return roots;
}

IconIndex IconIndex::build(const config::xdg::Environment& env) {
  // One walk over every root, so a folder reached from two roots is listed once too.
  Walk walk;
  for (const auto& root : icon_roots(env)) walk.root(root, kIconDepthBudget);
  return IconIndex(walk.take());
}

std::optional<std::string> IconIndex::lookup(std::string_view name) const {
  auto it = map_.find(std::string(name));
  if (it == map_.end()) return std::nullopt;
  return it->second;
}

const IconIndex& process_icon_index(const config::xdg::Environment& env) {
  static std::once_flag once;
  static IconIndex index;
  std::call_once(once, [&] { index = IconIndex::build(env); });
  return index;
}

}  // namespace halvoris::launcher::app_grid
