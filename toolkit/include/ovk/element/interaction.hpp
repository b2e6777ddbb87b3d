#pragma once
// What using a laid-out widget does, derived from its element. Input handling and the accessibility tree read
// it; its kind is also the widget's accessibility role. Messages are clones of the element's, callables are
// shared with the tree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ovk/element.hpp"

namespace ovk {

namespace interaction {
struct None {};
struct Button {
  bool repeat = false;
  std::optional<Message> press{};
  std::optional<Message> long_press{};
  std::optional<Message> drag_start{};
  std::optional<Message> escape{};
  std::optional<bool> checked{};  // a toggle's state, when the button is one
  // An inert pressable with no press, long press or drag start: it only keeps presses from what lies
  // beneath (and may take Escape). Pressing it does nothing, so it promises no action; a label button
  // without a press is not one of these, but a disabled button.
  bool only_stops_presses = false;
};
struct Switch {
  bool on = false;
  std::optional<Message> message{};
};
struct Checkbox {
  bool checked = false;
  std::optional<Message> message{};
};
struct Radio {
  bool selected = false;
  std::optional<Message> message{};
};
struct ListItem {
  std::optional<Message> message{};
};
struct IconButton {
  std::optional<Message> message{};
};
struct TextEdit {
  TextAlign align = TextAlign::Start;
  bool password = false;        // masked, or has a reveal toggle
  bool masked = false;          // the text shows as bullets now (a password not revealed)
  bool multiline_view = false;  // multi-line and shown in clear
  bool select_on_focus = false;
  std::optional<Length> size{};
  TextChangeFn on_change{};
  std::optional<Message> submit{};
  std::optional<Message> toggle{};  // the reveal toggle's message
  std::string text{};
};
struct Slider {
  bool vertical = false;
  float value = 0;
  float thumb = 0;  // thumb diameter in px used to map positions to values
  SliderFn on_change{};
  SliderFn on_release{};
};
}  // namespace interaction

using InteractionVariant = std::variant<interaction::None, interaction::Button, interaction::Switch,
                                        interaction::Checkbox, interaction::Radio, interaction::ListItem,
                                        interaction::IconButton, interaction::TextEdit, interaction::Slider>;

template <class K>
concept InteractionKind = is_alternative_v<std::remove_cvref_t<K>, InteractionVariant>;

class Interaction {
 public:
  using Variant = InteractionVariant;
  // One byte; also the accessibility role.
  enum class Kind : std::uint8_t {
    None = 0,
    Button = 1,
    Switch = 2,
    Checkbox = 3,
    Radio = 4,
    ListItem = 5,
    IconButton = 6,
    TextEdit = 7,
    Slider = 8,
  };

  Interaction() = default;
  template <InteractionKind K>
  Interaction(K&& kind) : value(std::forward<K>(kind)) {}  // NOLINT: implicit on purpose

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(value.index()); }
  template <class K>
  [[nodiscard]] const K* as() const {
    return std::get_if<K>(&value);
  }

  // The interaction of an element; kinds that are not interactive give None.
  [[nodiscard]] static Interaction from_element(const Element& element);
  // The message of a tap, a key activation or an accessibility click: the first message of a Button, Switch,
  // Checkbox, Radio, ListItem or IconButton; absent for every other kind.
  [[nodiscard]] static std::optional<Message> press_message(const Interaction& interaction);
  // A text field's change: its callable with an owned copy of the text; absent without one.
  [[nodiscard]] static std::optional<Message> change_message(const Interaction& interaction,
                                                             std::string_view text);

  Variant value{};
};

// The horizontal slider's thumb before layout replaces it by the resolved responsive size.
inline constexpr float kSliderThumb = 24.0f;

}  // namespace ovk
