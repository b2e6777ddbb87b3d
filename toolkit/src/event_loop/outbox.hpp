#pragma once
// What a loop turn hands back to the loop: messages for the application, drag positions, the requests to
// rebuild the views and the exit request. Part of the loop state that input handling writes to.
#include <vector>

#include "ovk/app.hpp"
#include "ovk/message.hpp"

namespace ovk::event_loop {

struct Outbox {
  std::vector<Message> pending;
  std::vector<DragPosition> drag_positions;
  bool view_flag = true;      // the main view is to be asked for anew
  bool overlays_flag = true;  // the overlay list is to be asked for anew
  bool exit = false;
};

}  // namespace ovk::event_loop
