#include "input/keyboard/shortcuts.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "input/context.hpp"
#include "input/keyboard/text_keys.hpp"

namespace ovk::input::keyboard {

namespace {

// Shortcuts hold in either case (Caps Lock, or Shift held with Ctrl).
std::uint32_t lower(std::uint32_t k) {
  return k >= XKB_KEY_A && k <= XKB_KEY_Z ? k - XKB_KEY_A + XKB_KEY_a : k;
}

}  // namespace

bool is_shortcut_key(std::uint32_t k) {
  const std::uint32_t l = lower(k);
  return l == XKB_KEY_a || l == XKB_KEY_c || l == XKB_KEY_v || l == XKB_KEY_x;
}

void run_shortcut(Context& data, SurfaceKey key, std::uint32_t k) {
  if (!focused_is_text_field(data, key)) return;
  switch (lower(k)) {
    case XKB_KEY_a:
      data.select_all_text(key);
      break;
    case XKB_KEY_c:
      data.copy_selection(key);
      break;
    case XKB_KEY_x:
      data.cut_selection(key);
      break;
    case XKB_KEY_v:
      data.paste(key);
      break;
    default:
      break;
  }
}

}  // namespace ovk::input::keyboard
