#pragma once
// The small value types the view tree is made of.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "ovk/color.hpp"
#include "ovk/element/shared_fn.hpp"
#include "ovk/geometry.hpp"
#include "ovk/image.hpp"
#include "ovk/message.hpp"
#include "ovk/render/length.hpp"

namespace ovk::render {
class Canvas;
}
namespace ovk::theme {
struct Paint;
}

namespace ovk {

class GlContext;

// A widget key, a static text such as "launcher/search"; focus requests and popup anchors find laid-out
// widgets by it.
using WidgetId = const char*;

// Theme paints are immutable once compiled; a tree shares them. Empty means absent.
using PaintRef = std::shared_ptr<const theme::Paint>;

using TextChangeFn = SharedFn<std::optional<Message>(std::string)>;
using SliderFn = SharedFn<std::optional<Message>(float)>;

// The shapes of wp_cursor_shape_device_v1 in the protocol's order, numbered from 0.
enum class CursorShape : std::uint8_t {
  Default,
  ContextMenu,
  Help,
  Pointer,
  Progress,
  Wait,
  Cell,
  Crosshair,
  Text,
  VerticalText,
  Alias,
  Copy,
  Move,
  NoDrop,
  NotAllowed,
  Grab,
  Grabbing,
  EResize,
  NResize,
  NeResize,
  NwResize,
  SResize,
  SeResize,
  SwResize,
  WResize,
  EwResize,
  NsResize,
  NeswResize,
  NwseResize,
  ColResize,
  RowResize,
  AllScroll,
  ZoomIn,
  ZoomOut,
};
inline constexpr std::uint32_t kCursorShapeCount = 34;
// The protocol numbers its shapes from 1.
[[nodiscard]] constexpr std::uint32_t protocol_value(CursorShape s) {
  return static_cast<std::uint32_t>(s) + 1;
}

struct ButtonLabel {
  std::string text{};
};
struct ButtonIcon {
  ImageRef image{};
};
using ButtonContent = std::variant<ButtonLabel, ButtonIcon>;

// Any value above Text paints like Text.
enum class ButtonStyle : std::uint8_t { Primary = 0, Secondary = 1, Text = 2 };

enum class WindowControl : std::uint8_t { Minimize = 0, Maximize = 1, Restore = 2, Close = 3 };

enum class TextAlign : std::uint8_t { Start = 0, Center = 1, End = 2 };

struct FontSpec {
  std::string family{};
  std::uint16_t weight = 400;
  std::uint8_t style = 0;  // the theme's font style: 0 normal, 1 italic
  bool operator==(const FontSpec&) const = default;
};

struct RichTextLink {
  Message message{};
  std::size_t start = 0;  // byte offsets into the text, end exclusive
  std::size_t end = 0;
};

struct PasswordToggle {
  bool revealed = false;  // the password is shown in clear
  Message message{};      // sent when the eye icon is pressed
};

enum class ScrollAxis : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

// Application drawing. The GL form is handed the toolkit's GL context (ovk/gl_context.hpp), returns a
// texture name (0 for none) and is drawn only on the OpenGL ES canvas; the canvas form draws through the
// canvas operations.
using GlPaintFn = SharedFn<std::uint32_t(const GlContext&, Rect)>;
using CanvasPaintFn = SharedFn<void(render::Canvas&, Rect)>;
using PaintCallback = std::variant<GlPaintFn, CanvasPaintFn>;

enum class HAlign : std::uint8_t { Start = 0, Center = 1, End = 2, Stretch = 3 };
enum class VAlign : std::uint8_t { Start = 0, Center = 1, End = 2, Stretch = 3 };

struct StackOffset {
  float dx = 0;
  float dy = 0;
  bool operator==(const StackOffset&) const = default;
};

struct StackPlacement {
  bool absolute = false;
  Rect rect{};  // relative to the stack's origin; used when absolute
  float margin = 0;
  StackOffset offset{};  // added after alignment
  HAlign h_align = HAlign::Start;
  VAlign v_align = VAlign::Start;
  bool clip = false;
  Rect clip_rect{};  // relative to the stack's origin; used when clip
  bool operator==(const StackPlacement&) const = default;
};

struct Border {
  Color color{};
  float width = 0;
};

struct LengthSize {
  Length width{};
  Length height{};
};

}  // namespace ovk
