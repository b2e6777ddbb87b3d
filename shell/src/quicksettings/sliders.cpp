// Brightness and volume: labelled rows in landscape, tall tracks in portrait.
#include <algorithm>
#include <string>
#include <utility>

#include "ovk/render/length.hpp"
#include "quicksettings/view.hpp"

namespace halvoris::quicksettings {

namespace e = ovk::element;

namespace {
// The horizontal and the vertical slider share these two slots, so a theme styles both layouts at
// once.
constexpr const char* kTrackSlot = "surface-slider-track-flat";
constexpr const char* kFillSlot = "surface-slider-fill-flat";
}  // namespace

// One function object for the life of the process: trees built each frame share it instead of
// allocating a new closure, and two builds compare equal.
const ovk::SliderFn& brightness_changed() {
  // Built on the first call, which the language makes safe between threads; the returned reference
  // stays valid until the process ends.
  static const ovk::SliderFn fn = [](float v) -> std::optional<ovk::Message> {
    return message::wrap(message::SetBrightness{v});
  };
  return fn;
}

const ovk::SliderFn& volume_changed() {
  // A separate object from the brightness one: the message type is fixed inside the closure, so
  // the slider itself need not know what it controls.
  static const ovk::SliderFn fn = [](float v) -> std::optional<ovk::Message> {
    return message::wrap(message::SetVolume{v});
  };
  return fn;
}

// 50 gives 0.5. The type allows up to 255, which would be 2.55, so the upper bound is the one that
// matters.
float slider_value(std::uint8_t percent) { return std::clamp(static_cast<float>(percent) / 100.0f, 0.0f, 1.0f); }

// `s` already contains the UI scale `u`, which is read again here only to take it out of the text
// size and to size the slider's share of the height.
ovk::Element slider_row(const QsIcons& set, std::string_view label, const ovk::SliderFn& on_change, QsIcon start,
                        float value, float s, QsIcon end, const ovk::theme::CorePalette& palette) {
  const float u = std::max(ovk::render::ui_scale(), 1.0f);
  const auto icon_side = ovk::Length::px(18.0f * s);
  e::Row row{.spacing = ovk::Length::px(10.0f * s)};
  // A missing icon leaves a gap of its own size, so the sliders of both rows keep the same start
  // and length.
  row.children.push_back(
      set.raster(start) ? tinted_icon(set, start, palette.text_primary, icon_side, icon_side)
                        : ovk::Element(e::Spacer{.height = icon_side, .width = icon_side}));
  row.children.push_back(e::Expanded{.child = e::Slider{.track_slot = kTrackSlot,
                                                        .fill_slot = kFillSlot,
                                                        .on_change = on_change,
                                                        .value = std::clamp(value, 0.0f, 1.0f),
                                                        .ring_thumb = true,
                                                        .accessible_label = std::string(label)}});
  row.children.push_back(set.raster(end) ? tinted_icon(set, end, palette.text_primary, icon_side, icon_side)
                                         : ovk::Element(e::Spacer{.height = icon_side, .width = icon_side}));
  e::Column column{.spacing = ovk::Length::px(4.0f * s)};
  column.children.push_back(
      e::Text{.text = std::string(label), .color = palette.text_primary, .size = ovk::Length::px(14.0f * s / u)});
  column.children.push_back(std::move(row));
  // Pads the card to a height of 80 × s, counting 20 × s for the label, 4 × s for the gap and 36 ×
  // u for the slider. With s = u = 1 that is (80 - 60) / 2 = 10. The slider's share does not
  // shrink with the panel: s = 0.5 and u = 1 would give -4, so the padding stops at 0 and the card
  // gets higher than 40.
  const auto vertical = ovk::Length::px(std::max((80.0f * s - (20.0f * s + 4.0f * s + 36.0f * u)) / 2.0f, 0.0f));
  const auto horizontal = ovk::Length::px(16.5f * s);
  return e::Container{
      .surface = "surface-card-flat",
      .child = std::move(column),
      .radii = ovk::CornerRadii::all(32.0f * s),
      .padding_top = vertical,
      .padding_right = horizontal,
      .padding_bottom = vertical,
      .padding_left = horizontal,
  };
}

ovk::Element slider_track(const QsIcons& set, const ovk::SliderFn& on_change, QsIcon which, std::string name,
                          ovk::Color color, float value) {
  e::Stack stack;
  stack.push(e::VerticalSlider{.on_change = on_change,
                               .track_slot = kTrackSlot,
                               .fill_slot = kFillSlot,
                               .value = std::clamp(value, 0.0f, 1.0f),
                               .width = ovk::Length::vw(20.833336f),
                               .height = ovk::Length::vw(57.291672f),
                               .accessible_label = std::move(name)},
             ovk::HAlign::Center, ovk::VAlign::Center);
  const auto side = ovk::Length::vw(6.25f);
  // Pushed after the slider so that it lies over track and fill. It takes no part in the slider's
  // layout, so a missing icon moves nothing. The margin is a plain number and does not follow the
  // width as the vw lengths do.
  stack.push_placed(tinted_icon(set, which, color, side, side),
                    ovk::StackPlacement{.margin = 18.0f, .h_align = ovk::HAlign::Center, .v_align = ovk::VAlign::End});
  return stack;
}

}  // namespace halvoris::quicksettings
