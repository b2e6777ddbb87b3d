/*
 * Starts the home screen's motions by setting offsets, start times and deadlines; the frames
 * themselves are advanced elsewhere.
 */
#include "homescreen/home.hpp"

#include <cmath>

#include "state.hpp"

namespace halvoris::homescreen {

void select_page(state::Halvoris& s, std::size_t index) {
  if (s.desktop_layout()) return;
  if (index >= s.config.mobile.pages.size() || index == s.current_page) return;
  const float w = static_cast<float>(s.width);
  const auto old = static_cast<float>(s.current_page);
  s.current_page = index;
  // Adding to the offset keeps whatever pan or settle was under way. With w = 480, going from page
  // 1 to 2 at offset -100 gives 380, which then eases to 0.
  s.page_offset += (static_cast<float>(index) - old) * w;
  if (std::fabs(s.page_offset) < 0.5f) {
    s.page_offset = 0.0f;
    s.settle.start.reset();
    return;
  }
  s.settle = Settle{s.now(), std::chrono::milliseconds(320), s.page_offset};
}

void schedule_dock_hide(DockMotion& dock, platform::Instant now) {
  if (dock.progress != 0.0f || animation::towards(dock.anim, 1.0f))
    dock.hide_deadline = now + std::chrono::milliseconds(400);
}

}  // namespace halvoris::homescreen
