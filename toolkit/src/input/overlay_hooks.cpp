#include "input/overlay_hooks.hpp"

#include <cstring>

#include "input/context.hpp"

namespace ovk::input::overlay_hooks {

void dismiss_overlays_outside(Context& data, Point p) {
  for (const OverlaySpec& decl : data.app->overlays()) {
    if (!decl.anchor_widget || !decl.dismiss) continue;
    bool inside = false;
    for (const auto& r : data.main.layout.records) {
      if (r.key && std::strcmp(*r.key, *decl.anchor_widget) == 0) {
        inside = p.x >= r.rect.x && p.x <= r.rect.right() && p.y >= r.rect.y && p.y <= r.rect.bottom();
        break;
      }
    }
    if (!inside) data.pending.push_back(*decl.dismiss);
  }
}

}  // namespace ovk::input::overlay_hooks
