#pragma once
// The seat's keyboard: its wl_keyboard with the xkb objects, and the handling of its events, which turn key
// codes into KeyInputs for key repeat and key handling.
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "input/fwd.hpp"
#include "input/keyboard/keymap.hpp"
#include "platform/wl.hpp"

namespace ovk::input::keyboard {

using WlKeyboardPtr = platform::KeyboardPtr;

struct KeyboardDevice {
  WlKeyboardPtr keyboard;  // null in tests
  Xkb xkb;
  bool entered = false;     // one of our surfaces has keyboard focus
  wl_seat* seat = nullptr;  // whose keyboard it is: only that seat losing it removes it
};

// wl_keyboard keymap format "xkb_v1".
inline constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
// Before version 4 there is no repeat_info: these are used instead.
inline constexpr std::uint32_t kLegacyRepeatRate = 200;
inline constexpr std::uint32_t kLegacyRepeatDelay = 200;

void attach_listener(Context& data, wl_keyboard* keyboard);

// The events, on the input context. `on_keymap` owns and closes `fd`.
void on_keymap(Context& data, std::uint32_t format, int fd, std::uint32_t size);
void on_keymap_text(Context& data, std::string_view text);
void on_enter(Context& data, wl_surface* surface);
void on_leave(Context& data);
void on_modifiers(Context& data, std::uint32_t depressed, std::uint32_t latched,
                  std::uint32_t locked, std::uint32_t group);
void on_key(Context& data, std::uint32_t time, std::uint32_t key, std::uint32_t state);
void on_repeat_info(Context& data, std::int32_t rate, std::int32_t delay);

}  // namespace ovk::input::keyboard
