#pragma once
// A small software canvas with the gallery fixture theme active, and pixel probes on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ovk/render/canvas.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/palette.hpp"
#include "render/pixels.hpp"

namespace ovk::widgets_test {

inline void use_gallery_theme(bool dark = false) {
  auto t = theme::load_theme_file(std::string(OVK_TEST_FIXTURES) + "/widgets/gallery");
  ASSERT_TRUE(t.has_value());
  theme::active::set_theme(std::move(*t));
  theme::active::set_dark(dark);
}

// 412 px wide, so that responsive sizes equal their design sizes.
class CanvasTest : public ::testing::Test {
 protected:
  // In the constructor, so that members of derived fixtures already read the fixture theme.
  CanvasTest() { use_gallery_theme(); }
  ~CanvasTest() override { theme::active::testing::reset(); }

  render::Canvas canvas{render::SoftwareCanvas(412, 800)};

  [[nodiscard]] testing::Px at(float x, float y) const {
    return testing::pixel(*canvas.software(), std::uint32_t(x), std::uint32_t(y));
  }
};

// Premultiplied bytes of an opaque colour, or of a colour over nothing.
inline testing::Px bytes(Color c) {
  auto b = [&](float v) { return std::uint8_t(std::lround(std::clamp(v * c.a, 0.0f, 1.0f) * 255)); };
  return {b(c.r), b(c.g), b(c.b), std::uint8_t(std::lround(c.a * 255))};
}

inline bool near(testing::Px a, testing::Px b, int tol = 3) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > tol) return false;
  return true;
}

}  // namespace ovk::widgets_test
