#pragma once
// Which rectangles a highlight change repaints, whether that is cheaper than a full repaint, and what a
// full software repaint reports to the compositor. All in buffer pixels of the surface.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "draw/records.hpp"
#include "ovk/geometry.hpp"

namespace ovk::draw::damage {

// The tracked nodes of a surface as they are now; their as-painted copies live in its SurfaceLayout.
struct Tracked {
  std::optional<NodeIndex> focus;
  std::optional<NodeIndex> hovered;
  std::optional<NodeIndex> pressed;
};

// Outward to whole pixels and into the buffer; a NaN coordinate counts as the buffer's edge.
[[nodiscard]] Rect snap(Rect r, std::uint32_t pw, std::uint32_t ph);

// Whether a repaint limited to damage may be tried at all: the canvas exists at the buffer size, nothing
// asked for a full redraw, and the last pass left records to find the changed widgets by.
[[nodiscard]] bool partial_allowed(bool has_canvas, std::uint32_t canvas_w, std::uint32_t canvas_h,
                                   std::uint32_t pw, std::uint32_t ph, bool full_redraw,
                                   const SurfaceLayout& last);

// The snapped, non-empty bounds of the widgets whose focus, hover or press changed since the last pass,
// as painted and as now, in that order. Sliders add nothing: their highlight is repainted by the drag.
[[nodiscard]] std::vector<Rect> tracked_damage(const SurfaceLayout& last, const Tracked& now,
                                               std::uint32_t pw, std::uint32_t ph);

enum class Repaint { Nothing, Partial, Full };
// Nothing for no damage, Partial below half the buffer area (overlaps counted twice), else Full.
[[nodiscard]] Repaint choose(const std::vector<Rect>& damage, std::uint32_t pw, std::uint32_t ph);

// What a full software repaint reports: the changed widgets' bounds grown by a pixel when nothing moved,
// or an empty list meaning the whole buffer. `painted` holds the tracked nodes of the last pass.
[[nodiscard]] std::vector<Rect> full_repaint_damage(bool full_redraw,
                                                    const std::vector<WidgetRecord>& old_records,
                                                    const std::vector<WidgetRecord>& new_records,
                                                    const Tracked& painted, const Tracked& now,
                                                    std::uint32_t pw, std::uint32_t ph);

// A damage rectangle as wl_surface.damage_buffer takes it: truncated, saturating, NaN as 0.
struct BufferDamage {
  std::int32_t x, y, width, height;
  bool operator==(const BufferDamage&) const = default;
};
[[nodiscard]] BufferDamage to_buffer_damage(Rect r);

// What each frame of a surface changed, newest first, for a few frames: a surface drawn straight into
// its shared-memory buffers finds in a buffer the frame it last held there, and a damage-limited repaint
// must first bring over what changed since.
class History {
 public:
  static constexpr std::size_t kDepth = 4;
  // A frame was presented that changed `rects` (whole pixels); nullopt for the whole buffer.
  void add(std::optional<std::vector<Rect>> rects);
  // What a buffer that holds the frame `age` frames back (1: the newest) lacks of the newest frame: no
  // rectangle for age 1, the damage of the frames since otherwise; nullopt when that is not known (age 0,
  // older than the history, or a frame since changed everything), meaning the whole buffer.
  [[nodiscard]] std::optional<std::vector<Rect>> lacking(std::uint32_t age) const;
  void clear() { frames_.clear(); }

 private:
  std::deque<std::optional<std::vector<Rect>>> frames_;
};

}  // namespace ovk::draw::damage
