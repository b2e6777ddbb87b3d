#pragma once
// Motion of the home screen outside the views: the page strip's settle back to rest, page selection, and
// the desktop dock's reveal and hide.
#include <chrono>
#include <cstddef>
#include <optional>

#include "animation.hpp"
#include "platform.hpp"

namespace halvoris::state {
class Halvoris;
}

namespace halvoris::homescreen {

// page_offset easing back to 0 (ease-out cubic) from `from` over `duration`.
struct Settle {
  std::optional<platform::Instant> start;
  std::chrono::milliseconds duration{0};
  float from = 0.0f;
  [[nodiscard]] bool active() const { return start.has_value(); }
};

// Pan updates closer together than this are held back: one lands per frame or so, not one per pointer
// event. The last one held back still lands once the time has passed (Halvoris::poll).
inline constexpr std::chrono::milliseconds kPanThrottle{15};

struct DockMotion {
  std::optional<animation::Anim> anim;
  std::optional<platform::Instant> hide_deadline;
  float progress = 0.0f;  // 0 hidden to 1 shown
};

// In the paged layout, makes an existing other page current, keeping the strip where it is on screen
// and settling it over 320 ms.
void select_page(state::Halvoris& s, std::size_t index);
// Hides the dock 400 ms from now, when it is shown or showing.
void schedule_dock_hide(DockMotion& dock, platform::Instant now);

}  // namespace halvoris::homescreen
