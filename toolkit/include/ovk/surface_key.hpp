#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace ovk {

// Names the main surface or one overlay. Secondary-output surfaces have no key.
struct SurfaceKey {
  enum class Kind : std::uint32_t { Main = 0, Overlay = 1 };
  Kind kind = Kind::Main;
  std::uint32_t id = 0;  // the OverlayId; meaningless for Main

  static constexpr SurfaceKey main() { return {Kind::Main, 0}; }
  static constexpr SurfaceKey overlay(std::uint32_t id) { return {Kind::Overlay, id}; }
  [[nodiscard]] constexpr bool is_main() const { return kind == Kind::Main; }

  // Every main key is the same surface, whatever id it carries.
  friend constexpr bool operator==(const SurfaceKey& a, const SurfaceKey& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::Main || a.id == b.id;
  }
};

// Absent: every surface (main, overlays and secondary outputs). Present: exactly the listed ones.
using RedrawTargets = std::optional<std::vector<SurfaceKey>>;

namespace app {
// Joins two targets so that neither absorbs the other: absent wins; otherwise the first list followed
// by the keys of the second that are not in the result yet.
[[nodiscard]] RedrawTargets merge_redraw_targets(RedrawTargets a, RedrawTargets b);
}  // namespace app

}  // namespace ovk
