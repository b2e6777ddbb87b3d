// The app-information card: icon, name, desktop id and command of the application the edit menu was
// opened for, or a notice that it is no longer installed.
#include <cmath>
#include <memory>
#include <optional>

#include "i18n.hpp"
#include "overlays/parts.hpp"
#include "overlays/views.hpp"
#include "ovk/theme/palette.hpp"
#include "state.hpp"

namespace halvoris::overlays {

namespace {

using ovk::Length;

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

ovk::element::Column card_column(float spacing) {
  ovk::element::Column c;
  c.spacing = Length::scaled(spacing);
  c.padding = Length::scaled(16);
  return c;
}

}  // namespace

ovk::Element app_info_view(state::Halvoris& s) {
  if (!s.app_info) return ovk::Element{};
  const std::string& id = *s.app_info;
  const float u = parts::ui_unit();
  const auto pal = ovk::theme::palette();

  auto close = parts::text_button("appinfo_close", message::CloseAppInfo{}, ovk::ButtonStyle::Primary);
  // The plain button of the card: the toolkit's own font size and height.
  close.font_size.reset();
  close.height.reset();

  ovk::element::Column column;
  std::optional<float> card_width;
  if (const auto* entry = s.launcher.find(id)) {
    column = card_column(10);
    column.max_width = Length::px(360.0f * u);
    // A column is as wide as it is offered, whatever its maximum: the card around it takes the column's
    // maximum and paddings, or it would run from one screen edge to the other.
    card_width = (360.0f + 2 * 16.0f + 2 * 4.0f) * u;
    const auto px = parts::pixels(std::round(72.0f * u));
    auto icon = parts::icon_or(s.icon_cache, entry->icon, px, blank_pixel());
    column.push(parts::image(std::move(icon), Length::scaled(72)));
    column.push(parts::text(entry->name, 18, pal.text_primary));
    column.push(parts::text(i18n::tr("appinfo_app_id", "id", id), 12, pal.text_secondary));
    column.push(parts::text(i18n::tr("appinfo_executable", "exec", entry->exec), 12, pal.text_secondary));
    ovk::element::Divider divider;
    divider.color = pal.divider;
    column.push(std::move(divider));
  } else {
    column = card_column(8);
    column.push(parts::text(i18n::tr("appinfo_not_found"), 16, pal.text_primary));
    column.push(parts::text(i18n::tr("appinfo_app_id", "id", id), 12, pal.text_secondary));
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
