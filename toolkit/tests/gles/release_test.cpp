// What the GPU canvas makes on the GL context goes when nothing uses it any more: a surface's canvas
// is made and dropped with every overlay that opens and closes, so anything left behind adds up.
// Objects are counted by asking the context which names are live, not by measuring memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "ovk/render/gles_canvas.hpp"

namespace ovk::render {
namespace {

using IsObject = GLboolean (*)(GLuint);

struct Kind {
  const char* name;
  const char* query;
};
constexpr Kind kKinds[] = {
    {"programs", "glIsProgram"},         {"textures", "glIsTexture"},           {"framebuffers", "glIsFramebuffer"},
    {"buffers", "glIsBuffer"},           {"vertex arrays", "glIsVertexArray"},
};

// Mesa hands out the lowest free names, so every object the tests make has a name far below this.
constexpr GLuint kNames = 1u << 15;

class GlesReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = testing::SurfacelessGl::get();
    if (!gl_) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
    for (const Kind& k : kKinds) {
      auto* is = reinterpret_cast<IsObject>(gl_->proc(k.query));
      ASSERT_NE(is, nullptr) << k.query;
      queries_[k.name] = is;
    }
  }
  GlesCanvas make(std::uint32_t w, std::uint32_t h) const { return GlesCanvas(gl_->fns(), gl_->gles3(), w, h); }

  // Live objects of each kind on the context.
  std::map<std::string, int> live() const {
    std::map<std::string, int> out;
    for (const auto& [name, is] : queries_) {
      int n = 0;
      for (GLuint id = 1; id < kNames; ++id) n += is(id) == GL_TRUE;
      out[name] = n;
    }
    return out;
  }
  int live_programs() const { return live().at("programs"); }

  testing::SurfacelessGl* gl_ = nullptr;
  std::map<std::string, IsObject> queries_;
};

// Something of every cache and target a canvas keeps: glyphs, an image, a gradient, the overlay
// snapshot, a layer blitted back, and a resize.
void use_everything(GlesCanvas& c) {
  std::vector<std::uint8_t> image(8 * 8 * 4, 255);
  c.fill_rounded_rect({2, 2, 20, 20}, Color{1, 0, 0, 1}, CornerRadii::all(4));
  c.draw_text("Overlay", Color{0, 0, 0, 1}, nullptr, 4, 30, 14);
  c.draw_image(image, 8, 8, {30, 4, 16, 16}, 1.0f);
  c.fill_linear({4, 40, 50, 10},
                theme::Paint::Linear{{{Color{1, 0, 0, 1}, 0}, {Color{0, 0, 1, 1}, 1}}, 90, {}},
                CornerRadii{});
  c.inset_shadow({4, 4, 40, 40}, theme::Shadow{{0, 0}, 2, 4, Color{1, 1, 1, 1}, theme::BlendMode::Overlay},
                 CornerRadii{});
  {
    GlesCanvas layer = c.new_layer(20, 20);
    layer.clear_transparent();
    layer.draw_text("in a layer", Color{0, 0, 0, 1}, nullptr, 0, 14, 12);
    c.blit(layer, 10, 10, 4);
  }
  c.resize(72, 56);
  c.fill(Color{0, 0, 1, 1});
  c.present();
}

TEST_F(GlesReleaseTest, CanvasesMadeAndDroppedOverAndOverLeaveNoGlObjectBehind) {
  // Once, so that whatever the driver makes for itself on first use is counted in `before`.
  {
    GlesCanvas c = make(64, 48);
    use_everything(c);
  }
  const auto before = live();
  for (int round = 0; round < 8; ++round) {
    GlesCanvas c = make(64, 48);
    use_everything(c);
  }
  const auto after = live();
  for (const Kind& k : kKinds) EXPECT_EQ(after.at(k.name), before.at(k.name)) << k.name;
}

TEST_F(GlesReleaseTest, CanvasesOfOneContextShareOneSetOfPrograms) {
  GlesCanvas first = make(16, 16);
  const int one = live_programs();
  EXPECT_GT(one, 0);
  GlesCanvas second = make(32, 32);
  EXPECT_EQ(live_programs(), one);
  second.fill(Color{0, 1, 0, 1});
  first.fill(Color{1, 0, 0, 1});
  EXPECT_EQ(second.read_pixels()[1], 255) << "the second canvas draws with the shared programs";
  EXPECT_EQ(first.read_pixels()[0], 255);
}

TEST_F(GlesReleaseTest, ALayerKeepsDrawingAfterTheCanvasItCameFromIsGone) {
  std::optional<GlesCanvas> layer;
  {
    GlesCanvas parent = make(32, 32);
    layer.emplace(parent.new_layer(8, 8));
  }
  layer->fill(Color{0, 0, 1, 1});
  const auto px = layer->read_pixels();
  EXPECT_EQ(px[2], 255);
  EXPECT_EQ(px[3], 255);
}

}  // namespace
}  // namespace ovk::render
