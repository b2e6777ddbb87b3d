/*
 * Reduces an element to the way it can be interacted with, then reads messages back out of that
 * reduced form. from_element visits the element's variant and carries its messages, callbacks and
 * current values into an Interaction. The two message queries look only at that Interaction, and
 * give nullopt when its kind has nothing to send.
 */
#include "ovk/element/interaction.hpp"

#include <string>

namespace ovk {
namespace {

// An exact overload wins over the template at the end, so a kind of element without its own
// overload becomes None with no compile error. A new interactive element therefore needs an
// overload here.
struct FromElement {
  Interaction operator()(const element::Button& b) const {
    return interaction::Button{b.repeat, b.press, b.long_press, b.drag_start, std::nullopt};
  }
  Interaction operator()(const element::Pressable& p) const {
    // True only for an inert element with none of these three messages; a single one of them
    // clears it. The escape and checked values do not count.
    const bool only_stops = p.inert && !p.press && !p.long_press && !p.drag_start;
    return interaction::Button{false, p.press, p.long_press, p.drag_start, p.escape, p.checked, only_stops};
  }
  Interaction operator()(const element::Switch& s) const { return interaction::Switch{s.on, s.toggle}; }
  Interaction operator()(const element::Checkbox& c) const {
    return interaction::Checkbox{c.checked, c.toggle};
  }
  Interaction operator()(const element::Radio& r) const { return interaction::Radio{r.selected, r.select}; }
  Interaction operator()(const element::ListItem& l) const { return interaction::ListItem{l.press}; }
  Interaction operator()(const element::IconButton& i) const { return interaction::IconButton{i.press}; }
  Interaction operator()(const element::TextEdit& t) const {
    const bool has_toggle = t.password_toggle.has_value();
    interaction::TextEdit out;
    out.align = t.align;
    // A reveal toggle makes the field a password field even when t.password is false. While
    // revealed is true, masked is false, whatever t.password says.
    out.password = t.password || has_toggle;
    out.masked = has_toggle ? !t.password_toggle->revealed : t.password;
    // With a reveal toggle the toggle decides whether the text is shown in clear.
    out.multiline_view = t.multiline && (has_toggle ? t.password_toggle->revealed : !t.password);
    out.select_on_focus = t.select_on_focus;
    out.size = t.size;
    out.on_change = t.on_change;
    out.submit = t.submit;
    if (has_toggle) out.toggle = t.password_toggle->message;
    out.text = t.text;
    return out;
  }
  Interaction operator()(const element::Slider& s) const {
    return interaction::Slider{false, s.value, kSliderThumb, s.on_change, s.on_release};
  }
  Interaction operator()(const element::VerticalSlider& s) const {
    // Differs from the horizontal form in the leading flag and in passing 0 where that one passes
    // kSliderThumb.
    return interaction::Slider{true, s.value, 0, s.on_change, s.on_release};
  }
  template <class Other>
  Interaction operator()(const Other&) const {
    return interaction::None{};
  }
};

}  // namespace

Interaction Interaction::from_element(const Element& element) {
  return std::visit(FromElement{}, element.node);
}

// Sliders, text fields and None fall through to nullopt. For a Button only the plain press is
// read, not its long press or drag start.
std::optional<Message> Interaction::press_message(const Interaction& i) {
  if (const auto* b = i.as<interaction::Button>()) return b->press;
  if (const auto* s = i.as<interaction::Switch>()) return s->message;
  if (const auto* c = i.as<interaction::Checkbox>()) return c->message;
  if (const auto* r = i.as<interaction::Radio>()) return r->message;
  if (const auto* l = i.as<interaction::ListItem>()) return l->message;
  if (const auto* b = i.as<interaction::IconButton>()) return b->message;
  return std::nullopt;
}

std::optional<Message> Interaction::change_message(const Interaction& i, std::string_view text) {
  const auto* t = i.as<interaction::TextEdit>();
  // The callback is tested before it is called, so a field without one yields nullopt, as does any
  // other kind.
  if (!t || !t->on_change) return std::nullopt;
  return t->on_change(std::string(text));
}

}  // namespace ovk
