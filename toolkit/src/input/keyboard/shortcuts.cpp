/*
 * Maps four letter keys to editing calls on Hooks through a small table, which both the test for a
 * shortcut and its execution search. The caller checks that Ctrl is held.
 */
#include "input/keyboard/shortcuts.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "input/context.hpp"
#include "input/keyboard/text_keys.hpp"

namespace ovk::input::keyboard {

namespace {

// Shortcuts hold in either case (Caps Lock, or Shift held with Ctrl).
std::uint32_t lower(std::uint32_t k) {
  // Moves A to Z onto a to z by their fixed distance and returns other symbols unchanged.
  return k >= XKB_KEY_A && k <= XKB_KEY_Z ? k - XKB_KEY_A + XKB_KEY_a : k;
}

struct Shortcut {
  std::uint32_t keysym;  // lower case
  void (Hooks::*run)(SurfaceKey);
};
constexpr Shortcut kShortcuts[] = {
    {XKB_KEY_a, &Hooks::select_all_text},
    {XKB_KEY_c, &Hooks::copy_selection},
    {XKB_KEY_x, &Hooks::cut_selection},
    {XKB_KEY_v, &Hooks::paste},
};

const Shortcut* find(std::uint32_t k) {
  for (const Shortcut& s : kShortcuts) {
    if (s.keysym == lower(k)) return &s;
  }
  return nullptr;
}

}  // namespace

bool is_shortcut_key(std::uint32_t k) {
  return find(k) != nullptr;
}

void run_shortcut(Context& data, SurfaceKey key, std::uint32_t k) {
  if (!focused_is_text_field(data, key)) return;
  // The table holds pointers to virtual members of Hooks, so the call through them still reaches
  // the implementation's override.
  if (const Shortcut* s = find(k)) (static_cast<Hooks&>(data).*(s->run))(key);
}

}  // namespace ovk::input::keyboard
