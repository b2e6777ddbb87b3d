#include "launcher/icon_index.hpp"

#include <limits>
#include <mutex>
#include <system_error>

#include "config/utf8.hpp"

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

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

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
  if (budget == 0) return;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    // The entry's type follows symbolic links (the listing's own type serves for everything else, so
    // most files cost no stat); a loop of links fails here and is skipped, and a link back to an
    // ancestor directory is cut by the budget.
    const bool is_dir = it->is_directory(ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (is_dir) {
      scan_icon_dir(path, index, budget - 1);
      continue;
    }
    const bool is_file = it->is_regular_file(ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (!is_file) continue;
    const std::string name = path.filename().native();
    auto ext = extension_of(name);
    if (!ext || (*ext != "svg" && *ext != "png" && *ext != "xpm")) continue;
    std::string stem = name.substr(0, name.size() - ext->size() - 1);
    if (!config::utf8::is_valid(stem)) continue;
    index_icon_file(index, stem, path, *ext);
    // "name_48x48" also stands for "name".
    if (auto us = stem.rfind('_'); us != std::string::npos) {
      std::string_view tail = std::string_view(stem).substr(us + 1);
      if (auto x = tail.find('x'); x != std::string_view::npos) {
        if (all_digits(tail.substr(0, x)) && all_digits(tail.substr(x + 1))) {
          index_icon_file(index, stem.substr(0, us), path, *ext);
        }
      }
    }
  }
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
  IconMap map;
  for (const auto& root : icon_roots(env)) scan_icon_dir(root, map, kIconDepthBudget);
  return IconIndex(std::move(map));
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
