#pragma once
// Key repeat: the toolkit repeats a held key itself with one timer of the event loop, timed by what the
// compositor announced.
#include <chrono>
#include <cstdint>

#include "ovk/app.hpp"
#include "platform/event_loop.hpp"

namespace ovk::input::repeat {

// The running repeat: a copy of the key and the registration of its timer.
struct KeyRepeat {
  KeyInput key;
  platform::EventLoop::SourceId timer = 0;
};

struct RepeatTiming {
  std::chrono::milliseconds delay;
  std::chrono::milliseconds interval;
};
// 500 ms delay while none was announced; interval max(1, 1000 / rate) ms, 33 ms while the rate is 0.
[[nodiscard]] RepeatTiming repeat_timing(std::uint32_t rate, std::uint32_t delay);
// Tab, ISO_Left_Tab and Escape act once per press.
[[nodiscard]] bool never_repeats(std::uint32_t keysym);

}  // namespace ovk::input::repeat
