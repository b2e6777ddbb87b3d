/*
 * Collects the parts of a dialog through chained setters and turns them into an element tree in
 * one final call. The tree is a stack of two layers: a dimming scrim over the whole area and,
 * above it, a centred column with the card that holds title, message, body and actions. The press
 * and escape messages sit on the scrim, and a guard around the card has no message. Conversion
 * moves the parts out, so a dialog is good for one conversion.
 */
#include "ovk/widget/dialog.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ovk/theme/palette.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk::widget::dialog {

namespace {

PaintRef solid(Color c) {
  return std::make_shared<const theme::Paint>(theme::Paint{theme::Paint::Solid{c}});
}

// With wrapping and ellipsis both on, a long text takes several lines and a single word wider than
// the card ends in dots.
element::Text text_part(std::string s, std::optional<FontSpec> font, Color color, float px) {
  element::Text t;
  t.text = std::move(s);
  t.font = std::move(font);
  t.color = color;
  t.size = Length::px(px);
  t.line_height = 1.0f;
  t.wrap = true;
  t.ellipsis = true;
  t.align = TextAlign::Start;
  return t;
}

// Both layers fill the stack: the scrim to cover it, the column because it centres the card within
// its own area.
StackPlacement stretched() {
  StackPlacement p;
  p.h_align = HAlign::Stretch;
  p.v_align = VAlign::Stretch;
  return p;
}

}  // namespace

Dialog::Dialog() : width_(render::responsive_px(480)) {}

Dialog&& Dialog::title(std::string text) && {
  title_ = std::move(text);
  return std::move(*this);
}
Dialog&& Dialog::message(std::string text) && {
  message_ = std::move(text);
  return std::move(*this);
}
Dialog&& Dialog::dismiss_on_scrim(Message m, std::string name) && {
  dismiss_on_scrim_ = std::move(m);
  scrim_name_ = std::move(name);
  return std::move(*this);
}
Dialog&& Dialog::on_escape(Message m) && {
  on_escape_ = std::move(m);
  return std::move(*this);
}
Dialog&& Dialog::width(Length w) && {
  width_ = w;
  return std::move(*this);
}
Dialog&& Dialog::modal(bool on) && {
  modal_ = on;
  return std::move(*this);
}
// Actions add up in call order, while a second body() replaces the first.
Dialog&& Dialog::action(Element e) && {
  actions_.push_back(std::move(e));
  return std::move(*this);
}
Dialog&& Dialog::body(Element e) && {
  body_ = std::move(e);
  return std::move(*this);
}

Element Dialog::into_element() && {
  // The setters may come in any order, so this conflict can be checked only once all of them have
  // run.
  if (modal_ && dismiss_on_scrim_) {
    std::fputs("dialog: dismiss_on_scrim is not valid when modal=true\n", stderr);
    std::abort();
  }
  const theme::CorePalette pal = theme::palette();

  element::Column card_column;
  card_column.spacing = Length::px(12);
  card_column.padding = Length::px(0);
  if (title_) card_column.push(text_part(std::move(*title_), FontSpec{"sora", 700, 0}, pal.text_primary, 22));
  if (message_) card_column.push(text_part(std::move(*message_), std::nullopt, pal.text_secondary, 14));
  if (body_) card_column.push(std::move(*body_));
  if (!actions_.empty()) {
    element::Row row;
    row.spacing = Length::px(8);
    row.padding = Length::px(0);
    // The spacer goes in first and takes the free width, which pushes the actions to the end of
    // the row.
    row.push(element::Spacer{std::nullopt, std::nullopt, 1});
    for (Element& a : actions_) row.push(std::move(a));
    card_column.push(std::move(row));
  }

  element::Container card;
  // Full opacity keeps the scrim from showing through a theme surface colour that is translucent.
  card.background = solid(pal.surface.with_alpha(1.0f));
  card.child = Element(std::move(card_column));
  card.radii = CornerRadii::all(16);
  card.padding_top = card.padding_right = card.padding_bottom = card.padding_left = Length::px(24);

  // The guard lies between card and scrim, so that a press on the card is not taken as one on the
  // scrim.
  element::Pressable guard;
  guard.child = Element(std::move(card));
  guard.inert = true;

  element::Column centring;
  centring.spacing = Length::px(8);
  centring.padding = Length::px(16);
  centring.max_width = width_;
  centring.center_x = true;
  centring.center_y = true;
  centring.push(std::move(guard));

  element::Container scrim_fill;
  scrim_fill.background = solid(Color{0, 0, 0, 0.45f});
  scrim_fill.child = Element(element::Spacer{std::nullopt, std::nullopt, 1});

  element::Pressable scrim;
  scrim.child = Element(std::move(scrim_fill));
  // From here on the code tests scrim.press, because dismiss_on_scrim_ has been moved from.
  scrim.press = std::move(dismiss_on_scrim_);
  scrim.escape = std::move(on_escape_);
  scrim.inert = true;
  // Only a scrim that dismisses is something to press, called by what that does; the card, and a scrim
  // that only keeps presses from what lies beneath, are parts of the dialog, which its surface names.
  if (scrim.press) scrim.accessible_label = std::move(scrim_name_);

  element::Stack stack;
  stack.push_placed(std::move(scrim), stretched());
  stack.push_placed(std::move(centring), stretched());
  return stack;
}

}  // namespace ovk::widget::dialog
