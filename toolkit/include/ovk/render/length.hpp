#pragma once
// Sizes in a view tree: a number with a unit, resolved to pixels only when a canvas is painted, so one tree
// follows the surface size, the orientation, the output scale and the user's text scale.
#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>

namespace ovk::render {

// The order is the unit's number.
enum class LengthUnit : std::uint8_t { Px, Vw, Vh, Vmin, Vmax, Orient, Rem, Scaled };

// What a length reads of the canvas it is resolved against. A canvas type makes itself usable with
// `Length::resolve` by offering `LengthContext length_context(const Canvas&)` next to it.
struct LengthContext {
  float width = 0;   // canvas pixels
  float height = 0;  // canvas pixels
  // Present on offscreen layers: lengths resolve against this size instead of the canvas size.
  std::optional<std::pair<float, float>> viewport_override;
  float device_scale = 1;  // the surface's buffer scale
};

template <class C>
concept LengthTarget = requires(const C& c) {
  { length_context(c) } -> std::same_as<LengthContext>;
};

// The side of the viewport a responsive size is designed for.
inline constexpr float REFERENCE_WIDTH = 412.0f;

struct Length {
  LengthUnit unit = LengthUnit::Px;
  float value = 0;
  float landscape_value = 0;  // read by Orient only
  std::optional<float> min;   // lower bound of the resolved pixels
  std::optional<float> max;   // upper bound of the resolved pixels

  static constexpr Length px(float v) { return Length{LengthUnit::Px, v, 0, {}, {}}; }
  static constexpr Length vw(float v) { return Length{LengthUnit::Vw, v, 0, {}, {}}; }
  static constexpr Length vh(float v) { return Length{LengthUnit::Vh, v, 0, {}, {}}; }
  static constexpr Length vmin(float v) { return Length{LengthUnit::Vmin, v, 0, {}, {}}; }
  static constexpr Length vmax(float v) { return Length{LengthUnit::Vmax, v, 0, {}, {}}; }
  // Percent of the width in portrait, percent of the height in landscape.
  static constexpr Length orient(float portrait, float landscape) {
    return Length{LengthUnit::Orient, portrait, landscape, {}, {}};
  }
  static constexpr Length rem(float v) { return Length{LengthUnit::Rem, v, 0, {}, {}}; }
  static constexpr Length scaled(float v) { return Length{LengthUnit::Scaled, v, 0, {}, {}}; }

  [[nodiscard]] constexpr Length with_min(float v) const {
    Length l = *this;
    l.min = v;
    return l;
  }
  [[nodiscard]] constexpr Length with_max(float v) const {
    Length l = *this;
    l.max = v;
    return l;
  }

  // Canvas pixels, for every geometric size.
  [[nodiscard]] float resolve(const LengthContext& ctx) const;
  // Logical pixels of a font size, text scale included; the canvas applies its device scale itself.
  [[nodiscard]] float resolve_font(const LengthContext& ctx) const;

  template <LengthTarget C>
  [[nodiscard]] float resolve(const C& canvas) const {
    return resolve(length_context(canvas));
  }
  template <LengthTarget C>
  [[nodiscard]] float resolve_font(const C& canvas) const {
    return resolve_font(length_context(canvas));
  }

  bool operator==(const Length&) const = default;
};

// The responsive length of a design size: it follows the smaller viewport side relative to
// REFERENCE_WIDTH and stays within 0.7 to 1.5 times the design size.
[[nodiscard]] Length responsive_px(float design_px);
[[nodiscard]] float responsive_px(const LengthContext& ctx, float design_px);
[[nodiscard]] float responsive_font_px(const LengthContext& ctx, float design_px);

template <LengthTarget C>
[[nodiscard]] float responsive_px(const C& canvas, float design_px) {
  return responsive_px(length_context(canvas), design_px);
}
template <LengthTarget C>
[[nodiscard]] float responsive_font_px(const C& canvas, float design_px) {
  return responsive_font_px(length_context(canvas), design_px);
}

// Process-wide scales, both 1.0 at start. The run loop writes them on the loop thread (the UI scale at every
// configure and scale change of the main surface, the text scale from the desktop setting); layout and paint
// read them at every pass. They are atomics so that a reader on another thread never tears a value.
[[nodiscard]] float ui_scale();
void set_ui_scale(float scale);
[[nodiscard]] float text_scale();
// Keeps the text scale within 0.5 to 3.0; a value that is not a number leaves it unchanged.
void set_text_scale(float scale);

}  // namespace ovk::render

namespace ovk {
using render::Length;
using render::LengthUnit;
}  // namespace ovk
