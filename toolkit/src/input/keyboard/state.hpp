#pragma once
// The keyboard's part of the loop state: the device, the surface keys go to, the modifiers and the key
// repeat as the compositor announced it.
#include <cstdint>
#include <optional>

#include "input/keyboard/events.hpp"
#include "input/repeat/key.hpp"
#include "ovk/surface_key.hpp"

namespace ovk::input::keyboard {

struct KeyboardState {
  std::optional<KeyboardDevice> keyboard;
  SurfaceKey keyboard_focus = SurfaceKey::main();  // the surface keys go to
  bool shift = false;
  bool ctrl = false;
  std::uint32_t repeat_rate = 0;  // as the compositor announced; both 0 until then
  std::uint32_t repeat_delay = 0;
  bool repeat_disabled = false;  // the compositor announced rate 0
  std::optional<repeat::KeyRepeat> key_repeat;
};

}  // namespace ovk::input::keyboard
