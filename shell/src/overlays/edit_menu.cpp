#include "overlays/edit_menu.hpp"

#include <algorithm>
#include <cmath>

#include "i18n.hpp"
#include "overlays/parts.hpp"
#include "overlays/views.hpp"
#include "ovk/render/length.hpp"
#include "ovk/theme/palette.hpp"
#include "state.hpp"

namespace halvoris::overlays {

namespace edit_menu {

using ovk::Length;
namespace m = message;

namespace {
constexpr float kCardWidth = 260.0f;
constexpr float kEntryHeight = 29.4f;
constexpr float kChrome = 84.0f;  // header, divider, spacing and paddings around the entries
constexpr float kLift = 32.0f;
constexpr float kMargin = 12.0f;
constexpr float kEntryFont = 15.0f;
constexpr float kHeaderFont = 13.5f;
}  // namespace

std::vector<Entry> entries_for(const drag::EditTarget& target) {
  const bool running_only = std::holds_alternative<m::ItemSource::Running>(target.source.value);
  std::vector<Entry> out;
  if (!running_only) out.push_back({"editmenu_info", m::ShowAppInfo{}});
  if (target.running) out.push_back({"editmenu_close", m::CloseApp{}});
  if (!running_only) {
    out.push_back({"editmenu_remove", m::RemoveFromHomescreen{}});
    out.push_back({"editmenu_uninstall", m::Uninstall{}});
  }
  out.push_back({"editmenu_cancel", m::CancelEdit{}});
  return out;
}

float card_width(const drag::EditTarget& target, std::uint32_t w, std::uint32_t h, float s) {
  auto& c = parts::measuring_canvas(w, h, s);
  // Inside the card: its padding of 4 s and the menu column's of 8 s on each side, and a pixel for the
  // rounding of the widths.
  const float chrome = 2 * (4.0f + 8.0f) * s + 1;
  const float entry_font = Length::px(kEntryFont).resolve_font(c);
  const float entry_padding = ovk::render::responsive_px(ovk::render::length_context(c), 16);
  float need = 0;
  for (const Entry& e : entries_for(target))
    need = std::max(need, c.measure_text(i18n::tr(e.key), nullptr, entry_font) + 2 * entry_padding);
  // The header: the icon, the name as a text measures it (8 px wider than its glyphs), a spacing
  // after each.
  const float name = c.measure_text(target.label, nullptr, Length::px(kHeaderFont).resolve_font(c)) + 8;
  need = std::max(need, (27.0f + 2 * 6.0f) * s + name);
  const float widest = static_cast<float>(w) - 2 * kMargin * s;
  return std::max(kCardWidth * s, std::min(need + chrome, widest));
}

ovk::Point card_origin(float anchor_x, float anchor_y, std::size_t entries, float card_width, std::uint32_t w,
                       std::uint32_t h, float s) {
  const float cw = card_width;
  const float ch = (kEntryHeight * static_cast<float>(entries) + kChrome) * s;
  const float margin = kMargin * s;
  const float max_x = std::max(margin, static_cast<float>(w) - cw - margin);
  const float max_y = std::max(margin, static_cast<float>(h) - ch - margin);
  // clamp() would be undefined for a NaN anchor; min/max keep it inside all the same.
  const float x = std::min(std::max(anchor_x - cw / 2, margin), max_x);
  const float y = std::min(std::max(anchor_y - ch - kLift * s, margin), max_y);
  return {x, y};
}

}  // namespace edit_menu

ovk::Point edit_menu_placement(const state::Halvoris& s) {
  if (!s.edit_target) return {};
  const auto& t = *s.edit_target;
  const float u = parts::ui_unit();
  return edit_menu::card_origin(t.anchor_x, t.anchor_y, edit_menu::entries_for(t).size(),
                                edit_menu::card_width(t, s.width, s.height, u), s.width, s.height, u);
}

ovk::Element edit_menu_view(state::Halvoris& s) {
  if (!s.edit_target) return ovk::Element{};
  const auto& t = *s.edit_target;
  const float u = parts::ui_unit();
  const auto pal = ovk::theme::palette();
  using ovk::Length;

  const auto* entry = s.launcher.find(t.id);
  const auto icon_px = std::max(static_cast<std::uint32_t>(std::ceil(27.0f * u)), 48u);
  auto icon = parts::icon_or(s.icon_cache, entry ? entry->icon : std::nullopt, icon_px, s.launcher.default_icon);

  ovk::element::Row header;
  header.spacing = Length::scaled(6);
  header.push(parts::image(std::move(icon), Length::scaled(27)));
  // A name longer than the widest card the screen allows ends in dots.
  header.shrink = true;
  auto name = parts::text(t.label, edit_menu::kHeaderFont, pal.text_primary);
  name.ellipsis = true;
  header.push(std::move(name));
  // Expanded, so the row takes the card's width: a bare spacer measures nothing, and the menu column
  // would centre a row that only hugs its icon and name.
  header.push(ovk::element::Expanded{ovk::Element(parts::flexible()), 1});

  ovk::element::Divider divider;
  divider.color = pal.divider;

  ovk::element::Column menu;
  menu.spacing = Length::scaled(2);
  menu.padding = Length::scaled(8);
  const float card_width = edit_menu::card_width(t, s.width, s.height, u);
  menu.max_width = Length::px(card_width);
  menu.push(std::move(header));
  menu.push(std::move(divider));
  for (auto& e : edit_menu::entries_for(t)) {
    ovk::element::ListItem item;
    item.title = i18n::tr(e.key);
    item.press = message::wrap(std::move(e.message));
    item.height = Length::scaled(29.4f);
    item.font_size = Length::px(edit_menu::kEntryFont);
    menu.push(std::move(item));
  }

  ovk::element::Container card;
  card.background = parts::solid(pal.surface);
  card.radii = ovk::CornerRadii::all(12.0f * u);
  card.padding_top = card.padding_right = card.padding_bottom = card.padding_left = Length::scaled(4);
  // A column takes the whole width it is offered, whatever its maximum: without this cap the card would
  // run from its corner to the screen's edge instead of being as wide as the placement clamps.
  card.max_width = card_width;
  card.child = ovk::Element(std::move(menu));

  const auto at = edit_menu_placement(s);
  ovk::element::Stack stack;
  stack.push_placed(std::move(card), parts::placed(ovk::HAlign::Start, ovk::VAlign::Start, at.x, at.y));
  return stack;
}

}  // namespace halvoris::overlays
