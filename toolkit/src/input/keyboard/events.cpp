/*
 * Receives wl_keyboard events and turns them into changes of the input Context. The static
 * listener's functions cast the user pointer back to the Context and pass the arguments they need
 * to the matching on_ function, so the handling itself needs no wl_keyboard. Keymap and modifier
 * events update the device's Xkb, which decides what later key codes mean. A key event counts only
 * between enter and leave: Xkb gives it a symbol and perhaps text, and the result goes to the
 * Context's press, repeat or release handler.
 */
#include "input/keyboard/events.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "event_loop/surface.hpp"
#include "input/context.hpp"
#include "event_loop/text_editing/insert_delete.hpp"
#include "ovk/unique_fd.hpp"

namespace ovk::input::keyboard {

namespace {

// wl_keyboard.key_state: released 0, pressed 1, repeated 2 (from version 10).
constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kRepeated = 2;

void keymap(void* d, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  on_keymap(*static_cast<Context*>(d), format, fd, size);
}
void enter(void* d, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
  on_enter(*static_cast<Context*>(d), surface);
}
void leave(void* d, wl_keyboard*, std::uint32_t, wl_surface*) {
  on_leave(*static_cast<Context*>(d));
}
void key(void* d, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t k, std::uint32_t state) {
  on_key(*static_cast<Context*>(d), time, k, state);
}
void modifiers(void* d, wl_keyboard*, std::uint32_t, std::uint32_t dep, std::uint32_t lat, std::uint32_t lock,
               std::uint32_t group) {
  on_modifiers(*static_cast<Context*>(d), dep, lat, lock, group);
}
void repeat_info(void* d, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  on_repeat_info(*static_cast<Context*>(d), rate, delay);
}
const wl_keyboard_listener kListener{
    .keymap = keymap,
    .enter = enter,
    .leave = leave,
    .key = key,
    .modifiers = modifiers,
#ifdef WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION
    .repeat_info = repeat_info,
#endif
};

}  // namespace

// The address of the Context becomes the listener's user data, so the Context must stay in place
// for as long as this keyboard can deliver events.
void attach_listener(Context& data, wl_keyboard* keyboard) {
  wl_keyboard_add_listener(keyboard, &kListener, &data);
}

void on_keymap(Context& data, std::uint32_t format, int fd, std::uint32_t size) {
  // Takes ownership at once, so the descriptor is closed on the early returns below as well.
  const UniqueFd closer(fd);
  if (format != kKeymapFormatXkbV1) {
    std::fprintf(stderr, "[ovk] keyboard: keymap format %u is not xkb_v1 — ignored\n", format);
    return;
  }
  // mmap rejects a zero length, so size 0 goes straight to the failure path. The mapping is
  // private because newer versions of the protocol allow no other kind.
  void* map = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  if (map == MAP_FAILED) {
    std::fputs("[ovk] keyboard: keymap cannot be read — keeping the previous one\n", stderr);
    return;
  }
  std::string_view text(static_cast<const char*>(map), size);
  // The protocol's keymap text ends with a NUL byte.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  // The view points into the mapping, so the text has to be compiled before munmap.
  on_keymap_text(data, text);
  munmap(map, size);
}

void on_keymap_text(Context& data, std::string_view text) {
  if (!data.keyboard) return;
  if (auto r = data.keyboard->xkb.set_keymap(text); !r) {
    std::fprintf(stderr, "[ovk] keyboard: %s — keeping the previous keymap\n", r.error().c_str());
  }
}

void on_enter(Context& data, wl_surface* surface) {
  // A surface the loop did not make, or a further output's wallpaper, gives the keys to the main surface.
  const event_loop::SurfaceLink* link = event_loop::link_of(surface);
  data.keyboard_focus = link && link->key ? *link->key : SurfaceKey::main();
  if (data.keyboard) data.keyboard->entered = true;
  event_loop::text_editing::mark_for_relayout(data.surface_mut(data.keyboard_focus));
  data.window_focus_changed(true);
}

void on_leave(Context& data) {
  // Ends the repeat before the focus falls back to the main surface, so that a key held while
  // focus leaves does not go on repeating there.
  data.cancel_key_repeat();
  data.keyboard_focus = SurfaceKey::main();
  if (data.keyboard) data.keyboard->entered = false;
  data.window_focus_changed(false);
}

void on_modifiers(Context& data, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                  std::uint32_t group) {
  if (!data.keyboard) return;
  Xkb& x = data.keyboard->xkb;
  // The masks go in first because both flags are read back from the updated state. Without a
  // keymap the update does nothing and both flags come out false.
  x.update_mask(depressed, latched, locked, group);
  data.shift = x.mod_active(XKB_MOD_NAME_SHIFT);
  data.ctrl = x.mod_active(XKB_MOD_NAME_CTRL);
}

void on_key(Context& data, std::uint32_t time, std::uint32_t key, std::uint32_t state) {
  if (!data.keyboard || !data.keyboard->entered) {
    std::fputs("[ovk] keyboard: key event without keyboard focus — dropped\n", stderr);
    return;
  }
  if (state != kReleased && state != kPressed && state != kRepeated) {
    std::fprintf(stderr, "[ovk] keyboard: unknown key state %u — ignored\n", state);
    return;
  }
  // Only kPressed counts as a press for Xkb, so a repeat sent by the compositor does not advance a
  // compose sequence and carries the key symbol without text.
  const KeyMeaning m = data.keyboard->xkb.key(key, state == kPressed);
  const KeyInput input{m.keysym, key, time, state == kPressed ? m.text : std::nullopt};
  if (state == kPressed) {
    data.key_pressed_repeating(input);
  } else if (state == kRepeated) {
    data.key_repeated(input);
  } else {
    data.key_released(input);
  }
}

void on_repeat_info(Context& data, std::int32_t rate, std::int32_t delay) {
  // A negative delay is stored as 0: rate 25 with delay -1 gives 25 and 0. The flag is cleared
  // because an earlier rate of 0 may have set it.
  if (rate > 0) {
    data.repeat_rate = static_cast<std::uint32_t>(rate);
    data.repeat_delay = delay > 0 ? static_cast<std::uint32_t>(delay) : 0;
    data.repeat_disabled = false;
    return;
  }
  data.repeat_rate = 0;
  data.repeat_delay = 0;
  data.repeat_disabled = true;
  // Turning repeat off also has to stop one that is already running.
  data.cancel_key_repeat();
}

}  // namespace ovk::input::keyboard
