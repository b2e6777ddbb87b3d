#include "input/keyboard/shortcuts.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "input/context.hpp"
#include "input/keyboard/text_keys.hpp"

namespace ovk::input::keyboard {

bool is_shortcut_key(std::uint32_t k) {
  switch (k) {
    case XKB_KEY_a:
    case XKB_KEY_A:
    case XKB_KEY_c:
    case XKB_KEY_C:
    case XKB_KEY_v:
    case XKB_KEY_V:
    case XKB_KEY_x:
    case XKB_KEY_X:
      return true;
    default:
      return false;
  }
}

void run_shortcut(Context& data, SurfaceKey key, std::uint32_t k) {
  if (!focused_is_text_field(data, key)) return;
  switch (k) {
    case XKB_KEY_a:
    case XKB_KEY_A:
      data.select_all_text(key);
      break;
    case XKB_KEY_c:
    case XKB_KEY_C:
      data.copy_selection(key);
      break;
    case XKB_KEY_x:
    case XKB_KEY_X:
      data.cut_selection(key);
      break;
    case XKB_KEY_v:
    case XKB_KEY_V:
      data.paste(key);
      break;
    default:
      break;
  }
}

}  // namespace ovk::input::keyboard
