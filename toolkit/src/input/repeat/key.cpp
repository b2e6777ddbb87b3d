/*
 * Hands key presses to the focused surface and repeats a held key from one event loop timer.
 * `Context::key_pressed_repeating` ends the old repeat, handles the press, then starts a timer if
 * `key_repeats` allows it. The timer runs until the key is released, another key takes over or its
 * surface is gone. `key_repeat` holds the running timer with its key, which is how a release is
 * matched to it.
 */
#include "input/repeat/key.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <utility>

#include "input/context.hpp"
#include "input/keyboard/state.hpp"

namespace ovk::input::repeat {

RepeatTiming repeat_timing(std::uint32_t rate, std::uint32_t delay) {
  using std::chrono::milliseconds;
  // Whole milliseconds: a rate of 30 gives 33 and 25 gives 40, while 2000 divides to 0 and is
  // raised to 1 so that the timer always moves forward.
  const milliseconds interval =
      rate == 0 ? milliseconds(33) : milliseconds(std::max<std::uint32_t>(1, 1000 / rate));
  return RepeatTiming{delay == 0 ? milliseconds(500) : milliseconds(delay), interval};
}

bool never_repeats(std::uint32_t keysym) {
  return keysym == XKB_KEY_Tab || keysym == XKB_KEY_ISO_Left_Tab || keysym == XKB_KEY_Escape;
}

bool key_repeats(const keyboard::KeyboardState& keyboard, const KeyInput& key) {
  if (never_repeats(key.keysym) || keyboard.repeat_disabled) return false;
  // Modifiers and the like: the keymap says whether holding the key means anything.
  const auto& device = keyboard.keyboard;
  // Without a device or a keymap there is nothing to ask, and the key counts as repeating.
  return !(device && device->xkb.has_keymap() && !device->xkb.key_repeats(key.keycode));
}

void cancel_key_repeat(keyboard::KeyboardState& keyboard, platform::EventLoop* loop) {
  auto running = std::exchange(keyboard.key_repeat, std::nullopt);
  if (running && loop) loop->remove(running->timer);
}

void key_released(keyboard::KeyboardState& keyboard, platform::EventLoop* loop, const KeyInput& key) {
  // Else the key would repeat on with nothing held.
  if (keyboard.key_repeat && keyboard.key_repeat->key.keycode == key.keycode)
    cancel_key_repeat(keyboard, loop);
}

}  // namespace ovk::input::repeat

namespace ovk::input {

void Context::cancel_key_repeat() {
  repeat::cancel_key_repeat(*this, loop);
}

void Context::key_pressed_repeating(const KeyInput& input) {
  cancel_key_repeat();
  // Read before `handle_key`, which may move the focus: the repeats stay with the surface that got
  // the press.
  const SurfaceKey target = keyboard_focus;
  handle_key(target, input);
  if (!loop || !repeat::key_repeats(*this, input)) return;
  const auto timing = repeat::repeat_timing(repeat_rate, repeat_delay);
  Context* self = this;
  auto timer =
      loop->insert_timer(platform::Clock::now() + timing.delay,
                         [self, key = input, target, interval = timing.interval](
                             platform::Clock::time_point now) -> std::optional<platform::Clock::time_point> {
                           // The overlay that had focus when the key went down is gone: the repeat ends
                           // there.
                           if (!self->has_surface(target)) {
                             // The timer ends by returning none, so its registration is dropped
                             // here and no later cancel tries to remove it.
                             self->key_repeat.reset();
                             return std::nullopt;
                           }
                           self->handle_key(target, KeyInput(key));
                           return now + interval;
                         });
  if (timer) key_repeat = repeat::KeyRepeat{input, *timer};
}

// Handles one repeat that the caller supplies. The toolkit's own timer is cancelled first and none
// is started, so the key is not repeated twice.
void Context::key_repeated(const KeyInput& input) {
  cancel_key_repeat();
  handle_key(keyboard_focus, input);
}

void Context::key_released(const KeyInput& input) {
  repeat::key_released(*this, loop, input);
}

}  // namespace ovk::input
