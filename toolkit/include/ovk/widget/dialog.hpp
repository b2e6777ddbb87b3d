#pragma once
// A dialog over a whole surface: a dimmed scrim and, centred on it, a rounded card with a title, a
// message, an optional body and a row of actions. It converts into an ordinary element tree; measuring,
// layout, painting, presses and Escape are then the generic machinery's.
#include <optional>
#include <string>
#include <vector>

#include "ovk/element.hpp"
#include "ovk/message.hpp"
#include "ovk/render/length.hpp"

namespace ovk::widget::dialog {

class Dialog {
 public:
  // No parts, modal, the responsive 480 px width.
  Dialog();

  Dialog&& title(std::string text) &&;
  Dialog&& message(std::string text) &&;
  // Sent when the scrim around the card is pressed; only a non-modal dialog may have it. `name` says what
  // the press does ("Cancel"): a screen reader meets the scrim as a button called so.
  Dialog&& dismiss_on_scrim(Message m, std::string name) &&;
  // Sent by the Escape key while the dialog is shown.
  Dialog&& on_escape(Message m) &&;
  Dialog&& width(Length w) &&;
  Dialog&& modal(bool on) &&;
  Dialog&& action(Element e) &&;
  // Replaces a previous body.
  Dialog&& body(Element e) &&;

  // The Stack of scrim and centred card. A modal dialog with a scrim message is a programming error and
  // stops the program.
  [[nodiscard]] Element into_element() &&;
  operator Element() && { return std::move(*this).into_element(); }  // NOLINT: implicit on purpose

 private:
  std::vector<Element> actions_;
  std::optional<std::string> title_;
  std::optional<std::string> message_;
  std::optional<Message> dismiss_on_scrim_;
  std::string scrim_name_;
  std::optional<Message> on_escape_;
  std::optional<Element> body_;
  Length width_;
  bool modal_ = true;
};

}  // namespace ovk::widget::dialog
