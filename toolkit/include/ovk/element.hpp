#pragma once
// The view tree: what a surface shows, as plain data. Containers own their children, leaves carry their
// texts, images, colours and the application messages they send when used. The toolkit never changes a tree
// it was given; a new view is a new tree.
//
// Each kind is a plain value; the layout kinds double as their builders (their defaults are the builders'),
// and absent optional sizes stand for the widget's responsive default.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "ovk/color.hpp"
#include "ovk/element/box.hpp"
#include "ovk/element/types.hpp"
#include "ovk/geometry.hpp"
#include "ovk/message.hpp"
#include "ovk/render/length.hpp"

namespace ovk {

struct Element;
struct StackChild;

namespace element {

struct Button {
  ButtonContent content{};
  std::optional<std::string> tooltip{};
  std::optional<Message> press{};
  std::optional<Message> long_press{};
  std::optional<Message> drag_start{};
  std::optional<WidgetId> key{};
  std::optional<Length> icon_size{};
  std::optional<Length> font_size{};
  std::optional<Length> height{};
  std::optional<Length> width{};
  bool focusable = true;
  bool repeat = false;
  ButtonStyle style = ButtonStyle::Primary;
  std::optional<CursorShape> cursor{};
  // The accessible name; absent: a Label button's text, an Icon button's tooltip.
  std::optional<std::string> accessible_label{};
};

struct Container {
  std::optional<std::string> surface{};  // theme surface slot; wins over background when it resolves
  PaintRef background{};
  std::optional<Border> border{};
  std::optional<float> max_width{};  // canvas px
  Box<Element> child{};
  CornerRadii radii{};
  Length padding_top = Length::px(0);
  Length padding_right = Length::px(0);
  Length padding_bottom = Length::px(0);
  Length padding_left = Length::px(0);
  float opacity = 1;
  bool disabled = false;
};

struct TextEdit {
  std::string placeholder{};
  std::string text{};
  std::optional<PasswordToggle> password_toggle{};
  std::optional<Message> submit{};
  TextChangeFn on_change{};
  std::optional<WidgetId> key{};
  std::optional<Length> width{};
  std::optional<Length> size{};  // font size
  std::optional<Length> height{};
  std::uint32_t rows = 1;
  bool password = false;
  bool multiline = false;
  bool frameless = false;
  bool select_on_focus = false;
  bool skip_focus = false;
  TextAlign align = TextAlign::Start;
  std::optional<CursorShape> cursor{};
};

struct Image {
  std::optional<LengthSize> size{};
  ImageRef pixels{};
  std::optional<Length> extent{};  // sizes the image by the viewport's orientation
  float opacity = 1;
  // The accessible name of a picture that says something by itself; absent: an unnamed image.
  std::optional<std::string> accessible_label{};
};

struct Column {
  // The child lists have no `{}`: clang checks a default member initialiser where it is written, while
  // Element and StackChild are still incomplete, and refuses it. An omitted list starts empty all the same.
  std::vector<Element> children;
  Length spacing = Length::px(0);
  Length padding = Length::px(0);
  std::optional<Length> max_width{};
  bool center_x = true;
  bool center_y = false;
  bool hug = false;

  Column& push(Element child) &;
  Column&& push(Element child) &&;
};

struct Row {
  std::vector<Element> children;
  Length spacing = Length::px(0);
  Length padding = Length::px(0);
  bool justify_end = false;
  bool align_top = false;
  bool stretch = false;
  bool shrink = true;

  Row& push(Element child) &;
  Row&& push(Element child) &&;
};

struct Stack {
  std::vector<StackChild> children;
  bool hug = false;

  // Aligned, margin 0, offset (0, 0), not absolute, no clip.
  Stack& push(Element child, HAlign h, VAlign v) &;
  Stack&& push(Element child, HAlign h, VAlign v) &&;
  Stack& push_placed(Element child, StackPlacement placement) &;
  Stack&& push_placed(Element child, StackPlacement placement) &&;
};

struct Text {
  std::string text{};
  std::optional<FontSpec> font{};
  Color color{};
  Length size = Length::px(16);
  float line_height = 1.0f;  // multiplies the font's line step
  bool wrap = false;
  bool ellipsis = false;
  TextAlign align = TextAlign::Start;
  // With `wrap`: at most this many lines, and no more than the rectangle's height holds (one at least);
  // the last one shown ends in "..." when text is left over. 0: no limit.
  std::uint32_t max_lines = 0;
};

struct RichText {
  std::string text{};
  std::vector<RichTextLink> links{};
  std::optional<FontSpec> font{};
  Color color{};
  Color link_color{};
  Length size = Length::px(16);
};

struct Spacer {
  std::optional<Length> height{};
  std::optional<Length> width{};
  std::uint32_t weight = 1;  // shares of the leftover space when the size along the axis is absent
};

struct Scroll {
  Box<Element> child{};
  ScrollAxis axis = ScrollAxis::Vertical;
};

struct Clip {
  std::optional<float> width{};   // canvas px; absent: the available width
  std::optional<float> height{};  // canvas px; absent: the child's height
  Box<Element> child{};
  float fade_bottom = 0;  // px
  bool viewport = false;  // lengths inside resolve against the box
};

struct WrapGrid {
  std::optional<std::uint32_t> max_columns{};
  std::vector<Element> children;
  std::uint32_t columns = 1;
  Length column_spacing = Length::px(0);
  Length row_spacing = Length::px(0);
  Length padding = Length::px(0);
  std::optional<Length> cell_width{};
  bool center_last_row = false;

  // The given column count, and the spacing for both axes.
  [[nodiscard]] static WrapGrid make(std::uint32_t columns, Length spacing);
  WrapGrid& push(Element child) &;
  WrapGrid&& push(Element child) &&;
};

struct Slider {
  PaintRef track_paint{};  // when present, paints the whole track in place of both slots
  const char* track_slot = "";
  const char* fill_slot = "";
  SliderFn on_change{};
  SliderFn on_release{};
  float value = 0;  // 0 to 1
  bool ring_thumb = false;
  std::optional<std::string> accessible_label{};
};

struct VerticalSlider {
  SliderFn on_change{};
  SliderFn on_release{};
  const char* track_slot = "";
  const char* fill_slot = "";
  float value = 0;
  Length width = render::responsive_px(56);
  Length height = render::responsive_px(160);
  std::optional<std::string> accessible_label{};
};

struct Switch {
  std::optional<std::string> label{};
  std::optional<Message> toggle{};
  std::optional<WidgetId> key{};
  std::optional<Length> height{};
  bool on = false;
};

struct Divider {
  std::optional<Length> thickness{};
  std::optional<Length> margin{};
  Color color{};
};

struct ProgressBar {
  Color color{};       // the filled part
  float fraction = 0;  // not clamped
};

struct Checkbox {
  std::optional<std::string> label{};
  std::optional<Message> toggle{};
  std::optional<WidgetId> key{};
  bool checked = false;
};

struct Radio {
  std::optional<std::string> label{};
  std::optional<Message> select{};
  std::optional<WidgetId> key{};
  std::optional<Length> height{};
  bool selected = false;
};

struct ListItem {
  std::string title{};
  std::optional<std::string> subtitle{};
  std::optional<std::string> trailing{};
  std::optional<Message> press{};
  std::optional<ImageRef> trailing_icon{};
  std::optional<WidgetId> key{};
  std::optional<ImageRef> leading_icon{};
  std::optional<Length> padding{};
  std::optional<Length> height{};
  std::optional<Length> font_size{};
  bool selected = false;
};

struct IconButton {
  std::optional<WidgetId> key{};
  std::optional<Message> press{};
  float size = 0;  // px; 0 or less: the responsive default
  WindowControl control = WindowControl::Close;
  bool focusable = true;
};

struct Pressable {
  std::optional<WidgetId> key{};
  Box<Element> child{};
  std::optional<Message> press{};
  std::optional<Message> long_press{};
  std::optional<Message> drag_start{};
  std::optional<Message> escape{};
  std::optional<CursorShape> cursor{};
  // Records the widget even without messages, so presses stop here. Without a press, long press or drag
  // start it has nothing to do when pressed, and assistive technology meets a plain container.
  bool inert = false;
  std::optional<std::string> accessible_label{};
  // Present for a toggle: whether it is on now. Assistive technology hears it as checked.
  std::optional<bool> checked{};
};

struct Expanded {
  Box<Element> child{};
  std::uint32_t weight = 1;
};

struct Anchored {
  Box<Element> child{};
  WidgetId anchor = "";
  float gap = 0;  // px
};

struct Spinner {
  Color color{};    // the arc
  float phase = 0;  // turns
  float size = 0;   // px; 0 or less: the responsive default
  float stroke = 3;
};

struct CustomPaint {
  PaintCallback paint{};
  float width = 0;
  float height = 0;
  float opacity = 1;
};

struct Centered {
  std::vector<Element> children;
  float fraction = 1;  // of the width, per child box
  float gap = 0;       // px
  float offset_x = 0;  // px
};

}  // namespace element

template <class T, class Variant>
inline constexpr bool is_alternative_v = false;
template <class T, class... Ts>
inline constexpr bool is_alternative_v<T, std::variant<Ts...>> = (std::same_as<T, Ts> || ...);

// The order of the kinds is fixed: measuring, painting and interactions switch over it.
using ElementNode =
    std::variant<element::Button, element::Container, element::TextEdit, element::Image, element::Column,
                 element::Row, element::Stack, element::Text, element::RichText, element::Spacer,
                 element::Scroll, element::Clip, element::WrapGrid, element::Slider, element::VerticalSlider,
                 element::Switch, element::Divider, element::ProgressBar, element::Checkbox, element::Radio,
                 element::ListItem, element::IconButton, element::Pressable, element::Expanded,
                 element::Anchored, element::Spinner, element::CustomPaint, element::Centered>;

template <class K>
concept ElementKind = is_alternative_v<std::remove_cvref_t<K>, ElementNode>;

struct Element {
  using Node = ElementNode;

  enum class Kind : std::uint8_t {
    Button,
    Container,
    TextEdit,
    Image,
    Column,
    Row,
    Stack,
    Text,
    RichText,
    Spacer,
    Scroll,
    Clip,
    WrapGrid,
    Slider,
    VerticalSlider,
    Switch,
    Divider,
    ProgressBar,
    Checkbox,
    Radio,
    ListItem,
    IconButton,
    Pressable,
    Expanded,
    Anchored,
    Spinner,
    CustomPaint,
    Centered,
  };
  static constexpr std::size_t kKindCount = std::variant_size_v<Node>;

  // An empty element: a spacer without size or weight, which takes no room. Defined below StackChild:
  // making the node needs every kind complete, a stack's children included.
  Element();

  // Every kind converts into an element, so builders and kinds can be passed where an Element is wanted.
  template <ElementKind K>
  Element(K&& kind) : node(std::forward<K>(kind)) {}  // NOLINT: implicit on purpose

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(node.index()); }

  // The kind's fields when this element is of kind K, else nullptr.
  template <class K>
  [[nodiscard]] const K* as() const {
    return std::get_if<K>(&node);
  }

  // The intrinsic size of this element for an available width (which may be infinite), in canvas pixels.
  // Draws nothing and keeps no state.
  struct Size {
    float width = 0;
    float height = 0;
    bool operator==(const Size&) const = default;
  };
  [[nodiscard]] Size measure(render::Canvas& canvas, float available_width) const;

  Node node;
};

static_assert(Element::kKindCount == 28);

// One child of a stack and where it goes.
struct StackChild {
  Element element;
  StackPlacement placement;
};

inline Element::Element() : node(element::Spacer{std::nullopt, std::nullopt, 0}) {}

}  // namespace ovk
