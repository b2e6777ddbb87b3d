/*
 * Turns the end-session state into widgets. dialog_view chooses by the state's type: Confirm and
 * Stuck share dialog_frame, while Closing gets a card built by hand with a spinner. All three list
 * applications through app_list and send their answers as messages from the buttons, so nothing
 * here changes the state. closing_card_height estimates the card's height apart from the layout,
 * so a change to the card's rows or spacing has to be matched there.
 */
#include "endsession/dialog.hpp"

#include <algorithm>
#include <cmath>

#include "i18n.hpp"
#include "overlays/parts.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/widget/dialog.hpp"

namespace halvoris::endsession {

namespace parts = overlays::parts;
namespace m = message;
using ovk::Length;

namespace {
// Shared by app_list and closing_card_height: the list starts to scroll at the same count at which
// the card stops growing.
constexpr std::size_t kRowsWithoutScroll = 6;
}  // namespace

std::string dialog_title(PowerAction action) {
  switch (action) {
    case PowerAction::Reboot: return i18n::tr("endsession_title_reboot");
    case PowerAction::PowerOff: return i18n::tr("endsession_title_poweroff");
    default: return i18n::tr("endsession_title_logout");
  }
}

std::string dialog_heading(const EndSessionState& state) {
  // Stuck is tested first because it carries an action too, and would otherwise show the question
  // again.
  if (std::holds_alternative<EndSessionState::Stuck>(state.value())) return i18n::tr("endsession_stuck_title");
  if (const auto action = state.action()) return dialog_title(*action);
  return {};
}

ovk::Element app_list(std::span<const OpenApp> apps, launcher::icon_cache::IconCache& cache,
                      const ovk::ImageRef& default_icon, const running::RunningApps& running, NameColours colours) {
  const auto pal = ovk::theme::palette();
  const float u = parts::ui_unit();
  // The floor of 1 keeps a very small unit from asking the cache for an icon of zero pixels. With
  // u = 1.5 the rounded size is 48.
  const auto icon_px = std::max<std::uint32_t>(parts::pixels(std::round(32.0f * u)), 1);

  ovk::element::Column rows;
  rows.spacing = Length::scaled(8);
  for (const auto& app : apps) {
    // With Plain the running record is not consulted, and names take the primary colour.
    const bool open = colours == NameColours::Plain || running.window_count(app.desktop_id) > 0;
    ovk::element::Row row;
    row.spacing = Length::scaled(12);
    auto icon = parts::icon_or(cache, app.icon, icon_px, default_icon);
    ovk::element::Image img;
    img.pixels = std::move(icon);
    img.size = ovk::LengthSize{Length::scaled(32), Length::scaled(32)};
    row.push(std::move(img));
    row.push(parts::text(app.name, 15, open ? pal.text_primary : pal.text_secondary));
    rows.push(std::move(row));
  }
  // Counting icons alone, six rows take 6 * 32 + 5 * 8 = 232 scaled units, just under the 240 of
  // the clip below; a seventh would make 272.
  if (apps.size() <= kRowsWithoutScroll) return rows;

  ovk::element::Scroll scroll;
  scroll.child = ovk::Element(std::move(rows));
  ovk::element::Clip clip;
  clip.height = 240.0f * u;
  clip.child = ovk::Element(std::move(scroll));
  return clip;
}

namespace {

// Escape sends the same message as the cancel button, so both ways out of the dialog end the flow
// alike.
ovk::widget::dialog::Dialog dialog_frame(std::string title, std::string message, ovk::Element body) {
  return ovk::widget::dialog::Dialog()
      .title(std::move(title))
      .message(std::move(message))
      .body(std::move(body))
      .width(ovk::render::responsive_px(480))
      .modal(false)
      .on_escape(m::wrap(m::EndSessionCancel{}));
}

ovk::element::Column actions(std::initializer_list<ovk::element::Button> buttons) {
  ovk::element::Column c;
  c.spacing = Length::scaled(8);
  // The elements of an initializer_list are const, so the buttons are copied here and cannot be
  // moved.
  for (const auto& b : buttons) c.push(b);
  return c;
}

}  // namespace

ovk::Element dialog_view(const EndSessionState& state, launcher::icon_cache::IconCache& cache,
                         const ovk::ImageRef& default_icon, const running::RunningApps& running) {
  using S = EndSessionState;
  using ovk::ButtonStyle;
  if (const auto* c = std::get_if<S::Confirm>(&state.value())) {
    return dialog_frame(dialog_heading(state), i18n::tr("endsession_open_apps"),
                        app_list(c->apps, cache, default_icon, running, NameColours::Plain))
        .action(actions({parts::text_button("endsession_close_anyway", m::EndSessionCloseAnyway{}, ButtonStyle::Primary),
                         parts::text_button("endsession_close_first", m::EndSessionCloseFirst{}, ButtonStyle::Secondary),
                         parts::text_button("endsession_cancel", m::EndSessionCancel{}, ButtonStyle::Text)}));
  }
  // Only the applications still open are shown, but the state keeps the whole confirmation list,
  // and the ids to restore are taken from that one.
  if (const auto* st = std::get_if<S::Stuck>(&state.value())) {
    return dialog_frame(dialog_heading(state), i18n::tr("endsession_stuck_hint"),
                        app_list(st->remaining, cache, default_icon, running, NameColours::Plain))
        .action(actions({parts::text_button("endsession_force", m::EndSessionForce{}, ButtonStyle::Primary),
                         parts::text_button("endsession_cancel", m::EndSessionCancel{}, ButtonStyle::Text)}));
  }
  // This card does not use dialog_frame and so sets no Escape handler; its button is what sends
  // the cancel message.
  if (const auto* cl = std::get_if<S::Closing>(&state.value())) {
    const auto pal = ovk::theme::palette();
    ovk::element::Spinner spinner;
    spinner.color = pal.accent;
    spinner.stroke = 3;
    spinner.phase = 0;

    ovk::element::Row waiting;
    waiting.spacing = Length::scaled(16);
    waiting.push(std::move(spinner));
    // The list is the one taken over from Confirm. An application whose windows are gone keeps its
    // row and only changes colour, so the card does not shrink during the wait.
    waiting.push(app_list(cl->apps, cache, default_icon, running, NameColours::ByRunning));

    ovk::element::Column column;
    column.spacing = Length::scaled(12);
    column.padding = Length::scaled(20);
    column.push(parts::text(dialog_heading(state), 20, pal.text_primary));
    column.push(parts::text(i18n::tr("endsession_closing"), 15, pal.text_secondary));
    column.push(std::move(waiting));
    column.push(actions({parts::text_button("endsession_cancel", m::EndSessionCancel{}, ButtonStyle::Text)}));

    ovk::element::Container card;
    card.background = parts::solid(pal.surface);
    card.child = ovk::Element(std::move(column));
    return card;
  }
  return ovk::element::Spacer{};
}

// The count is clamped to at least 1 so that the gap term cannot go negative. No or one
// application gives 90 + 40 + 0 + 40 + 36 = 206, three give 302, and six or more give 446.
float closing_card_height(std::size_t apps) {
  const float n = static_cast<float>(std::clamp<std::size_t>(apps, 1, kRowsWithoutScroll));
  return 90.0f + 40.0f * n + 8.0f * (n - 1.0f) + 40.0f + 36.0f;
}

}  // namespace halvoris::endsession
