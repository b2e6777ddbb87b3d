/*
 * Models a theme as plain values and declares the functions that build it. A load function yields
 * one Theme with two ModeThemes, and each of these maps slot names to Slots, whose variant says
 * what sort of value the slot holds. A surface may point to its shadows by slot name, and that
 * name stays unresolved in the compiled theme, so whoever resolves the surface must look it up in
 * the same mode. Apart from ModeTheme and Theme, the structs compare member by member, floats
 * exactly.
 */
#pragma once
// The compiled, immutable theme and the operations that build it from a theme directory.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "ovk/color.hpp"
#include "ovk/geometry.hpp"
#include "ovk/theme/error.hpp"
#include "ovk/theme/types.hpp"

namespace ovk::theme {

namespace schema::raw {
// Declared but not defined, which is enough for the by-value parameters in the declarations below;
// code that calls the compile functions needs the full definitions.
struct RawMode;
struct RawSlot;
struct RawPaint;
}  // namespace schema::raw

// The vectors do not enforce this limit themselves; it has to hold before a Linear or Radial is
// filled.
inline constexpr std::size_t kMaxGradientStops = 64;

// A default Paint is a Solid, the first alternative of the variant.
struct Paint {
  struct Solid {
    Color color;
    bool operator==(const Solid&) const = default;
  };
  struct Linear {
    std::vector<ColorStop> stops;  // document order, at most 64
    float angle_deg = 0;
    GradientSpace space = GradientSpace::LinearRgb;
    bool operator==(const Linear&) const = default;
  };
  struct Radial {
    std::vector<ColorStop> stops;  // document order, at most 64
    Point center;
    float radius = 0;
    GradientSpace space = GradientSpace::LinearRgb;
    bool operator==(const Radial&) const = default;
  };
  std::variant<Solid, Linear, Radial> kind;
  bool operator==(const Paint&) const = default;
};

// None and an empty List are different values and compare unequal, although neither carries a
// shadow.
struct ShadowsRef {
  struct Slot {
    std::string name;  // a shadows slot of the same mode, looked up when the surface is resolved
    bool operator==(const Slot&) const = default;
  };
  struct List {
    std::vector<Shadow> shadows;
    bool operator==(const List&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  std::variant<Slot, List, None> kind;
  bool operator==(const ShadowsRef&) const = default;
};

struct SurfaceSlot {
  Paint fill;
  // Spelled out because a default ShadowsRef would hold its first alternative, a Slot with an
  // empty name, instead of None.
  ShadowsRef shadows{ShadowsRef::None{}};
  std::vector<Shadow> inset_shadows;
  bool operator==(const SurfaceSlot&) const = default;
};

struct Slot {
  struct Color {
    // Qualified because a bare Color in here would name the enclosing Slot::Color; the paint and
    // typography members below are qualified for the same reason.
    ovk::Color color;
    bool operator==(const Color&) const = default;
  };
  struct Paint {
    theme::Paint paint;
    bool operator==(const Paint&) const = default;
  };
  struct Shadows {
    std::vector<Shadow> shadows;
    bool operator==(const Shadows&) const = default;
  };
  struct Surface {
    SurfaceSlot surface;
    bool operator==(const Surface&) const = default;
  };
  struct Typography {
    theme::Typography typography;
    bool operator==(const Typography&) const = default;
  };
  std::variant<Color, Paint, Shadows, Surface, Typography> kind;
  // Takes part in equality: two slots that look the same but differ in a note are unequal.
  SlotMetadata meta;
  bool operator==(const Slot&) const = default;
};

// Slot names are looked up by string_view on every paint; the transparent hash avoids a copy.
struct SlotNameHash {
  using is_transparent = void;
  // The standard guarantees that a string and a string_view of the same characters hash alike, so
  // a view finds the stored key. The map's std::equal_to<> must stay transparent too, or lookup by
  // view stops compiling.
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using SlotMap = std::unordered_map<std::string, Slot, SlotNameHash, std::equal_to<>>;

struct WallpaperSource {
  std::filesystem::path path;  // absolute against the theme directory
  WallpaperFit fit = WallpaperFit::Cover;
  bool operator==(const WallpaperSource&) const = default;
};

struct LauncherStyle {
  Color background;
  float border_radius = 0;
  bool operator==(const LauncherStyle&) const = default;
};

struct WindowControls {
  Color bar_bg{1, 1, 1, 1};
  Color icon{0, 0, 0, 1};
  Color hover_bg{0, 0, 0, 0.08f};
  Color pressed_bg{0, 0, 0, 0.12f};
  Color close_hover_bg{0.92f, 0.18f, 0.18f, 0.9f};
  Color close_icon{1, 1, 1, 1};
  // The bytes 4, 217 and 254 as fractions of 255, about 0.016, 0.851 and 0.996.
  Color focus_ring{4.0f / 255.0f, 217.0f / 255.0f, 254.0f / 255.0f, 1};
  bool operator==(const WindowControls&) const = default;
};

struct ModeTheme {
  std::optional<WallpaperSource> wallpaper;
  std::optional<WallpaperSource> lockscreen;
  std::optional<LauncherStyle> launcher;
  std::optional<WindowControls> window_controls;
  SlotMap slots;
};

struct FontSource {
  std::filesystem::path path;
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;
  bool operator==(const FontSource&) const = default;
};

struct FontFamily {
  std::string name;
  std::vector<std::string> fallbacks;
  std::vector<FontSource> sources;
  bool operator==(const FontFamily&) const = default;
};

struct Theme {
  std::string id;
  std::string name;
  std::optional<std::filesystem::path> dir;  // absent only for the built-in fallback
  std::array<ModeTheme, 2> modes;            // indexed by ThemeMode
  std::map<std::string, FontFamily> fonts;   // by family key

  // The enum value is the index, Light 0 and Dark 1, and is not range-checked; a third mode would
  // need a larger array.
  [[nodiscard]] const ModeTheme& mode(ThemeMode m) const { return modes[static_cast<std::size_t>(m)]; }
};

// Loads and compiles `<dir>/theme.json`.
std::expected<Theme, ThemeError> load_theme_file(const std::filesystem::path& dir);
// Same as load_theme_file, from document bytes already in memory (`dir` resolves relative paths).
std::expected<Theme, ThemeError> load_theme_bytes(const std::filesystem::path& dir, std::string_view bytes);

// `dir` is optional because the built-in fallback theme has no directory. This step can report a
// ThemeError, while compile_slot and compile_paint return bare values.
std::expected<ModeTheme, ThemeError> compile_mode(const std::optional<std::filesystem::path>& dir,
                                                  schema::raw::RawMode raw);
Slot compile_slot(schema::raw::RawSlot raw);
Paint compile_paint(schema::raw::RawPaint raw);

}  // namespace ovk::theme
