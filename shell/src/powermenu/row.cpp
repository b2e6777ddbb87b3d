/*
 * Builds the menu from the inside out: action_row wraps an icon and label in padding and a
 * pressable, and menu_view stacks the rows, centres them and puts the result inside one outer
 * pressable that cancels. A press leaves as a PowerMenuAction message, so no power action is
 * carried out here. Icons are matched to rows by index alone, so the array handed in must follow
 * the order of kMenuRows.
 */
#include "powermenu/row.hpp"

#include "i18n.hpp"
#include "overlays/parts.hpp"

namespace halvoris::powermenu {

namespace parts = overlays::parts;
using ovk::Length;

namespace {
// The rows sit on black at 80 %: light text in either mode, like the white icons beside it.
constexpr ovk::Color kLabelColor = ovk::kWhite;
constexpr ovk::Color kBackdrop{0, 0, 0, 0.8f};
}  // namespace

ovk::Element action_row(const ovk::ImageRef& icon, std::string label, PowerAction action) {
  ovk::element::Row row;
  row.spacing = Length::scaled(18);
  if (icon)
    row.push(parts::image(icon, Length::scaled(26)));
  else
    row.push(parts::spacer(Length::scaled(26), std::nullopt));
  // The label is read again below for the accessible name, so it must not be moved from here.
  row.push(parts::text(label, 19, kLabelColor));

  ovk::element::Container pad;
  pad.child = ovk::Element(std::move(row));
  pad.padding_top = pad.padding_bottom = Length::scaled(14);
  pad.padding_left = pad.padding_right = Length::scaled(28);

  ovk::element::Pressable press;
  press.accessible_label = label;
  press.child = ovk::Element(std::move(pad));
  press.press = message::wrap(message::PowerMenuAction{action});
  return press;
}

ovk::Element menu_view(const std::array<ovk::ImageRef, 5>& icons) {
  ovk::element::Column rows;
  rows.spacing = Length::scaled(10);
  rows.center_x = true;
  for (std::size_t i = 0; i < kMenuRows.size(); ++i)
    rows.push(action_row(icons[i], i18n::tr(kMenuRows[i].key), kMenuRows[i].action));

  // Flexible parts on both sides share the spare width, and the column below does the same with
  // the height, which centres the block.
  ovk::element::Row across;
  across.push(parts::flexible());
  across.push(std::move(rows));
  across.push(parts::flexible());

  ovk::element::Column down;
  down.push(parts::flexible());
  down.push(std::move(across));
  down.push(parts::flexible());

  ovk::element::Container dim;
  dim.background = parts::solid(kBackdrop);
  dim.child = ovk::Element(std::move(down));

  ovk::element::Pressable cancel;
  cancel.child = ovk::Element(std::move(dim));
  cancel.press = message::wrap(message::PowerMenuAction{PowerAction::Cancel});
  cancel.accessible_label = i18n::tr("power_cancel");
  return cancel;
}

}  // namespace halvoris::powermenu
