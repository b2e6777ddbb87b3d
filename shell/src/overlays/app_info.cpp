// The app-information card: icon, name, desktop id and command of the application the edit menu was
// opened for, or a notice that it is no longer installed.
#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <memory>
#include <optional>

#include "i18n.hpp"
#include "overlays/parts.hpp"
#include "overlays/views.hpp"
#include "ovk/render/length.hpp"
#include "ovk/theme/palette.hpp"
#include "state.hpp"

namespace halvoris::overlays {

namespace {

using ovk::Length;

constexpr float kScreenMargin = 12.0f;

// Keeps the icon's square empty when the application has no icon: the card names the application,
// a stand-in picture would suggest one it does not have.
ovk::ImageRef blank_pixel() {
  static const ovk::ImageRef kBlank = [] {
    auto img = std::make_shared<ovk::Image>();
    img->width = 1;
    img->height = 1;
    img->rgba = {0, 0, 0, 0};
    return ovk::ImageRef(std::move(img));
  }();
  return kBlank;
}

// The information is what the card is for: a long name, id or command (a flatpak one runs to a hundred
// characters) wraps inside the card, centred like the rest of it, and a single word too long for a line
// ends in dots there.
ovk::element::Text wrapped(std::string s, float px, ovk::Color color) {
  auto t = parts::text(std::move(s), px, color);
  t.wrap = true;
  t.ellipsis = true;
  t.align = ovk::TextAlign::Center;
  return t;
}

// The close button as the toolkit sizes a label button at scale 1 (its responsive font, padding and
// height), in the screen's logical pixels times the scale: the toolkit's own paddings stop growing at
// one and a half times their design size in buffer pixels, while the font grows with the scale, and at
// scale 2 on a large panel the label filled its button.
void size_like_scale_one(ovk::element::Button& b, std::uint32_t w, std::uint32_t h, float u) {
  auto& logical = parts::measuring_canvas(std::max(1u, parts::pixels(static_cast<float>(w) / u)),
                                          std::max(1u, parts::pixels(static_cast<float>(h) / u)), 1);
  const auto ctx = ovk::render::length_context(logical);
  // The font's design size as the toolkit's responsive font takes it, before the user's text scale
  // (which the painter applies to the button's font size).
  const float font = ovk::render::responsive_px(ctx, 16);
  const float padding = ovk::render::responsive_px(ctx, 24) * u;
  const float height = ovk::render::responsive_px(ctx, 48) * u;
  const auto* label = std::get_if<ovk::ButtonLabel>(&b.content);
  const std::string text = label ? label->text : std::string();
  auto& scaled = parts::measuring_canvas(std::max(w, 1u), std::max(h, 1u), u);
  b.font_size = Length::px(font);
  b.width = Length::px(scaled.measure_text(text, nullptr, Length::px(font).resolve_font(scaled)) + 2 * padding);
  b.height = Length::px(height);
}

ovk::element::Column card_column(float spacing) {
  ovk::element::Column c;
  c.spacing = Length::scaled(spacing);
  c.padding = Length::scaled(16);
  return c;
}

}  // namespace

std::string app_info_heading(const state::Halvoris& s) {
  if (!s.app_info) return {};
  if (const auto* entry = s.launcher.find(*s.app_info)) return entry->name;
  return i18n::tr("appinfo_not_found");
}

ovk::Element app_info_view(state::Halvoris& s) {
  if (!s.app_info) return ovk::Element{};
  const std::string& id = *s.app_info;
  const float u = parts::ui_unit();
  const auto pal = ovk::theme::palette();

  auto close = parts::text_button("appinfo_close", message::CloseAppInfo{}, ovk::ButtonStyle::Primary);
  size_like_scale_one(close, s.width, s.height, u);

  ovk::element::Column column;
  std::optional<float> card_width;
  if (const auto* entry = s.launcher.find(id)) {
    column = card_column(10);
    // A column is as wide as it is offered, whatever its maximum: the card around it takes the column's
    // maximum and paddings, or it would run from one screen edge to the other. On a narrow screen at
    // scale 2 or 3 that is wider than the screen: the card then keeps a margin of 12 s on each side, as
    // the edit menu's card does.
    const float chrome = (2 * 16.0f + 2 * 4.0f) * u;
    card_width = (360.0f + 2 * 16.0f + 2 * 4.0f) * u;
    if (s.width > 0)
      card_width = std::min(*card_width, std::max(static_cast<float>(s.width) - 2 * kScreenMargin * u, chrome + 1));
    column.max_width = Length::px(*card_width - chrome);
    const auto px = parts::pixels(std::round(72.0f * u));
    auto icon = parts::icon_or(s.icon_cache, entry->icon, px, blank_pixel());
    column.push(parts::image(std::move(icon), Length::scaled(72)));
    column.push(wrapped(app_info_heading(s), 18, pal.text_primary));
    column.push(wrapped(i18n::tr("appinfo_app_id", "id", id), 12, pal.text_secondary));
    column.push(wrapped(i18n::tr("appinfo_executable", "exec", entry->exec), 12, pal.text_secondary));
    ovk::element::Divider divider;
    divider.color = pal.divider;
    column.push(std::move(divider));
  } else {
    column = card_column(8);
    column.push(wrapped(app_info_heading(s), 16, pal.text_primary));
    column.push(wrapped(i18n::tr("appinfo_app_id", "id", id), 12, pal.text_secondary));
  }
  column.push(std::move(close));

  ovk::element::Container card;
  card.background = parts::solid(pal.surface);
  card.radii = ovk::CornerRadii::all(14.0f * u);
  card.padding_top = card.padding_right = card.padding_bottom = card.padding_left = Length::scaled(4);
  card.max_width = card_width;
  card.child = ovk::Element(std::move(column));

  ovk::element::Column page;
  page.push(parts::flexible());
  page.push(std::move(card));
  page.push(parts::flexible());
  return page;
}

}  // namespace halvoris::overlays
