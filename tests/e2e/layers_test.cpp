// Offscreen layers and translucency through the real runtime, on the OpenGL ES back-end (Mesa's software
// rasteriser) and on the software canvas: the same scene must come out the same on both. The example's
// HELLO_LAYERS scene is described at Hello::layers_scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"

namespace {

std::string shot_path(const std::string& name) {
  std::filesystem::create_directories(OVK_E2E_OUT);
  return std::string(OVK_E2E_OUT) + "/" + name + ".png";
}

bench::Process start_layers(bench::Env env, const char* force_software) {
  env["HELLO_LAYERS"] = "1";
  env["OVK_FORCE_SOFTWARE"] = force_software;
  // A theme, so the fallback theme's notice does not cover the top of the surface.
  env["OVK_THEMES_DIR"] = OVK_SOURCE_DIR "/tests/e2e/fixtures/themes";
  return bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
}

std::string rgb(bench::Rgba c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

struct Backend {
  const char* name;
  const char* force_software;  // OVK_FORCE_SOFTWARE
};
constexpr Backend kBackends[] = {{"gles", "0"}, {"software", "1"}};

// The scene's light band, and its opaque blue at half opacity over the band.
constexpr bench::Rgba kBand{242, 242, 237, 255};
constexpr bench::Rgba kHalfBlue{147, 179, 227, 255};

struct Probe {
  const char* what;
  std::uint32_t x, y;
  bench::Rgba want;
};
constexpr Probe kFaded[] = {
    {"the Clip at half opacity", 190, 160, kHalfBlue},
    {"the Scroll at half opacity", 530, 160, kHalfBlue},
    {"the band between them", 360, 160, kBand},
};

bool faded_shown(const bench::Png& p) {
  if (p.width != 720u) return false;
  for (const Probe& probe : kFaded)
    if (!bench::near(p.at(probe.x, probe.y), probe.want, 6)) return false;
  return true;
}

// The light band as a person sees it on the headless sway: a Clip and a Scroll inside a container at
// opacity 0.5 show their opaque blue at half over the band on both back-ends (the reduction once, not
// once for the layer and again for its blit).
TEST(LayersOnSway, AClipAndAScrollInAHalfTransparentContainerShowAtHalfOnBothBackEnds) {
  bench::Png shots[2];
  for (int i = 0; i < 2; ++i) {
    const Backend& b = kBackends[i];
    auto sway = bench::Sway::start({.width = 720, .height = 1280});
    auto app = start_layers(sway.client_env(), b.force_software);
    ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
    // Waits for the look it expects; when that never comes, the last capture says what was shown.
    auto png = sway.screenshot_until(shot_path(std::string("layers-faded-") + b.name), faded_shown);
    ASSERT_TRUE(png.has_value()) << b.name;
    ASSERT_EQ(png->width, 720u);
    for (const Probe& p : kFaded) {
      const bench::Rgba got = png->at(p.x, p.y);
      EXPECT_TRUE(bench::near(got, p.want, 6)) << b.name << ": " << p.what << " is " << rgb(got);
    }
    shots[i] = std::move(*png);
  }
  for (const Probe& p : kFaded) {
    const bench::Rgba g = shots[0].at(p.x, p.y), c = shots[1].at(p.x, p.y);
    EXPECT_TRUE(bench::near(g, c, 3)) << p.what << ": GLES " << rgb(g) << ", software " << rgb(c);
  }
}

}  // namespace
