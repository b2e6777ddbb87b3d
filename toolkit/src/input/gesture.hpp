#pragma once
// The gesture recogniser: one primary contact on one surface, from press to release, over the records,
// scroll regions and scroll offsets of the surface's last layout pass. Pure logic; the caller supplies the
// clock. Coordinates are the surface's buffer pixels.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "draw/records.hpp"
#include "ovk/input/gesture.hpp"
#include "ovk/message.hpp"

namespace ovk::input::gesture {

using Clock = std::chrono::steady_clock;
using draw::NodeIndex;
using draw::ScrollAxis;
using ScrollOffsets = std::map<NodeIndex, std::pair<float, float>>;

enum class AxisLock : std::uint8_t { Vertical = 0, Horizontal = 1, None = 2 };

struct GestureConfig {
  float swipe_up_fraction = 0.25f;
  float edge_pull_fraction = 0.35f;
  float top_zone_fraction = 0.05f;
  float horizontal_fraction = 0.25f;
  float pull_commit_fraction = 0.25f;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ActiveRegion {
  NodeIndex node = 0;
  std::optional<ScrollAxis> axis;  // absent: no region
};

struct GestureState {
  std::optional<NodeIndex> pressed;
  std::optional<NodeIndex> slider;
  std::optional<NodeIndex> text_field;
  std::vector<std::pair<NodeIndex, ScrollAxis>> regions;
  ActiveRegion active_region;
  std::optional<Clock::time_point> hold_started;
  std::optional<Point> hold_point;
  std::optional<Message> hold_message;
  std::optional<Message> drag_message;
  std::optional<Point> anchor;
  float pull = 0;
  bool scrolling = false;
  bool scrolled = false;
  bool horizontal_pan = false;
  bool vertical_moved = false;
  bool dragging = false;
  bool pointer_press = false;
  AxisLock axis_lock = AxisLock::None;

  // Drops what a held press would fire and any drag in progress.
  void clear_hold_and_drag();
  // A contact is on the surface: pressed and not yet released, or carrying a drag handed over to it.
  [[nodiscard]] bool in_contact() const { return anchor || pressed || slider || dragging; }
};

struct BeginResult {
  std::optional<NodeIndex> pressed;
  std::optional<Message> slider_message;
};

using Records = std::vector<draw::WidgetRecord>;
using Regions = std::vector<draw::ScrollRegion>;

// The topmost record containing the point (scanned from the last), edges included.
[[nodiscard]] const draw::WidgetRecord* hit_test(const Records& records, float x, float y);
// The first record (from the front) with this node index.
[[nodiscard]] const draw::WidgetRecord* record_for(const Records& records, NodeIndex node);
// Unclamped slider value at a point: vertical sliders run bottom to top, horizontal ones inside the thumb.
[[nodiscard]] float slider_value(const draw::WidgetRecord& record, const interaction::Slider& slider, float x,
                                 float y);

BeginResult begin(GestureState& state, const Records& records, const Regions& regions, float x, float y,
                  Clock::time_point now);
MotionOutcome update(GestureState& state, const Records& records, ScrollOffsets& offsets,
                     const GestureConfig& config, float x, float y, bool dragging_anywhere);
std::vector<ReleaseOutcome> finish(GestureState& state, const Records& records, const GestureConfig& config,
                                   bool dragging_anywhere, float x, float y);
// The contact went without a release: its surface went away, the compositor took the touch back, or the
// pointer left with the button held. What it moved ends as its release would have at (x, y), the last
// place it was seen (a pan settles, a swipe or a pull completes or falls back, a drag drops there); what it
// only pressed ends without a word (no tap, no slider release, no release outside). The state is idle
// after, as before any press.
std::vector<ReleaseOutcome> cancel(GestureState& state, const Records& records, const GestureConfig& config,
                                   bool dragging_anywhere, float x, float y);

}  // namespace ovk::input::gesture
