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

// The text after the last dot of a file name; a name whose only dot leads it has none.
std::optional<std::string_view> extension_of(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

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

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The keys an icon file is indexed under: its stem, and for "name_48x48" also "name".
struct IconKeys {
  std::string_view ext;
  std::string_view stem;
  std::optional<std::string_view> alias;
};

std::optional<IconKeys> icon_keys(std::string_view name) {
  auto ext = extension_of(name);
  if (!ext || (*ext != "svg" && *ext != "png" && *ext != "xpm")) return std::nullopt;
  IconKeys keys{*ext, name.substr(0, name.size() - ext->size() - 1), std::nullopt};
  if (!config::utf8::is_valid(keys.stem)) return std::nullopt;
  if (auto us = keys.stem.rfind('_'); us != std::string_view::npos) {
    std::string_view tail = keys.stem.substr(us + 1);
    if (auto x = tail.find('x'); x != std::string_view::npos) {
      if (all_digits(tail.substr(0, x)) && all_digits(tail.substr(x + 1)))
        keys.alias = keys.stem.substr(0, us);
    }
  }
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
// entries of unknown type) need one, each at most once. A link named as an icon file is taken for a file:
// it is looked at only when its file would enter the index, and never walked as a folder.
class Walk {
 public:
  Walk() = default;
  // Starts from the entries already in `index`, which must outlive the walk.
  explicit Walk(const IconMap& index) {
    for (const auto& [key, path] : index) {
      const fs::path p(path);
      const std::string name = p.filename().native();
      best_.emplace(key, Candidate{path, {}, icon_file_rank(p, extension_of(name).value_or(""))});
    }
  }

  void root(const fs::path& dir, unsigned budget) {
    if (budget == 0) return;
    std::string path = dir.native();
    walk(AT_FDCWD, dir.c_str(), path, path_size(dir), budget);
  }

  // The index built so far.
  [[nodiscard]] IconMap take() const {
    IconMap index;
    index.reserve(best_.size());
    for (const auto& [key, c] : best_) {
      std::string path;
      path.reserve(c.dir.size() + 1 + c.name.size());
      path.append(c.dir);
      if (!c.name.empty()) {
        if (path.empty() || path.back() != '/') path.push_back('/');
        path.append(c.name);
      }
      index.emplace(key, std::move(path));
    }
    return index;
  }

 private:
  struct InodeId {
    dev_t dev;
    ino_t ino;
    ino_t within;  // a link is told by its folder too (0 for a folder itself)
    bool operator==(const InodeId&) const = default;
  };
  struct InodeHash {
    std::size_t operator()(const InodeId& id) const {
      std::uint64_t h = static_cast<std::uint64_t>(id.ino) * 0x9e3779b97f4a7c15ull;
      h ^= static_cast<std::uint64_t>(id.within) + 0x632be59bd9b4e019ull + (h << 6) + (h >> 2);
      return static_cast<std::size_t>(h ^ static_cast<std::uint64_t>(id.dev));
    }
  };
  // One visit of a folder: the size its path gives the files below it (none: their own components
  // decide) and the budget left.
  struct Arrival {
    std::optional<std::uint32_t> size;
    unsigned budget;
  };
  // One listing entry: where its name is in the folder's names, its type and inode as listed.
  struct Listed {
    std::size_t name;
    std::size_t length;
    unsigned char type;
    ino_t inode;
  };
  struct Folder {
    std::vector<Arrival> arrivals;
    std::uint32_t largest_below = 0;  // the largest size a folder name below reads as, 0 for none
    bool walking = false;             // reached again through a loop
    bool listed = false;
    std::vector<Listed> entries;  // the listing, read at the first visit
    std::string names;            // their names, each followed by a NUL
  };
  // A recorded file: its folder's path and its name (none for a path given whole). Both, like the keys,
  // point into what the walk keeps until it ends, so recording a file copies nothing.
  struct Candidate {
    std::string_view dir;
    std::string_view name;
    IconRank rank;
  };

  // An earlier visit that saw at least as deep and ranked every file at least as well: with a size at
  // least as large, or, when this one has none, with none too (equal ranks) or with a size no folder
  // name below can beat.
  static bool covers(const Arrival& earlier, const Arrival& now, const Folder& folder) {
    if (earlier.budget < now.budget) return false;
    if (!now.size) return !earlier.size || *earlier.size >= folder.largest_below;
    return earlier.size && *earlier.size >= *now.size;
  }

  [[nodiscard]] bool recorded_at_least(std::string_view key, IconRank rank) const {
    auto it = best_.find(key);
    return it != best_.end() && it->second.rank >= rank;
  }

  // Records dir/name under `key` unless what is recorded ranks at least as well.
  void offer(std::string_view key, std::string_view dir, std::string_view name, IconRank rank) {
    auto [it, added] = best_.try_emplace(key, Candidate{dir, name, rank});
    if (!added && rank > it->second.rank) it->second = Candidate{dir, name, rank};
  }

  // What an entry of a folder leads to, links followed: DT_DIR, DT_REG or DT_UNKNOWN (anything else,
  // or nothing). Asked once per entry.
  unsigned char resolve(int dir_fd, const struct stat& folder, ino_t inode, const char* name) {
    const InodeId id{folder.st_dev, inode, folder.st_ino};
    if (auto it = resolved_.find(id); it != resolved_.end()) return it->second;
    struct stat target {};
    unsigned char type = DT_UNKNOWN;
    if (::fstatat(dir_fd, name, &target, 0) == 0)
      type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
    resolved_.emplace(id, type);
    return type;
  }

  // Reads a folder's listing once into the walk's own copy, which later visits go through again.
  void list(int fd, Folder& folder) {
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
      const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
      if (n <= 0) break;  // the end, or an entry that fails to list: the rest is skipped
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
        at += e->d_reclen;
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        folder.entries.push_back(Listed{folder.names.size(), name.size(), e->d_type, e->d_ino});
        folder.names.append(name);
        folder.names.push_back('\0');
      }
    }
    folder.listed = true;
  }

  // `path` is the folder's path as the index records it; it is restored before returning. Returns the
  // folder's largest_below.
  std::uint32_t walk(int parent, const char* name, std::string& path, std::optional<std::uint32_t> size,
                     unsigned budget) {
    ovk::UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return 0;
    // Elements of an unordered map keep their place while it grows, so `folder` outlives the recursion.
    Folder& folder = folders_[InodeId{st.st_dev, st.st_ino, 0}];
    const Arrival now{size, budget};
    if (folder.walking || std::any_of(folder.arrivals.begin(), folder.arrivals.end(),
                                      [&](const Arrival& a) { return covers(a, now, folder); }))
      return folder.largest_below;
    if (!folder.listed) list(fd.get(), folder);
    const int dir_fd = fd.get();
    folder.arrivals.push_back(now);
    folder.walking = true;
    const std::string_view here = paths_.emplace_back(path);
    // The listing stays as it is while the folder is walked (a loop back to it is passed over above).
    for (const Listed& e : folder.entries) {
      const char* cname = folder.names.data() + e.name;
      const std::string_view entry(cname, e.length);
      unsigned char type = e.type;
      if (type == DT_LNK) {
        if (auto keys = icon_keys(entry)) {
          const IconRank rank{keys->ext == "svg", size.value_or(0)};
          if (recorded_at_least(keys->stem, rank) && (!keys->alias || recorded_at_least(*keys->alias, rank)))
            continue;
          if (resolve(dir_fd, st, e.inode, cname) == DT_REG) offer_file(*keys, here, entry, rank);
          continue;
        }
        type = resolve(dir_fd, st, e.inode, cname);
      } else if (type == DT_UNKNOWN) {
        type = resolve(dir_fd, st, e.inode, cname);
      }
      if (type == DT_REG) {
        if (auto keys = icon_keys(entry))
          offer_file(*keys, here, entry, IconRank{keys->ext == "svg", size.value_or(0)});
      } else if (type == DT_DIR) {
        const auto own = component_size(entry);
        std::uint32_t below = 0;
        if (budget > 1) {
          const std::size_t mark = path.size();
          if (path.empty() || path.back() != '/') path.push_back('/');
          path.append(entry);
          below = walk(dir_fd, cname, path, size ? size : own, budget - 1);
          path.resize(mark);
        }
        folder.largest_below = std::max({folder.largest_below, own.value_or(0), below});
      }
    }
    folder.walking = false;
    return folder.largest_below;
  }

  void offer_file(const IconKeys& keys, std::string_view dir, std::string_view name, IconRank rank) {
    offer(keys.stem, dir, name, rank);
    if (keys.alias) offer(*keys.alias, dir, name, rank);
  }

  std::unordered_map<std::string_view, Candidate> best_;
  std::deque<std::string> paths_;  // of the folders walked, in the order they were walked
  std::unordered_map<InodeId, Folder, InodeHash> folders_;
  std::unordered_map<InodeId, unsigned char, InodeHash> resolved_;
};

}  // namespace

IconRank icon_file_rank(const fs::path& path, std::string_view ext) {
  IconRank rank{ext == "svg", 0};
  for (const auto& component : path) {
    if (auto size = component_size(component.native())) {
      rank.size = *size;
      break;
    }
  }
  return rank;
}

void index_icon_file(IconMap& index, const std::string& key, const fs::path& path, std::string_view ext) {
  auto it = index.find(key);
  if (it == index.end()) {
    index.emplace(key, path.native());
    return;
  }
  fs::path recorded(it->second);
  const std::string recorded_name = recorded.filename().native();
  auto recorded_ext = extension_of(recorded_name);
  if (icon_file_rank(path, ext) > icon_file_rank(recorded, recorded_ext.value_or(""))) it->second = path.native();
}

void scan_icon_dir(const fs::path& dir, IconMap& index, unsigned budget) {
  Walk walk(index);
  walk.root(dir, budget);
  index = walk.take();
}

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
