// Theme surfaces through the full repaint a surface gets, on the GPU canvas and on the software one, with
// the shipped theme in its dark mode: gradient fills run across their box on the GPU, from the table of
// their stops mixed in linear light, and keep their first stop on the CPU, drop shadows darken what lies beside a card and inset shadows the inside of a
// track on the GPU only, and what both canvases draw alike (fills, the page) comes out alike.
#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

#include "gles/full_repaint.hpp"
#include "gles/gl_context.hpp"
#include "missing_dependency.hpp"
#include "ovk/element.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/theme/active.hpp"
#include "ovk/theme/palette.hpp"
#include "ovk/theme/theme.hpp"

namespace ovk {
namespace {

namespace e = element;

constexpr std::uint32_t kW = 320, kH = 200;

struct Px {
  int r, g, b, a;
};

// The surfaces placed where the probes below look: the page white, an active toggle 200 px wide, the
// same toggle at half opacity, a card with room round it for its shadow, and a slider track.
constexpr Rect kToggle{20, 20, 200, 40};
constexpr Rect kFaded{240, 20, 60, 40};
constexpr Rect kCard{40, 100, 120, 60};
constexpr Rect kTrack{200, 100, 100, 30};

Element surface(const char* slot) {
  return e::Container{.surface = slot, .child = e::Spacer{}};
}

Element screen() {
  e::Stack stack;
  auto place = [&](Element el, Rect r) {
    stack.push_placed(std::move(el), StackPlacement{.absolute = true, .rect = r});
  };
  place(e::Container{.background = std::make_shared<const theme::Paint>(
                         theme::Paint{theme::Paint::Solid{Color{1, 1, 1, 1}}}),
                     .child = e::Spacer{}},
        Rect{0, 0, float(kW), float(kH)});
  place(surface("surface-toggle-active"), kToggle);
  place(e::Container{.child = surface("surface-toggle-active"), .opacity = 0.5f}, kFaded);
  place(surface("surface-card"), kCard);
  place(surface("surface-slider-track"), kTrack);
  return stack;
}

class ThemeSurfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = theme::load_theme_file(OVK_SHIPPED_THEMES_DIR "/default");
    ASSERT_TRUE(loaded.has_value());
    theme::active::set_theme(std::move(*loaded));
    theme::active::set_dark(true);
  }
  void TearDown() override { theme::active::testing::reset(); }

  static std::vector<std::uint8_t> paint(render::Canvas& canvas) {
    return testing::full_repaint(canvas, screen(), kW, kH);
  }
  static Px at(const std::vector<std::uint8_t>& p, int x, int y) {
    const std::size_t i = (std::size_t(y) * kW + std::size_t(x)) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }
  // The texels of a one-row RGBA texture, read back through a framebuffer of its own.
  static std::vector<std::uint8_t> texels(const gles_render::GlFns& g, std::uint32_t texture, int width) {
    GLuint fb = 0;
    g.GenFramebuffers(1, &fb);
    g.BindFramebuffer(GL_FRAMEBUFFER, fb);
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<std::uint8_t> out(std::size_t(width) * 4);
    if (g.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
      g.ReadPixels(0, 0, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    else
      ADD_FAILURE() << "the texture cannot be read back";
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g.DeleteFramebuffers(1, &fb);
    return out;
  }
  static void expect_near(Px got, Px want, int tolerance, const char* what, int x) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what << " at x = " << x;
    EXPECT_NEAR(got.g, want.g, tolerance) << what << " at x = " << x;
    EXPECT_NEAR(got.b, want.b, tolerance) << what << " at x = " << x;
  }
};

constexpr Px kFirstStop{0x17, 0x76, 0x6b, 255};
constexpr Px kWhite{255, 255, 255, 255};
constexpr Px kNightRaised{0x1c, 0x22, 0x2c, 255};
constexpr Px kNightTrack{0x2e, 0x37, 0x44, 255};

TEST_F(ThemeSurfaces, OnTheGpuGradientsRunAcrossAndShadowsDarkenBesideAndInside) {
  testing::SurfacelessGl* gl = testing::SurfacelessGl::get();
  if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  render::Canvas canvas(render::GlesCanvas(gl->fns(), gl->gles3(), kW, kH));
  const auto px = paint(canvas);
  const int y = int(kToggle.y + kToggle.height / 2);

  // The dark toggle's gradient, #17766B to #13665C, at the centres of columns of its box: 90°, so left to
  // right. Worked out by hand, not by the toolkit. The two teals lie so close that mixing them in linear
  // light or as stored sRGB values gives these columns within a level: they show the gradient runs
  // across, and the table below shows how it is mixed.
  struct Column {
    int x;
    Px fill;
  };
  const Column toggle[] = {{22, {23, 118, 107, 255}},
                           {60, {22, 115, 104, 255}},
                           {120, {21, 110, 100, 255}},
                           {180, {20, 105, 95, 255}},
                           {217, {19, 102, 92, 255}}};
  for (const Column& c : toggle) expect_near(at(px, c.x, y), c.fill, 2, "toggle", c.x);
  EXPECT_NEAR(at(px, 22, y).g, 0x76, 2) << "starts at the first stop";
  EXPECT_NEAR(at(px, 217, y).g, 0x66, 2) << "ends at the second";
  // Half opacity: half the gradient over the white page, not the whole gradient.
  const Column faded[] = {{245, {23, 117, 106, 255}}, {295, {19, 103, 93, 255}}};
  for (const Column& c : faded) {
    const Px g = c.fill;
    expect_near(at(px, c.x, y), Px{(g.r + 255) / 2, (g.g + 255) / 2, (g.b + 255) / 2, 255}, 3, "faded toggle",
                c.x);
  }

  // The table the canvas drew the toggle with runs on past the stops, from t = -2 at texel 0 to t = 3 at
  // texel 511, each channel continuing the slope of its end: there the two rules part by far more than a
  // level. Linear light, worked out by hand from the mixing rule; plain sRGB mixing gives the values in
  // the comments.
  const auto toggle_style = theme::resolve_surface("surface-toggle-active");
  ASSERT_TRUE(toggle_style);
  const auto* fill = std::get_if<theme::Paint::Linear>(&toggle_style->fill.kind);
  ASSERT_NE(fill, nullptr);
  render::GlesCanvas& gles = *canvas.gles();
  const std::size_t tables = gles.gradient_textures();
  const std::uint32_t lut = gles.gradient_texture(fill->stops, fill->space);
  EXPECT_EQ(gles.gradient_textures(), tables) << "the toggle's table was made by the paint";
  const std::vector<std::uint8_t> lut_texels = texels(*gl->fns(), lut, 512);
  const Column table[] = {{0, {30, 144, 131, 255}},   // sRGB mixing: 31, 150, 137
                          {480, {10, 64, 56, 255}},   // 12, 75, 67
                          {511, {8, 54, 46, 255}}};   // 11, 70, 62
  for (const Column& c : table) {
    const std::uint8_t* t = &lut_texels[std::size_t(c.x) * 4];
    expect_near(Px{t[0], t[1], t[2], t[3]}, c.fill, 1, "toggle table texel", c.x);
  }

  // The card's two shadows fall below it and spread to its sides; far off the page stays white.
  const int card_y = int(kCard.y + kCard.height / 2);
  EXPECT_LT(at(px, int(kCard.x) - 3, card_y).g, 235) << "left of the card";
  EXPECT_LT(at(px, int(kCard.x + kCard.width) + 2, card_y).g, 235) << "right of the card";
  EXPECT_LT(at(px, int(kCard.x + kCard.width / 2), int(kCard.y + kCard.height) + 4).g, 215)
      << "below the card";
  expect_near(at(px, int(kCard.x) - 30, card_y), kWhite, 0, "page away from the card", int(kCard.x) - 30);
  expect_near(at(px, 100, card_y), kNightRaised, 1, "card", 100);

  // The track's inset shadow, moved up by its offset, is thickest along the bottom edge inside it.
  const int track_x = int(kTrack.x + kTrack.width / 2);
  expect_near(at(px, track_x, int(kTrack.y + kTrack.height / 2)), kNightTrack, 1, "track middle", track_x);
  EXPECT_LT(at(px, track_x, int(kTrack.y + kTrack.height) - 2).g, kNightTrack.g - 10) << "track bottom";
}

TEST_F(ThemeSurfaces, OnTheSoftwareCanvasTheyAreFlatAndWithoutShadows) {
  render::Canvas canvas(render::SoftwareCanvas(kW, kH));
  const auto px = paint(canvas);
  const int y = int(kToggle.y + kToggle.height / 2);
  for (int x : {22, 120, 217}) expect_near(at(px, x, y), kFirstStop, 1, "toggle", x);
  for (int x : {245, 295})
    expect_near(at(px, x, y), Px{(0x17 + 255) / 2, (0x76 + 255) / 2, (0x6b + 255) / 2, 255}, 2,
                "faded toggle", x);
  const int card_y = int(kCard.y + kCard.height / 2);
  for (int x : {int(kCard.x) - 3, int(kCard.x + kCard.width) + 2})
    expect_near(at(px, x, card_y), kWhite, 0, "beside the card", x);
  expect_near(at(px, 100, int(kCard.y + kCard.height) + 4), kWhite, 0, "below the card", 100);
  const int track_x = int(kTrack.x + kTrack.width / 2);
  expect_near(at(px, track_x, int(kTrack.y + kTrack.height) - 2), kNightTrack, 1, "track bottom", track_x);
}

// Where no gradient or shadow reaches, both canvases paint the same screen alike.
TEST_F(ThemeSurfaces, FillsAndThePageAgreeBetweenTheCanvases) {
  testing::SurfacelessGl* gl = testing::SurfacelessGl::get();
  if (!gl) OVK_MISSING_DEPENDENCY() << "no OpenGL ES context on this system";
  render::Canvas gpu(render::GlesCanvas(gl->fns(), gl->gles3(), kW, kH));
  render::Canvas cpu(render::SoftwareCanvas(kW, kH));
  const auto g = paint(gpu), c = paint(cpu);
  struct Probe {
    const char* what;
    int x, y;
  };
  const Probe probes[] = {
      {"page", 5, 190}, {"page between", 180, 90}, {"card", 100, 130}, {"track", 250, 115}};
  for (const Probe& p : probes) expect_near(at(g, p.x, p.y), at(c, p.x, p.y), 1, p.what, p.x);
}

}  // namespace
}  // namespace ovk
