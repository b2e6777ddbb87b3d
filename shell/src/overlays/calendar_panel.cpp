/*
 * Builds the calendar panel as a tree of elements from a MonthView. calendar_view fills that from
 * the state and the local clock, panel_view places the card below a strip at the top, and
 * month_view lays out the header, weekday names and day cells. Text sizes are worked out in design
 * units and lengths are multiplied by the scale k, while the width in the MonthView is already
 * scaled; mixing the two would size the card wrongly.
 */
#include "overlays/calendar_panel.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <variant>

#include "i18n.hpp"
#include "overlays/parts.hpp"
#include "overlays/views.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/widget/date_picker.hpp"
#include "ovk/widget/icon.hpp"
#include "state.hpp"

namespace halvoris::overlays {

namespace calendar {

using ovk::Length;

Sizes sizes_for(std::optional<float> width) {
  // Without a width the default sizes of the struct apply.
  if (!width) return {};
  // 32 is the card's padding of 16 on both sides. The lower bounds here and on the cell keep a
  // very narrow panel from giving negative sizes.
  const float inner = std::max(*width - 32.0f, 8.0f);
  // Seven columns have six gaps of 4 between them, hence 24. These numbers must follow the
  // paddings and gaps used in month_view and week_grid.
  const float cell = std::max((inner - 24.0f) / 7.0f, 4.0f);
  Sizes s;
  s.weekday = std::clamp(cell * 0.5f, 8.0f, 12.0f);
  // The 8 is the day cell's side padding, 4 and 4. A width of 240 gives an inner 208 and a cell of
  // about 26.3, so days come out near 11.4, weekdays stop at 12 and the title is near 15.9.
  s.day = std::clamp((cell - 8.0f) / 1.6f, 8.0f, 14.0f);
  s.title = std::clamp((inner - 52.0f) / 9.8f, 10.0f, 16.0f);
  s.header = std::max(s.title + 16.0f, 34.0f);
  return s;
}

float panel_width(std::uint32_t w, std::uint32_t h) {
  // A portrait screen gives its full width; 1920 by 1080 gives 576, and a square screen counts as
  // landscape.
  return h > w ? static_cast<float>(w) : 0.3f * static_cast<float>(w);
}

namespace {

// Shared by the weekday names and the days, so both rows of seven get the same gaps and their
// columns line up.
ovk::element::WrapGrid week_grid(float k) {
  auto g = ovk::element::WrapGrid::make(7, Length::px(4 * k));
  g.max_columns = 7;
  return g;
}

// The toolkit's catalogue arrow, drawn from its picture at the card's scale rather than enlarged.
ovk::Element arrow(const char* icon, const char* glyph, const char* name, YearMonth target, float k) {
  const float side = static_cast<float>(ovk::widget::icon::kCatalogueIconPx) * k;
  // The loader ignores the size it is handed and asks for the scaled side, rounded to whole
  // pixels.
  auto b = ovk::widget::icon::catalogue_icon_button(icon, glyph, [side](std::string_view name, std::uint32_t) {
    return ovk::widget::icon::theme_icon(name, static_cast<std::uint32_t>(std::lround(side)));
  });
  // The button may hold something other than a picture, such as the glyph, and then has no icon to
  // size.
  if (std::holds_alternative<ovk::ButtonIcon>(b.content)) b.icon_size = Length::px(side);
  b.press = message::wrap(calendar_month_message(target.year, target.month));
  b.accessible_label = i18n::tr(name);
  return b;
}

ovk::Element day_cell(std::uint8_t day, bool today, bool selected, const Sizes& sz, float k,
                      const ovk::theme::CorePalette& pal) {
  auto number = parts::text(std::to_string(day), sz.day, pal.text_primary);
  number.align = ovk::TextAlign::Center;
  ovk::element::Container c;
  // Today comes first: a day that is both today and selected gets the accent, with its number in
  // the surface colour to stand out on it.
  if (today) {
    c.background = parts::solid(pal.accent);
    number.color = pal.surface;
  } else if (selected) {
    c.background = parts::solid(pal.surface_alt);
  }
  c.child = ovk::Element(std::move(number));
  c.padding_top = c.padding_bottom = Length::px(8 * k);
  c.padding_left = c.padding_right = Length::px(4 * k);
  c.radii = ovk::CornerRadii::all(18 * k);
  return c;
}

}  // namespace

ovk::Element month_view(const MonthView& v) {
  const auto pal = ovk::theme::palette();
  // Scales below 1 count as 1, which also keeps the division below away from zero.
  const float k = std::max(v.scale, 1.0f);
  // The text sizes are bounded in the design's units, so they are found for the width in those units.
  const Sizes sz = sizes_for(v.width ? std::optional<float>(*v.width / k) : std::nullopt);
  // The month is brought into 1 to 12 once, so the title, the arrows' targets and the comparisons
  // with today all use the same one.
  const YearMonth shown{v.view.year, shown_month(v.view.month)};

  // Header: arrows at the sides, the month and year in the middle.
  ovk::element::Stack header;
  header.push(arrow("multimedia/previous", "‹", "calendar_previous_month", previous_month(shown), k),
              ovk::HAlign::Start, ovk::VAlign::Center);
  header.push(parts::text(ovk::widget::date_picker::month_name(shown.month) + " " + std::to_string(shown.year),
                          sz.title, pal.text_primary),
              ovk::HAlign::Center, ovk::VAlign::Center);
  header.push(arrow("multimedia/next", "›", "calendar_next_month", next_month(shown), k), ovk::HAlign::End,
              ovk::VAlign::Center);
  ovk::element::Container header_box;
  header_box.child = ovk::Element(std::move(header));
  header_box.padding_top = header_box.padding_bottom = Length::px((sz.header - 18.0f) / 2.0f * k);

  auto names = week_grid(k);
  for (std::uint8_t i = 0; i < 7; ++i) {
    // With a first weekday of 1 this runs 1 to 6 and then 0, putting Sunday last.
    auto t = parts::text(ovk::widget::date_picker::weekday_short(static_cast<std::uint8_t>((v.first_weekday + i) % 7)),
                         sz.weekday, pal.text_secondary);
    t.align = ovk::TextAlign::Center;
    ovk::element::Container c;
    c.child = ovk::Element(std::move(t));
    c.padding_top = c.padding_bottom = Length::px(4 * k);
    names.push(std::move(c));
  }

  auto days = week_grid(k);
  // Year and month are compared as well as the day, or the same day number would light up in every
  // month shown.
  const bool this_month = shown.year == v.today.year && shown.month == v.today.month;
  const bool selected_month = shown.year == v.selected.year && shown.month == v.selected.month;
  // Must get the same first weekday as the names above, or the days would stand under the wrong
  // ones.
  for (const auto& cell : month_cells(shown, v.first_weekday)) {
    if (!cell) {
      // A blank still takes a place in the grid; skipping it would move day 1 to the first column.
      days.push(parts::flexible());
      continue;
    }
    const bool today = this_month && *cell == v.today.day;
    const bool selected = !today && selected_month && *cell == v.selected.day;
    days.push(day_cell(*cell, today, selected, sz, k, pal));
  }

  ovk::element::Column column;
  column.push(std::move(header_box));
  column.push(parts::spacer(std::nullopt, Length::px(16 * k)));
  column.push(std::move(names));
  column.push(parts::spacer(std::nullopt, Length::px(6 * k)));
  column.push(std::move(days));

  ovk::element::Container card;
  card.background = parts::solid(pal.surface_alt);
  card.radii = ovk::CornerRadii::all(16 * k);
  card.padding_top = card.padding_right = card.padding_bottom = card.padding_left = Length::px(16 * k);
  card.child = ovk::Element(std::move(column));

  ovk::element::Container bound;
  // Not multiplied by k, since this width is already in scaled units.
  bound.max_width = v.width;
  bound.child = ovk::Element(std::move(card));
  return bound;
}

ovk::Element panel_view(const MonthView& v, std::uint32_t output_scale) {
  // The strip follows the output scale and not the card's k: at output scale 2 the card starts 56
  // down, and a scale of 0 counts as 1.
  const float strip = 28.0f * static_cast<float>(std::max<std::uint32_t>(output_scale, 1));
  ovk::element::Stack stack;
  stack.push_placed(month_view(v), parts::placed(ovk::HAlign::Center, ovk::VAlign::Start, 0, strip));
  return stack;
}

}  // namespace calendar

ovk::Element calendar_view(state::Halvoris& s) {
  const auto now = s.platform.local_time();
  const calendar::Date today{now.year, now.month, now.day};
  calendar::MonthView v;
  v.width = calendar::panel_width(s.width, s.height);
  v.today = today;
  // Selected is today as well, so from here only the today highlight is drawn.
  v.selected = today;
  // The month shown comes from the state, not the clock, so the panel can show another month than
  // today's.
  v.view = {s.calendar_year, s.calendar_month};
  v.scale = parts::ui_unit();
  return calendar::panel_view(v, s.scale);
}

}  // namespace halvoris::overlays
