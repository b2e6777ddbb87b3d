// The OpenGL ES back-end on the headless sway (Mesa's software rasteriser): the back-end line, the
// example's scene against the software canvas's rendering of it, and surfaces that come and go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "sway.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;
using bench::count;

bench::Process start_hello(bench::Env env) {
  return bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
}

std::string shot_path(const std::string& name) {
  std::filesystem::create_directories(OVK_E2E_OUT);
  return std::string(OVK_E2E_OUT) + "/" + name + ".png";
}

// Runs the example on a fresh headless sway and returns its screenshot and its log.
struct Shot {
  bench::Png png;
  std::string log;
};
Shot shoot(const std::string& name, const char* force_software) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  bench::Env env = sway.client_env();
  if (force_software) env["OVK_FORCE_SOFTWARE"] = force_software;
  auto app = start_hello(env);
  EXPECT_TRUE(app.wait_err("hello: first frame")) << app.err();
  auto png = sway.screenshot_settled(shot_path(name));
  EXPECT_TRUE(png.has_value()) << name;
  return {png.value_or(bench::Png{}), app.err()};
}

struct Probe {
  const char* what;
  std::uint32_t x, y;
};
// Points well inside each shape of the scene, where both canvases must agree closely.
constexpr Probe kProbes[] = {
    {"background", 700, 600}, {"filled rounded rectangle", 190, 130}, {"rounded corner left clear", 42, 42},
    {"stroke", 380, 130},     {"inside the stroke", 530, 130},        {"line", 360, 260},
    {"image", 48, 308},       {"image far corner", 160, 420},         {"text stem of H", 207, 360},
};

TEST(GlesScene, MatchesTheSoftwareCanvasWithinASmallMargin) {
  const Shot gpu = shoot("gles-scene", nullptr);
  const Shot cpu = shoot("software-scene", "1");
  EXPECT_EQ(count(gpu.log, "[ovk] render backend: "), 1u) << gpu.log;
  EXPECT_TRUE(gpu.log.find("[ovk] render backend: GLES3\n") != std::string::npos ||
              gpu.log.find("[ovk] render backend: GLES2\n") != std::string::npos)
      << gpu.log;
  EXPECT_EQ(count(cpu.log, "[ovk] render backend: SOFTWARE (OVK_FORCE_SOFTWARE=1)\n"), 1u) << cpu.log;
  ASSERT_EQ(gpu.png.width, 720u);
  ASSERT_EQ(cpu.png.width, 720u);
  ASSERT_EQ(gpu.png.height, cpu.png.height);

  for (const Probe& p : kProbes) {
    const bench::Rgba g = gpu.png.at(p.x, p.y), c = cpu.png.at(p.x, p.y);
    EXPECT_TRUE(bench::near(g, c, 6))
        << p.what << " at " << p.x << "," << p.y << ": GLES " << int(g.r) << "," << int(g.g) << ","
        << int(g.b) << " software " << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }

  // Whole image: the GPU's analytic anti-aliasing spreads every edge over two pixels where the software
  // rasteriser keeps pixel-aligned edges crisp, so edge pixels (about 1.2% of this scene, the canvas's
  // own border included) differ; everything else must agree within the margin.
  std::size_t off = 0, far_off = 0;
  for (std::uint32_t y = 0; y < gpu.png.height; ++y) {
    for (std::uint32_t x = 0; x < gpu.png.width; ++x) {
      const bench::Rgba g = gpu.png.at(x, y), c = cpu.png.at(x, y);
      const int d = std::max({std::abs(g.r - c.r), std::abs(g.g - c.g), std::abs(g.b - c.b)});
      off += d > 16;
      far_off += d > 128;
    }
  }
  const std::size_t total = std::size_t(gpu.png.width) * gpu.png.height;
  EXPECT_LT(off, total / 50) << off << " of " << total << " pixels differ by more than 16";
  EXPECT_LT(far_off, total / 1000) << far_off << " of " << total << " pixels differ by more than 128";
}

TEST(GlesScene, ForceSoftwareZeroStillUsesEgl) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  bench::Env env = sway.client_env();
  env["OVK_FORCE_SOFTWARE"] = "0";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  EXPECT_TRUE(app.wait_err("[ovk] render backend: GLES")) << app.err();
  EXPECT_EQ(app.err().find("SOFTWARE"), std::string::npos) << app.err();
}

struct ForcedCase {
  const char* name;
  const char* value;
};
void PrintTo(const ForcedCase& c, std::ostream* os) { *os << c.name; }
class GlesForced : public ::testing::TestWithParam<ForcedCase> {};

TEST_P(GlesForced, AnyOtherValueGivesTheSoftwareLine) {
  auto tc = bench::TestComp::start(
      {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3", "zwlr_layer_shell_v1:4"});
  bench::Env env = tc.client_env();
  env["OVK_FORCE_SOFTWARE"] = GetParam().value;
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  EXPECT_EQ(count(app.err(), "[ovk] render backend: SOFTWARE (OVK_FORCE_SOFTWARE=1)\n"), 1u) << app.err();
  EXPECT_TRUE(tc.wait_log("req wl_shm_pool.create_buffer")) << tc.log();
}

INSTANTIATE_TEST_SUITE_P(Values, GlesForced,
                         ::testing::Values(ForcedCase{"One", "1"}, ForcedCase{"Yes", "yes"},
                                           ForcedCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlesSurfaces, ScaleTwoRedrawsAtFullResolution) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto app = start_hello(sway.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  ASSERT_EQ(sway.swaymsg({"output", "HEADLESS-1", "scale", "2"}).status, 0);
  ASSERT_TRUE(app.wait_err("hello: resized 360x640")) << app.err();
  // The same physical places as at scale 1 once the full-resolution frame is shown: the wl_egl_window
  // was resized to the buffer size.
  const auto full_resolution = [](const bench::Png& png) {
    return png.width == 720u && bench::near(png.at(190, 130), {51, 115, 217, 255}, 10) &&
           bench::near(png.at(700, 600), {242, 242, 237, 255}, 10) &&
           bench::near(png.at(360, 260), {26, 26, 26, 255}, 10);
  };
  auto png = sway.screenshot_until(shot_path("gles-scale-2"), full_resolution);
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 720u);
  EXPECT_TRUE(bench::near(png->at(190, 130), {51, 115, 217, 255}, 10));
  EXPECT_TRUE(bench::near(png->at(700, 600), {242, 242, 237, 255}, 10));
  EXPECT_TRUE(bench::near(png->at(360, 260), {26, 26, 26, 255}, 10));
}

// A main surface whose context cannot be made current (the fault module refuses it while its file
// exists) is left unpainted without a word, and is painted at its next mark once the context works.
TEST(GlesSurfaces, AFailedMakeCurrentSkipsThePaintSilently) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  const bench::OwnedPath dir(bench::make_temp_dir("egl-fault"));
  const std::string fault = dir.path() + "/refuse";
  std::ofstream(fault) << "refuse\n";
  bench::Env env = sway.client_env();
  env["OVK_FORCE_SOFTWARE"] = "0";
  env["OVK_TEST_EGL_FAULT_FILE"] = fault;
  env["LD_AUDIT"] = OVK_EGL_FAULT;
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("egl-fault: eglMakeCurrent refused")) << app.err();
  // Each tick marks the surface again, and each of its paints is refused too.
  ASSERT_TRUE(app.wait_err("hello: update tick 3 ")) << app.err();
  ASSERT_GE(count(app.err(), "egl-fault: eglMakeCurrent refused"), 2u) << app.err();
  std::filesystem::remove(fault);
  const auto scene = [](const bench::Png& png) {
    return png.width == 720u && bench::near(png.at(190, 130), {51, 115, 217, 255}, 10) &&
           bench::near(png.at(700, 600), {242, 242, 237, 255}, 10);
  };
  EXPECT_TRUE(sway.screenshot_until(shot_path("gles-make-current-recovered"), scene).has_value())
      << "the next mark paints the scene\n" << app.err();
  // The refusals are the fault module's lines alone: the toolkit reported none of them.
  const std::string log = app.err();
  EXPECT_EQ(count(log, "eglMakeCurrent"), count(log, "egl-fault: eglMakeCurrent refused")) << log;
  EXPECT_NE(log.find("[ovk] render backend: GLES"), std::string::npos) << log;
}

TEST(GlesSurfaces, ContinuousAnimationKeepsFramesComing) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto env = sway.client_env();
  env["HELLO_ANIMATE"] = "1";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: update tick 2 ")) << app.err();
  // The count the example prints at each update tick.
  const auto painted = [&] {
    const std::string log = app.err();
    const std::size_t at = log.rfind("hello: paints ");
    return at == std::string::npos ? 0ul : std::stoul(log.substr(at + 14));
  };
  const unsigned long before = painted();
  // Frame callbacks pace the GPU path; a swap that waited on the compositor would stall the loop and no
  // further frame would come. Mesa's software rasteriser needs about 100 ms for this scene's full-canvas
  // fill (far more on a loaded machine), so the wait is for four more frames, not for a rate.
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (painted() < before + 4 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  EXPECT_GE(painted(), before + 4) << app.err();
}

TEST(GlesSurfaces, ANewOutputGetsASecondarySurface) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto app = start_hello(sway.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  ASSERT_EQ(sway.swaymsg({"create_output"}).status, 0);
  EXPECT_TRUE(app.wait_err("hello: secondary view ")) << app.err();
  EXPECT_TRUE(app.wait_err("hello: update tick 2 ")) << app.err();
  EXPECT_EQ(app.err().find("[ovk] eglCreateWindowSurface failed"), std::string::npos) << app.err();
}

TEST(GlesSurfaces, LosingTheMainOutputMovesTheGlesSurfaceToAnother) {
  auto tc = bench::TestComp::start(
      {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3", "zwlr_layer_shell_v1:4"});
  auto app = start_hello(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  ASSERT_NE(app.err().find("[ovk] render backend: GLES"), std::string::npos) << app.err();
  tc.command("output");
  ASSERT_TRUE(app.wait_err("hello: secondary view")) << app.err();
  tc.command("output-remove-first");
  EXPECT_TRUE(app.wait_err("hello: resized 720x1280")) << app.err();
  EXPECT_TRUE(app.wait_err("hello: update tick 2 ")) << app.err();
  EXPECT_FALSE(app.wait(200ms).has_value()) << "the program keeps running: " << app.err();
}

}  // namespace
