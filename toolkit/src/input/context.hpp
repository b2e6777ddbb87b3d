#pragma once
// The parts of the loop state that input handling works on: the surfaces registry, the outbox, the seat's
// devices, touch, pointer, keyboard and what presses share, the application and the loop's timers, with
// the hooks into text fields and overlays. The loop state is made of these parts and more; input code
// sees only these.
#include <memory>

#include "event_loop/outbox.hpp"
#include "event_loop/surfaces.hpp"
#include "input/contact.hpp"
#include "input/hooks.hpp"
#include "input/keyboard/state.hpp"
#include "input/pointer/state.hpp"
#include "input/seat.hpp"
#include "input/state.hpp"
#include "input/touch.hpp"
#include "ovk/app.hpp"
#include "platform/event_loop.hpp"

namespace ovk::input {

struct Context : event_loop::Surfaces, event_loop::Outbox, keyboard::KeyboardState, Hooks {
  std::unique_ptr<App> app;
  platform::EventLoop* loop = nullptr;  // null in tests that build the state by hand: no timers then
  // The parts each kind of input works on; the keyboard's is a base above.
  seat::Devices devices;
  touch::TouchState touch;
  pointer::PointerState pointer;
  contact::ContactState contact;
  InputClock clock;

  // Key repeat (input/repeat/key.cpp): the toolkit repeats a held key itself.
  void key_pressed_repeating(const KeyInput& key);
  void key_repeated(const KeyInput& key);
  void key_released(const KeyInput& key);
  void cancel_key_repeat();

 protected:
  Context() = default;
  ~Context() = default;
};

}  // namespace ovk::input
