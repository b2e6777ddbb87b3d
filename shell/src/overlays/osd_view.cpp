// The on-screen display: a small card with the text and a level bar at the bottom centre of the screen.
#include <algorithm>

#include "i18n.hpp"
#include "overlays/osd.hpp"
#include "overlays/views.hpp"
#include "ovk/render/length.hpp"
#include "ovk/theme/palette.hpp"
#include "state.hpp"

namespace halvoris::overlays {

namespace e = ovk::element;

ovk::Element osd_card(const Osd& osd, const ovk::theme::CorePalette& palette) {
  const float s = std::max(ovk::render::ui_scale(), 1.0f);
  e::Column lines{.spacing = ovk::Length::scaled(8)};
  // A notice longer than the card (an application's name in it, a longer language) goes on more lines
  // instead of running out of the card.
  lines.children.push_back(e::Text{.text = osd.text.value_or(std::string{}),
                                   .color = palette.text_primary,
                                   .size = ovk::Length::px(16),
                                   .wrap = true});
  // NaN reads as empty, like any level below 0.
  const float fill = osd.level > 0.0f ? std::min(osd.level, 1.0f) : 0.0f;
  lines.children.push_back(e::ProgressBar{.color = palette.accent, .fraction = fill});
  const auto pad = ovk::Length::scaled(16);
  e::Container card{
      .surface = "surface-alt",
      .child = std::move(lines),
      .radii = ovk::CornerRadii::all(12.0f * s),
      .padding_top = pad,
      .padding_right = pad,
      .padding_bottom = pad,
      .padding_left = pad,
  };
  // The spacers take the height the card leaves, so the card sits at the foot, centred across.
  e::Column out{.max_width = ovk::Length::px(250.0f * s), .center_x = true};
  for (int i = 0; i < 3; ++i) out.children.push_back(e::Spacer{});
  out.children.push_back(std::move(card));
  return out;
}

ovk::Element osd_view(state::Halvoris& s) { return osd_card(s.osd, ovk::theme::palette()); }

std::string osd_name(const Osd& osd) {
  switch (osd.subject) {
    case OsdSubject::Volume: return i18n::tr("qs_volume");
    case OsdSubject::Brightness: return i18n::tr("qs_brightness");
    case OsdSubject::Notice: break;
  }
  return osd.text.value_or(std::string{});
}

std::optional<ovk::OverlaySpec> osd_overlay(state::Halvoris& s) {
  if (!s.osd.text) return std::nullopt;
  ovk::OverlaySpec overlay;
  overlay.id = kOsdId;
  overlay.kind = ovk::OverlayKind::Overlay;
  overlay.view = osd_view(s);
  overlay.width = ovk::Length::px(0);
  overlay.height = ovk::Length::px(0);
  overlay.anchors = ovk::Anchors{.top = true, .bottom = true, .left = true, .right = true};
  overlay.exclusive_zone = 0;
  overlay.keyboard_exclusive = false;
  overlay.input_region = std::vector<ovk::Rect>{};  // never in the way of a press
  overlay.accessible_name = osd_name(s.osd);
  return overlay;
}

}  // namespace halvoris::overlays
