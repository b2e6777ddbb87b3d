#pragma once
// The toolkit's own tooltip: a pending tooltip becomes active after its delay and is shown as one more
// overlay, a chip next to the widget on a full-output surface that lets input pass through.
#include <cstdint>
#include <optional>
#include <string_view>

#include "event_loop/app_data.hpp"

namespace ovk::event_loop {

// The fixed id of the tooltip overlay.
[[nodiscard]] OverlayId tooltip_overlay_id();

void promote_pending_tooltip(AppData& data);

struct ChipGeometry {
  float x = 0, y = 0, width = 0, height = 0;
};
// Where the chip goes, in physical pixels of the tooltip surface; see tooltip_overlay.
[[nodiscard]] ChipGeometry tooltip_chip(std::string_view text, Rect anchor, float u, float j, float text_scale,
                                        Point origin, float main_width, float main_height);

}  // namespace ovk::event_loop
