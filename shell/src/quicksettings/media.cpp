// The media card: the current player's title and album art with previous, play/pause and next.
#include <algorithm>
#include <utility>
#include <variant>

#include "i18n.hpp"
#include "quicksettings/view.hpp"

namespace halvoris::quicksettings {

namespace e = ovk::element;

ovk::Element transport_button(const QsIcons& set, QsIcon which, std::string name, Message press, bool enabled,
                              const ovk::theme::CorePalette& palette, float icon_side, float padding) {
  if (!set.raster(which)) return ovk::Element{};
  const auto side = ovk::Length::px(icon_side);
  const auto pad = ovk::Length::px(padding);
  ovk::Element icon = tinted_icon(set, which, enabled ? palette.text_primary : palette.text_secondary, side, side);
  // Greyed, with no player to take it, the button is only its picture: a screen reader still hears which.
  if (auto* image = std::get_if<e::Image>(&icon.node); image && !enabled) image->accessible_label = name;
  e::Container box{
      .child = std::move(icon),
      .padding_top = pad,
      .padding_right = pad,
      .padding_bottom = pad,
      .padding_left = pad,
  };
  if (!enabled) return box;
  return e::Pressable{
      .child = std::move(box), .press = message::wrap(std::move(press)), .accessible_label = std::move(name)};
}

ovk::Element media_player_view(const QsIcons& set, const mpris::MprisSnapshot* snapshot,
                               const ovk::theme::CorePalette& palette, MediaSizes sizes) {
  const float w = sizes.scale_width;
  const float hc = 0.034375f * w;
  const float vc = 0.033333335f * w;
  const float gap = 0.0125f * w;
  const float button_side = 0.046875004f * w;
  const float button_pad = 0.015625f * w;
  const bool titled = snapshot && !snapshot->title.empty();

  e::Column column;
  // Titles of real tracks are long: two lines at most inside the card's padding, the second ending in
  // dots, or one where the card is too low for two; a word wider than the card ends in dots as well.
  column.children.push_back(e::Text{
      .text = titled ? snapshot->title : i18n::tr("qs_no_playback_history"),
      .color = titled ? palette.text_primary : palette.text_secondary,
      .size = ovk::Length::vw(3.6458335f),
      .wrap = true,
      .ellipsis = true,
      .max_lines = 2,
  });
  if (snapshot) {
    column.children.push_back(e::Spacer{.height = ovk::Length::px(gap)});
    const auto& art = snapshot->art;
    if (art && art->width > 0 && art->height > 0 && art->pixels) {
      const float aspect = static_cast<float>(art->width) / static_cast<float>(art->height);
      const float x = std::min(sizes.art_height * aspect, std::max(sizes.card_width - 2.0f * hc, 1.0f));
      column.children.push_back(
          e::Image{.size = ovk::LengthSize{ovk::Length::px(x), ovk::Length::px(x / aspect)}, .pixels = art->pixels});
    } else {
      const auto a = ovk::Length::px(sizes.art_height);
      column.children.push_back(e::Spacer{.height = a, .width = a});
    }
  }
  column.children.push_back(e::Spacer{});

  const bool playing = titled && snapshot->playing;
  e::Row transport{.spacing = ovk::Length::vw(2.5f)};
  // The play/pause button is called what its icon shows.
  transport.children.push_back(transport_button(set, QsIcon::Previous, i18n::tr("qs_media_previous"),
                                                message::MprisPrevious{}, snapshot && snapshot->can_go_previous,
                                                palette, button_side, button_pad));
  transport.children.push_back(transport_button(set, playing ? QsIcon::Pause : QsIcon::Play,
                                                i18n::tr(playing ? "qs_media_pause" : "qs_media_play"),
                                                message::MprisPlayPause{}, snapshot != nullptr, palette, button_side,
                                                button_pad));
  transport.children.push_back(transport_button(set, QsIcon::Next, i18n::tr("qs_media_next"), message::MprisNext{},
                                                snapshot && snapshot->can_go_next, palette, button_side, button_pad));
  column.children.push_back(std::move(transport));

  return e::Container{
      .surface = "surface-card-flat",
      .child = std::move(column),
      .radii = ovk::CornerRadii::all(32.0f),
      .padding_top = ovk::Length::px(vc),
      .padding_right = ovk::Length::px(hc),
      .padding_bottom = ovk::Length::px(vc),
      .padding_left = ovk::Length::px(hc),
  };
}

}  // namespace halvoris::quicksettings
