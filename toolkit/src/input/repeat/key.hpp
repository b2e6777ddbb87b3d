#pragma once
// Key repeat: the toolkit repeats a held key itself with one timer of the event loop, timed by what the
// compositor announced.
#include <chrono>
#include <cstdint>

#include "input/fwd.hpp"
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

// Bookkeeping on the keyboard's part alone. Whether holding `key` repeats it: not for the keys that act
// once, not while the compositor turned repeat off, and not where the keymap says the key does not.
[[nodiscard]] bool key_repeats(const keyboard::KeyboardState& keyboard, const KeyInput& key);
// The running repeat ends; its timer is removed from `loop` (none in tests that run no loop).
void cancel_key_repeat(keyboard::KeyboardState& keyboard, platform::EventLoop* loop);
// A key went up: the repeat ends when it was that key's. By key code: the symbol of a release depends on
// the modifiers let go before it (Shift first turns the press's "A" into "a").
void key_released(keyboard::KeyboardState& keyboard, platform::EventLoop* loop, const KeyInput& key);

}  // namespace ovk::input::repeat
