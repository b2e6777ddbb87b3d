// Icon labels in a wrap grid, as the launcher and the home pages build them: each label is laid out at
// its cell's width and, when its text is longer, drawn shortened with "..." inside that width, on the
// software canvas and on the GPU canvas alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "layout/fixtures.hpp"
#include "ovk/render/gles_canvas.hpp"

namespace ovk::layout_test {
namespace {

enum class Backend { Software, Gles };

std::string name_of(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Software ? "Software" : "Gles";
}

class IconLabels : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Gles && !testing::SurfacelessGl::get())
      OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  }

  render::Canvas make(std::uint32_t w, std::uint32_t h) {
    if (GetParam() == Backend::Software) return render::Canvas(render::SoftwareCanvas(w, h));
    testing::SurfacelessGl* gl = testing::SurfacelessGl::get();
    return render::Canvas(render::GlesCanvas(gl->fns(), gl->gles3(), w, h));
  }

  // Straight alpha of every pixel, rows top to bottom.
  static std::vector<std::uint8_t> alpha(render::Canvas& c) {
    std::vector<std::uint8_t> rgba;
    if (auto* sw = c.software())
      rgba.assign(sw->pixels().begin(), sw->pixels().end());
    else
      rgba = c.gles()->read_pixels();
    std::vector<std::uint8_t> out(rgba.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = rgba[i * 4 + 3];
    return out;
  }
};

// A launcher cell: a fixed square where the icon goes, the name under it, centred and shortened.
Element cell(std::string name, float icon, float label_px) {
  element::Text label;
  label.text = std::move(name);
  label.size = Length::px(label_px);
  label.color = Color{0, 0, 0, 1};
  label.ellipsis = true;
  label.align = TextAlign::Center;
  element::Column col;
  col.spacing = Length::px(label_px / 2);
  col.push(element::Spacer{Length::px(icon), Length::px(icon), 1});
  col.push(std::move(label));
  return col;
}

TEST_P(IconLabels, EachLabelIsDrawnInsideItsCellAndShortenedThere) {
  // The launcher's grid on a 1080 px wide phone: five columns share 954 px after four 63 px gaps.
  struct Case {
    const char* what;
    float x, width, spacing, icon, label_px;
  };
  const Case cases[] = {
      {"1080 wide", 63, 954, 63, 140, 20},
      {"720 wide", 42, 636, 42, 94, 13},
  };
  struct Label {
    std::string name;
    bool fits;  // in the cells of both cases
  };
  const std::vector<Label> labels = {{"Atlas Weather 182", false}, {"Beacon Calendar 131", false},
                                     {"Beacon Clock 157", false},  {"Mail", true},
                                     {"Beacon Files 235", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    element::WrapGrid grid = element::WrapGrid::make(5, Length::px(c.spacing));
    for (const auto& l : labels) grid.push(cell(l.name, c.icon, c.label_px));
    const auto W = static_cast<std::uint32_t>(c.x + c.width + c.x);
    const auto H = static_cast<std::uint32_t>(c.icon * 2);
    render::Canvas canvas = make(W, H);
    Pass pass;
    pass.run(grid, canvas, Rect{c.x, 0, c.width, float(H)});

    const float cw = (c.width - 4 * c.spacing) / 5;
    ASSERT_EQ(pass.layout.passive_nodes.size(), labels.size());
    const auto a = alpha(canvas);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(labels[i].name);
      const Rect box = pass.layout.passive_nodes[i].rect;
      const float left = c.x + float(i) * (cw + c.spacing);
      if (labels[i].fits) {
        EXPECT_GT(box.x, left) << "a short label is centred in its cell";
        EXPECT_LT(box.x + box.width, left + cw);
      } else {
        EXPECT_FLOAT_EQ(box.x, left);
        EXPECT_FLOAT_EQ(box.width, cw) << "a long label takes its whole cell";
      }
      // The label's ink: the columns that hold any of it over the label's rows, from the middle of the
      // gap on its left to the middle of the gap on its right.
      const int from = int(left - c.spacing / 2), to = int(left + cw + c.spacing / 2);
      int ink_left = -1, ink_right = -1;
      for (int x = from; x < to; ++x)
        for (auto y = std::uint32_t(box.y); y < std::uint32_t(box.y + box.height) && y < H; ++y)
          if (a[std::size_t(y) * W + std::size_t(x)] > 40) {
            if (ink_left < 0) ink_left = x;
            ink_right = x;
            break;
          }
      ASSERT_GE(ink_left, 0) << "nothing drawn";
      EXPECT_GE(ink_left, int(left)) << "ink left of the cell";
      EXPECT_LE(ink_right, int(left + cw)) << "ink right of the cell";
      if (!labels[i].fits) {
        EXPECT_GT(ink_right - ink_left, int(cw * 0.6f)) << "shortened far more than needed";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, IconLabels, ::testing::Values(Backend::Software, Backend::Gles), name_of);

}  // namespace
}  // namespace ovk::layout_test
