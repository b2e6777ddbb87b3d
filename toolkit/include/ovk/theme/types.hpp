#pragma once
#include "ovk/render/font_registry.hpp"
// Value types that a theme document's typed records and the compiled theme share unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "ovk/color.hpp"
#include "ovk/geometry.hpp"

namespace ovk::theme {

enum class ThemeMode : std::uint8_t { Light = 0, Dark = 1 };
enum class GradientSpace : std::uint8_t { Srgb = 0, LinearRgb = 1, Oklab = 2 };
enum class BlendMode : std::uint8_t { Normal = 0, PlusLighter = 1, Overlay = 2, Multiply = 3, Screen = 4 };
// One style type for theme documents and canvases.
using FontStyle = ovk::FontStyle;
enum class TextTransform : std::uint8_t { None = 0, Uppercase = 1, Lowercase = 2, Capitalize = 3 };
enum class TextDecoration : std::uint8_t { None = 0, Underline = 1, Strikethrough = 2 };
enum class WallpaperFit : std::uint8_t { Cover = 0, Contain = 1, Stretch = 2, Center = 3, Tile = 4 };

// "Normal" or "Italic", as the font loader prints it.
const char* to_string(FontStyle style);

struct ColorStop {
  Color color;
  float pos = 0;
  bool operator==(const ColorStop&) const = default;
};

struct Shadow {
  Point offset;
  float blur = 0;
  float spread = 0;
  Color color;
  BlendMode blend = BlendMode::Normal;
  bool operator==(const Shadow&) const = default;
};

// Descriptive texts a slot carries; nothing reads them.
struct SlotMetadata {
  std::optional<std::string> semantic;
  std::optional<std::string> fluent;
  std::optional<std::string> usage;
  std::optional<std::string> note;
  bool operator==(const SlotMetadata&) const = default;
};

struct LineHeight {
  struct Px {
    float px;
    bool operator==(const Px&) const = default;
  };
  struct Multiplier {
    float mul;
    bool operator==(const Multiplier&) const = default;
  };
  std::variant<Px, Multiplier> kind;
  bool operator==(const LineHeight&) const = default;
};

// A typography slot exactly as written; stored but never looked up.
struct Typography {
  std::string family_ref;
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;
  float size = 0;
  LineHeight line_height;
  float letter_spacing = 0;
  TextTransform transform = TextTransform::None;
  TextDecoration decoration = TextDecoration::None;
  std::optional<std::string> color;  // kept as text, never parsed
  bool operator==(const Typography&) const = default;
};

}  // namespace ovk::theme
