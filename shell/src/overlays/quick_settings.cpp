#include "overlays/quick_settings.hpp"

#include <algorithm>

#include "i18n.hpp"
#include "overlays/views.hpp"
#include "ovk/theme/palette.hpp"
#include "quicksettings/view.hpp"
#include "state.hpp"

namespace halvoris::overlays {

ovk::Element quick_settings_view(state::Halvoris& s) {
  s.want_lockscreens();
  s.take_lockscreens(true);
  return quicksettings::panel_view(s.quick_settings, s.status, s.media ? &*s.media : nullptr, s.width, s.height,
                                   s.scale, ovk::theme::palette());
}

std::optional<ovk::OverlaySpec> quick_settings_overlay(state::Halvoris& s) {
  if (!s.quick_settings.is_active()) return std::nullopt;
  const auto q = static_cast<float>(quicksettings::available_height(s.height, s.scale, s.quick_settings.dock_zone));
  ovk::OverlaySpec overlay;
  overlay.id = kQuickSettingsId;
  overlay.kind = ovk::OverlayKind::Overlay;
  overlay.view = quick_settings_view(s);
  overlay.width = ovk::Length::px(0);
  overlay.height = ovk::Length::px(q);
  overlay.anchors = ovk::Anchors{.top = false, .bottom = true, .left = true, .right = true};
  overlay.exclusive_zone = 0;
  overlay.keyboard_exclusive = false;
  overlay.input_region = std::vector<ovk::Rect>{ovk::Rect{0, 0, static_cast<float>(std::max(s.width, 1u)), q}};
  overlay.dismiss = message::wrap(message::CloseQuickSettings{});
  overlay.accessible_name = i18n::tr("qs_title");
  return overlay;
}

}  // namespace halvoris::overlays
