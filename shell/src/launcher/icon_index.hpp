#pragma once
// The icon index: for every icon name found under the usual icon directories, the single best file.
// Desktop entries name icons by theme name; instead of theme inheritance and size lookup the shell walks
// the directories once and keeps the best candidate per name.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/xdg.hpp"

namespace halvoris::launcher::app_grid {

// Icon name (exact, case matters) to file path.
using IconMap = std::unordered_map<std::string, std::string>;

// Budget each root is walked with: files at most six levels below a root's parent are seen.
inline constexpr unsigned kIconDepthBudget = 6;

// How good a candidate file is: an SVG beats any raster, then the larger size wins.
struct IconRank {
  bool is_svg = false;
  std::uint32_t size = 0;
  auto operator<=>(const IconRank&) const = default;
};

// The roots walked, in order: the system ones under the environment's root, then the user's.
[[nodiscard]] std::vector<std::filesystem::path> icon_roots(const config::xdg::Environment& env);

class IconIndex {
 public:
  IconIndex() = default;
  explicit IconIndex(IconMap map) : map_(std::move(map)) {}

  // Walks every root of the environment once.
  [[nodiscard]] static IconIndex build(const config::xdg::Environment& env);

  [[nodiscard]] std::optional<std::string> lookup(std::string_view name) const;
  [[nodiscard]] std::size_t size() const { return map_.size(); }
  [[nodiscard]] const IconMap& entries() const { return map_; }

 private:
  IconMap map_;
};

// ICON_INDEX: the process-wide index, built once on the first call from that call's environment and
// never changed afterwards; safe to read from any thread once returned.
[[nodiscard]] const IconIndex& process_icon_index(const config::xdg::Environment& env);

}  // namespace halvoris::launcher::app_grid
