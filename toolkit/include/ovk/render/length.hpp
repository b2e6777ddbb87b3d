#pragma once
// Seam: the full length model (resolution, responsive sizes) is built with the view tree.
#include <optional>

namespace ovk::render {

enum class LengthUnit { Px, Vw, Vh, Vmin, Vmax, Orient, Rem, Scaled };

struct Length {
  LengthUnit unit = LengthUnit::Px;
  float value = 0;
  float value2 = 0;  // the landscape value of an Orient length
  std::optional<float> min;
  std::optional<float> max;

  static Length px(float v) { return Length{LengthUnit::Px, v, 0, {}, {}}; }
};

}  // namespace ovk::render

namespace ovk {
using render::Length;
using render::LengthUnit;
}  // namespace ovk
