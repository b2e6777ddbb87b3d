#pragma once
// The typed form of a pre-passed theme document, read from the JSON value tree with the document's
// exact rules for keys, defaults, positional forms and errors.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ovk/color.hpp"
#include "ovk/geometry.hpp"
#include "ovk/theme/types.hpp"

namespace ovk::theme::schema::raw {

// The JSON reader's error: a text naming the offending key, value or count and what was expected.
struct JsonError {
  std::string message;
};

struct RawPaint {
  struct Solid {
    Color color;
  };
  struct Linear {
    float angle_deg = 0;
    GradientSpace space = GradientSpace::LinearRgb;
    std::vector<ColorStop> stops;
  };
  struct Radial {
    Point center;
    float radius = 0;
    GradientSpace space = GradientSpace::LinearRgb;
    std::vector<ColorStop> stops;
  };
  std::variant<Solid, Linear, Radial> kind;
};

struct RawShadowsRef {
  struct Slot {
    std::string name;
  };
  struct List {
    std::vector<Shadow> shadows;
  };
  std::variant<Slot, List> kind;
};

struct RawSlot {
  struct Color {
    ovk::Color value;
  };
  // A gradient slot holds what a gradient paint holds (and its `meta`, kept beside the kind).
  using Linear = RawPaint::Linear;
  using Radial = RawPaint::Radial;
  struct Shadows {
    std::vector<Shadow> shadows;
  };
  struct Surface {
    RawPaint fill;
    std::optional<RawShadowsRef> shadows;
    std::vector<Shadow> inset_shadows;
  };
  struct Typography {
    theme::Typography value;
  };
  std::variant<Color, Linear, Radial, Shadows, Surface, Typography> kind;
  SlotMetadata meta;
};

struct RawThemeMeta {
  std::string id;
  std::string name;
};

struct RawFontSource {
  std::uint16_t weight = 0;
  FontStyle style = FontStyle::Normal;
  std::string path;
};

struct RawFontFamily {
  std::string name;
  std::vector<std::string> fallbacks;
  std::vector<RawFontSource> sources;
};

struct RawWallpaper {
  std::string path;
  WallpaperFit fit = WallpaperFit::Cover;
};

struct RawLauncher {
  std::string background;  // a colour text, parsed when the mode is compiled
  float border_radius = 0;
};

struct RawWindowControls {
  std::optional<std::string> bar_bg;
  std::optional<std::string> icon;
  std::optional<std::string> hover_bg;
  std::optional<std::string> pressed_bg;
  std::optional<std::string> close_hover_bg;
  std::optional<std::string> close_icon;
  std::optional<std::string> focus_ring;
};

struct RawMode {
  std::optional<RawWallpaper> wallpaper;
  std::optional<RawWallpaper> lockscreen;
  std::optional<RawLauncher> launcher;
  std::optional<RawWindowControls> window_controls;
  std::map<std::string, RawSlot> slots;
};

struct RawModes {
  RawMode light;
  RawMode dark;
};

struct RawThemeDocument {
  RawThemeMeta theme;
  std::map<std::string, RawFontFamily> fonts;
  RawModes modes;
};

std::expected<RawThemeDocument, JsonError> read_document(nlohmann::json root);
std::expected<RawSlot, JsonError> read_slot(nlohmann::json value);

}  // namespace ovk::theme::schema::raw
