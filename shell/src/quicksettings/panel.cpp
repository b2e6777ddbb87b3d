// The quick-settings panel: a full-width sheet over the cropped background in portrait, a card column
// in the top right corner in landscape. It grows downwards and fades in with the panel's progress.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "i18n.hpp"
#include "ovk/render/length.hpp"
#include "quicksettings/view.hpp"

namespace halvoris::quicksettings {

namespace e = ovk::element;
using ovk::Length;

namespace {

// The lengths of one status tile, per layout.
struct TileSizes {
  // Padding of the card itself; `edge` adds more room at both ends of the row inside it, so icon
  // and text keep at least horizontal + edge from the sides.
  Length vertical, horizontal;
  float radius;
  Length gap, edge, icon, text_gap, title, status;
};

// These lengths are in vw and follow the width; the radius is a plain number and stays 32 at every
// size.
TileSizes portrait_tile() {
  return {Length::vw(10.572918f), Length::vw(3.4375f),      32.0f,
          Length::vw(1.25f),      Length::vw(1.6666667f),   Length::vw(6.25f),
          Length::vw(0.41666669f), Length::vw(3.125f),      Length::vw(2.604167f)};
}

// `s` is the layout scale with the UI scale `u` already in it. Text sizes are divided by `u` again
// and keep only the fitting factor: with u = 2 and s = 2 the icon is 48 px, but the title length
// is 12.
TileSizes landscape_tile(float s, float u) {
  return {Length::px(40 * s),    Length::px(16.5f * s), 32 * s,
          Length::px(6 * s),     Length::px(8 * s),     Length::px(24 * s),
          Length::px(2 * s),     Length::px(12 * s / u), Length::px(10 * s / u)};
}

ovk::Element status_tile(const QsIcons& set, QsIcon which, std::string title, std::string status,
                         const TileSizes& z, const ovk::theme::CorePalette& palette) {
  e::Column texts{.spacing = z.text_gap};
  // A tile is half the panel: a long network name or a longer language's title ends in dots inside it.
  texts.children.push_back(
      e::Text{.text = std::move(title), .color = palette.text_primary, .size = z.title, .ellipsis = true});
  texts.children.push_back(
      e::Text{.text = std::move(status), .color = palette.text_secondary, .size = z.status, .ellipsis = true});
  e::Row row{.spacing = z.gap};
  row.children.push_back(e::Spacer{.width = z.edge});
  // Without a raster an empty spacer stands in, so the tile still shows its title and status.
  row.children.push_back(set.raster(which) ? tinted_icon(set, which, palette.text_primary, z.icon, z.icon)
                                           : ovk::Element(e::Spacer{}));
  // The texts get what the icon and the edges leave over; that bounded width is what makes the
  // ellipsis take effect.
  row.children.push_back(e::Expanded{.child = std::move(texts)});
  row.children.push_back(e::Spacer{.width = z.edge});
  return e::Container{
      .surface = "surface-card-flat",
      .child = std::move(row),
      .radii = ovk::CornerRadii::all(z.radius),
      .padding_top = z.vertical,
      .padding_right = z.horizontal,
      .padding_bottom = z.vertical,
      .padding_left = z.horizontal,
  };
}

// `name` is what a screen reader calls it: the title it shows, or for an icon alone its translation.
ovk::Element pressable(ovk::Element child, Message press, std::string name) {
  return e::Pressable{
      .child = std::move(child), .press = message::wrap(std::move(press)), .accessible_label = std::move(name)};
}

ovk::Element wifi_tile(const QsIcons& set, const system::SystemStatus& st, const TileSizes& z,
                       const ovk::theme::CorePalette& palette) {
  std::string title = i18n::tr("qs_wifi");
  std::string line;
  if (st.wifi_connected) {
    // A connection can be reported without a name or with an empty one; the tile then keeps the
    // translated title instead of going blank.
    if (st.active_connection && !st.active_connection->empty()) title = *st.active_connection;
    line = i18n::tr("qs_status_connected");
  } else {
    line = i18n::tr(st.wifi_enabled ? "qs_status_on" : "qs_status_off");
  }
  // Copied before the call below moves `title` away: the order in which arguments are evaluated is
  // unspecified, so reading `title` there for the label could find it empty.
  std::string name = title;
  return pressable(status_tile(set, QsIcon::Wifi, std::move(title), std::move(line), z, palette),
                   message::OpenWifiSettings{}, std::move(name));
}

ovk::Element bluetooth_tile(const QsIcons& set, const system::SystemStatus& st, const TileSizes& z,
                            const ovk::theme::CorePalette& palette) {
  // Connected wins over powered, so "on" means powered with nothing connected.
  const char* key = st.bluetooth_connected ? "qs_status_connected"
                    : st.bluetooth_powered ? "qs_status_on"
                                           : "qs_status_off";
  return pressable(status_tile(set, QsIcon::Bluetooth, i18n::tr("qs_bluetooth"), i18n::tr(key), z, palette),
                   message::OpenBluetoothSettings{}, i18n::tr("qs_bluetooth"));
}

// Shows state only: unlike the other two status tiles it is not wrapped in `pressable`, so it
// sends no message.
ovk::Element mobile_data_tile(const QuickSettingsPanel& panel, const TileSizes& z,
                              const ovk::theme::CorePalette& palette) {
  const bool on = panel.toggle_on(message::QuickToggle::MobileData);
  return status_tile(panel.icons, QsIcon::MobileData, i18n::tr("qs_mobile_data"),
                     i18n::tr(on ? "qs_status_on" : "qs_status_off"), z, palette);
}

float round_half_away(float v) { return std::round(v); }

// Drops the fraction (3.9 gives 3) and saturates at both ends, since converting a float outside
// the integer's range is undefined. The negated test also sends NaN to 0; the upper bound is the
// largest float below 2^32.
std::uint32_t to_px(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967040.0f) return 4294967040u;
  return static_cast<std::uint32_t>(v);
}

const ovk::StackPlacement kFill{.h_align = ovk::HAlign::Stretch, .v_align = ovk::VAlign::Stretch};

// Builds the content column first, then stacks it over the background and the panel surface, clips
// the stack to the current height and centres it between two side spacers. `a` is the height left
// for the panel, `h0` that of the whole surface.
ovk::Element portrait(const QuickSettingsPanel& panel, const system::SystemStatus& st,
                      const mpris::MprisSnapshot* snapshot, std::uint32_t w, std::uint32_t h0, std::uint32_t a,
                      const ovk::theme::CorePalette& palette) {
  const auto& set = panel.icons;
  const float p = panel.progress;
  // The sheet is at most 9:16 of the available height: a = 1500 gives 843 (843.75 rounded down),
  // less if the surface is narrower. It is never 0, even on a surface without width.
  const std::uint32_t P = std::max(std::min(to_px(std::floor(0.5625f * static_cast<float>(a))), w), 1u);
  // The height shown now: a = 1280 at progress 0.5 gives 640. At least 1 px, so the clip below
  // never gets a height of 0.
  const std::uint32_t H = std::max(to_px(round_half_away(static_cast<float>(a) * p)), 1u);
  const auto side = Length::vw(6.25f);

  e::Column main{.spacing = Length::vw(4.1666667f), .padding = Length::vw(4.1666667f),
                 .max_width = Length::px(static_cast<float>(P))};

  e::Row header{.spacing = Length::vw(1.6666667f)};
  header.children.push_back(set.raster(QsIcon::Header) ? tinted_icon(set, QsIcon::Header, palette.text_primary, side, side)
                                                       : ovk::Element(e::Spacer{}));
  header.children.push_back(
      e::Text{.text = panel.display_name, .color = palette.text_primary, .size = Length::vw(3.6458335f)});
  // Takes up the free width and so pushes the power button to the far end.
  header.children.push_back(e::Expanded{.child = e::Spacer{}});
  // The button depends on its icon: without the raster there would be an empty circle, so the
  // whole button is left out.
  if (set.raster(QsIcon::Power)) {
    const auto pad = Length::vw(3.125f);
    header.children.push_back(pressable(
        e::Container{.surface = "surface-card-flat",
                     .child = tinted_icon(set, QsIcon::Power, palette.text_primary, side, side),
                     .radii = ovk::CornerRadii::all(9999),
                     .padding_top = pad,
                     .padding_right = pad,
                     .padding_bottom = pad,
                     .padding_left = pad},
        message::ShowPowerMenu{}, i18n::tr("power_menu_title")));
  } else {
    header.children.push_back(e::Spacer{});
  }
  main.children.push_back(std::move(header));

  const auto tile = portrait_tile();
  e::WrapGrid status{.columns = 2, .column_spacing = Length::vw(2.5f), .row_spacing = Length::vw(2.5f)};
  status.children.push_back(wifi_tile(set, st, tile, palette));
  status.children.push_back(mobile_data_tile(panel, tile, palette));
  main.children.push_back(std::move(status));

  const float wf = static_cast<float>(w);
  e::Row sliders{.spacing = Length::vw(2.5f)};
  sliders.children.push_back(e::Expanded{.child = slider_track(set, brightness_changed(), QsIcon::Brightness,
                                                               i18n::tr("qs_brightness"), palette.text_primary,
                                                               slider_value(st.brightness))});
  sliders.children.push_back(e::Expanded{.child = slider_track(set, volume_changed(), QsIcon::Volume,
                                                               i18n::tr("qs_volume"), palette.text_primary,
                                                               slider_value(st.volume))});
  e::Row middle{.spacing = Length::vw(2.5f), .stretch = true};
  // The media sizes are plain pixels, so they are worked out from the surface width here: w = 720
  // gives an art height of about 197, a scale width of 720 and a card width of 321.
  middle.children.push_back(e::Expanded{
      .child = media_player_view(set, snapshot, palette, MediaSizes{0.27395838f * wf, wf, 0.44583333f * wf})});
  middle.children.push_back(e::Expanded{.child = std::move(sliders)});
  main.children.push_back(std::move(middle));

  // Each circle is 8.33 + 2 × 6.25 = 20.83 vw across, the width of a slider track. Four of them
  // with three gaps of 2.5 take 90.83 vw, and the column's padding brings that to 99.17.
  main.children.push_back(toggle_grid(set, panel.toggles, st.bluetooth_powered, palette, Length::vw(8.333334f),
                                      Length::vw(6.2500095f), Length::vw(2.5f)));

  ovk::ImageRef background;
  // Asked for at the full surface height, not at the current `H`, so the crop stays the same while
  // the panel moves and the sheet uncovers it.
  if (panel.lockscreen) background = panel.lockscreen->for_viewport(P, h0);
  e::Stack stack;
  stack.push_placed(e::Image{.pixels = background}, kFill);
  // While the panel is partly open, surface and content are separate layers, because the content
  // needs a clip of its own; at full progress one container holds both.
  if (p < 1.0f) {
    stack.push_placed(e::Container{.surface = "surface-panel", .child = e::Spacer{}, .opacity = p}, kFill);
    // The content ends 8 px above the moving lower edge: H = 640 shows 632 px of it. The lower
    // bound matters in the first steps, where H can be less than 8.
    const float clip_h = std::max(static_cast<float>(H) - 8.0f, 0.0f);
    stack.push_placed(e::Clip{.height = clip_h, .child = e::Container{.child = std::move(main), .opacity = p},
                              .viewport = true},
                      ovk::StackPlacement{.h_align = ovk::HAlign::Stretch, .v_align = ovk::VAlign::Start});
  } else {
    stack.push_placed(e::Container{.surface = "surface-panel", .child = std::move(main), .opacity = p}, kFill);
  }

  // `P` is at least 1 even when `w` is 0, so the inner minimum keeps this unsigned subtraction
  // from wrapping.
  const std::uint32_t side_room = w - std::min(P, w);
  e::Row row;
  row.children.push_back(e::Spacer{.width = Length::px(static_cast<float>(side_room / 2))});
  row.children.push_back(e::Clip{.height = static_cast<float>(H), .child = std::move(stack), .viewport = true});
  // The right side takes the odd pixel, so the three widths add up to `w`: 1000 with P = 843
  // leaves 157, split into 78 and 79.
  row.children.push_back(e::Spacer{.width = Length::px(static_cast<float>(side_room - side_room / 2))});
  e::Column out;
  out.children.push_back(std::move(row));
  out.children.push_back(e::Spacer{});
  return out;
}

// Sizes are given for a panel 396 wide and 644 high and multiplied by `s`. No background image or
// panel surface is drawn here, so the surface height is not needed.
ovk::Element landscape(const QuickSettingsPanel& panel, const system::SystemStatus& st,
                       const mpris::MprisSnapshot* snapshot, std::uint32_t w, std::uint32_t a,
                       const ovk::theme::CorePalette& palette) {
  const auto& set = panel.icons;
  const float p = panel.progress;
  const float u = std::max(ovk::render::ui_scale(), 1.0f);
  const float af = static_cast<float>(a);
  // The fitting factor shrinks the panel on low surfaces, down to half size: with u = 1, a = 483
  // gives 0.75, and 644 or more gives 1.
  const float k = std::clamp(af / (644.0f * u), 0.5f, 1.0f);
  const float s = k * u;
  // The full height of the open panel. At the lower limit of `k` the design no longer fits, and
  // the minimum takes over: a = 200 with u = 1 asks for 322 and gets 200.
  const std::uint32_t F = std::min(a, to_px(round_half_away(k * 644.0f * u)));
  // `F` may be 0 when strip and dock take everything; the height still ends up at 1 px or more.
  const std::uint32_t H = std::max(to_px(round_half_away(static_cast<float>(std::max(F, 1u)) * p)), 1u);

  e::Column main{.spacing = Length::px(20 * s), .padding = Length::px(20 * s), .max_width = Length::px(396 * s)};

  const auto tile = landscape_tile(s, u);
  e::Column tiles{.spacing = Length::px(12 * s)};
  tiles.children.push_back(wifi_tile(set, st, tile, palette));
  tiles.children.push_back(bluetooth_tile(set, st, tile, palette));
  e::Row top{.spacing = Length::px(12 * s), .stretch = true};
  top.children.push_back(e::Expanded{.child = std::move(tiles)});
  // The card width is half of what padding and gap leave: (396 - 2 × 20 - 12) / 2 = 172. Change
  // one of these numbers and the others must follow.
  top.children.push_back(
      e::Expanded{.child = media_player_view(set, snapshot, palette, MediaSizes{104 * s, 480 * s, 172 * s})});
  main.children.push_back(std::move(top));

  e::Column sliders{.spacing = Length::px(12 * s)};
  sliders.children.push_back(slider_row(set, i18n::tr("qs_display"), brightness_changed(), QsIcon::BrightnessStart,
                                        slider_value(st.brightness), s, QsIcon::Brightness, palette));
  sliders.children.push_back(slider_row(set, i18n::tr("qs_sound"), volume_changed(), QsIcon::VolumeStart,
                                        slider_value(st.volume), s, QsIcon::Volume, palette));
  main.children.push_back(std::move(sliders));

  // Fills the row exactly: four circles of 32 + 2 × 24 = 80 and three gaps of 12 make 356, the 396
  // of the panel less its padding.
  main.children.push_back(toggle_grid(set, panel.toggles, st.bluetooth_powered, palette, Length::px(32 * s),
                                      Length::px(24 * s), Length::px(12 * s)));

  e::Row row;
  row.children.push_back(e::Expanded{.child = e::Spacer{}});
  // The clip has the width of the content column and grows with `H`; the container has no surface
  // and serves only to fade the content.
  row.children.push_back(e::Clip{.width = 396 * s,
                                 .height = static_cast<float>(H),
                                 .child = e::Container{.child = std::move(main), .opacity = p},
                                 .viewport = true});
  // The gap to the right edge is 1.2 % of the width, at least 1 px: 1920 gives 23.
  row.children.push_back(
      e::Spacer{.width = Length::px(static_cast<float>(std::max(to_px(round_half_away(0.012f * static_cast<float>(w))), 1u)))});
  e::Column out;
  out.children.push_back(std::move(row));
  out.children.push_back(e::Spacer{});
  return out;
}

}  // namespace

std::uint32_t available_height(std::uint32_t height, std::uint32_t scale, std::uint32_t dock_zone) {
  const std::uint32_t h0 = height == 0 ? 720 : height;
  // A scale of 0 counts as 1, so the strip is always taken off.
  const std::uint32_t strip = 28 * std::max(scale, 1u);
  // Both subtractions are guarded because unsigned values would wrap to a huge height. A height of
  // 1440 at scale 2 with a dock zone of 100 gives 1440 - 56 - 100 = 1284.
  const std::uint32_t below = h0 > strip ? h0 - strip : 0;
  return below > dock_zone ? below - dock_zone : 0;
}

ovk::Element panel_view(const QuickSettingsPanel& panel, const system::SystemStatus& status,
                        const mpris::MprisSnapshot* snapshot, std::uint32_t width, std::uint32_t height,
                        std::uint32_t scale, const ovk::theme::CorePalette& palette) {
  const std::uint32_t a = available_height(height, scale, panel.dock_zone);
  // A square surface gets the portrait layout. The raw height is compared, so a surface of 0 × 0
  // goes to portrait too, which then works with 720.
  if (width > height) return landscape(panel, status, snapshot, width, a, palette);
  return portrait(panel, status, snapshot, width, height == 0 ? 720 : height, a, palette);
}

}  // namespace halvoris::quicksettings
