// A container's opacity reaches what its Clip and Scroll children draw into their offscreen layers once:
// the layer starts with the canvas's opacity and draws at it, and the blit back adds nothing. The full
// repaint a surface gets, on the GPU canvas and on the software one, must agree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gles/full_repaint.hpp"
#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk {
namespace {

namespace e = element;

constexpr std::uint32_t kW = 60, kH = 40;

// Opaque white, `height` pixels high.
Element block(float height) {
  return e::Container{
      .background = std::make_shared<const theme::Paint>(theme::Paint{theme::Paint::Solid{Color{1, 1, 1, 1}}}),
      .child = e::Spacer{Length::px(height), std::nullopt, 1}};
}
Element clipped(Element child) { return e::Clip{.child = std::move(child)}; }
Element scrolled(Element child) { return e::Scroll{.child = std::move(child)}; }

struct LayerCase {
  std::string name;
  Element (*make)();
  int alpha;  // of the white block, premultiplied, in the middle of the surface
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

// `child` inside a container at opacity kPercent / 100.
template <int kPercent>
Element faded(Element child) {
  return e::Container{.child = std::move(child), .opacity = float(kPercent) / 100};
}

const LayerCase kCases[] = {
    {"Clip", [] { return faded<50>(clipped(block(kH))); }, 128},
    {"Scroll", [] { return faded<50>(scrolled(block(2 * kH))); }, 128},
    {"ClipInsideScroll", [] { return faded<50>(scrolled(clipped(block(kH)))); }, 128},
    // Opacity set inside a layer multiplies with the one outside it, still once each.
    {"FadedInsideAFadedClip", [] { return faded<50>(clipped(faded<50>(block(kH)))); }, 64},
};

class LayerOpacity : public ::testing::TestWithParam<LayerCase> {
 protected:
  // A real theme, so the fallback notice does not paint over the probe.
  void SetUp() override {
    auto theme = theme::load_theme_file(OVK_SHIPPED_THEMES_DIR "/default");
    ASSERT_TRUE(theme.has_value());
    theme::active::set_theme(std::move(*theme));
  }
  void TearDown() override { theme::active::testing::reset(); }
  static int alpha_at_centre(const std::vector<std::uint8_t>& px) {
    return px[(std::size_t(kH / 2) * kW + kW / 2) * 4 + 3];
  }
};

TEST_P(LayerOpacity, IsAppliedOnceOnBothCanvases) {
  const LayerCase& c = GetParam();
  render::Canvas software(render::SoftwareCanvas(kW, kH));
  EXPECT_NEAR(alpha_at_centre(testing::full_repaint(software, c.make(), kW, kH)), c.alpha, 1) << "software";

  testing::SurfacelessGl* gl = testing::SurfacelessGl::get();
  if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  render::Canvas gpu(render::GlesCanvas(gl->fns(), gl->gles3(), kW, kH));
  EXPECT_NEAR(alpha_at_centre(testing::full_repaint(gpu, c.make(), kW, kH)), c.alpha, 1) << "GLES";
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerOpacity, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayerCase>& i) { return i.param.name; });

}  // namespace
}  // namespace ovk
