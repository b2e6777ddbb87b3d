// Surfaces on real compositors: what a person sees on the headless sway, secondary outputs, the window
// fallback, and buffer scale.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

// With a theme installed, so the fallback theme's notice does not cover the top of every surface; and on
// the shared-memory path, which these cases are about (the OpenGL ES one has its own tests).
bench::Process start_hello(bench::Env env) {
  env.emplace("OVK_THEMES_DIR", OVK_SOURCE_DIR "/tests/e2e/fixtures/themes");
  env["OVK_FORCE_SOFTWARE"] = "1";
  return bench::Process::start({.argv = {OVK_HELLO}, .env = env, .unset = {"WAYLAND_SOCKET"}});
}

std::string shot_path(const std::string& name) {
  std::filesystem::create_directories(OVK_E2E_OUT);
  return std::string(OVK_E2E_OUT) + "/" + name + ".png";
}

// Probes of the example's scene, in physical pixels of the surface: (x, y, colour).
struct Probe {
  const char* what;
  std::uint32_t x, y;
  bench::Rgba want;
};
constexpr Probe kScene[] = {
    {"background", 700, 600, {242, 242, 237, 255}},
    {"filled rounded rectangle", 190, 130, {51, 115, 217, 255}},
    {"rounded corner left clear", 42, 42, {242, 242, 237, 255}},
    {"stroke", 382, 130, {217, 64, 51, 255}},
    {"inside the stroke", 530, 130, {242, 242, 237, 255}},
    {"line", 360, 260, {26, 26, 26, 255}},
    {"image", 48, 308, {20, 150, 60, 255}},
};

void expect_scene(const bench::Png& png, std::uint32_t scale_num = 1) {
  for (const Probe& p : kScene) {
    bench::Rgba got = png.at(p.x * scale_num, p.y * scale_num);
    EXPECT_TRUE(bench::near(got, p.want, 10)) << p.what << " at " << p.x << "," << p.y << ": " << int(got.r)
                                              << "," << int(got.g) << "," << int(got.b);
  }
  // The text line: dark glyph pixels in its box, light pixels around them.
  int dark = 0;
  for (std::uint32_t y = 340; y < 385; ++y) {
    for (std::uint32_t x = 200; x < 560; ++x) dark += png.at(x, y).r < 80 ? 1 : 0;
  }
  EXPECT_GT(dark, 800) << "the text line is drawn";
  EXPECT_LT(dark, 360 * 45 / 2) << "and is text, not a block";
}

TEST(SwaySurface, TheMainLayerSurfaceShowsThePaintedScene) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto app = start_hello(sway.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  std::this_thread::sleep_for(300ms);
  const std::string path = shot_path("main-layer-surface");
  ASSERT_TRUE(sway.screenshot(path));
  auto png = bench::read_png(path);
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 720u);
  expect_scene(*png);
}

TEST(SwaySurface, ScaleTwoGivesBuffersAtTwiceTheLogicalSize) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto app = start_hello(sway.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  ASSERT_EQ(sway.swaymsg({"output", "HEADLESS-1", "scale", "2"}).status, 0);
  // The logical size halves; the buffer keeps the physical size, so the scene is drawn at full resolution
  // in the same physical place instead of being magnified.
  ASSERT_TRUE(app.wait_err("hello: resized 360x640")) << app.err();
  std::this_thread::sleep_for(800ms);
  const std::string err = app.err();
  EXPECT_GT(err.rfind("hello: resized 720x1280"), err.rfind("hello: resized 360x640")) << err;
  const std::string path = shot_path("scale-2");
  ASSERT_TRUE(sway.screenshot(path));
  auto png = bench::read_png(path);
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 720u);
  expect_scene(*png);
}

TEST(SwaySurface, ANewOutputGetsASecondarySurface) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto app = start_hello(sway.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  ASSERT_EQ(sway.swaymsg({"create_output"}).status, 0);
  EXPECT_TRUE(app.wait_err("hello: secondary view ")) << app.err();
}

// Paint counts at two ticks a known number of ticks apart, read from the example's log.
unsigned paints_at(const std::string& log, int tick) {
  std::size_t at = log.find("hello: update tick " + std::to_string(tick) + " ");
  std::size_t p = log.rfind("hello: paints ", at);
  return at == std::string::npos || p == std::string::npos ? 0 : std::stoul(log.substr(p + 14));
}

TEST(SwaySurface, ContinuousAnimationOnSoftwareIsPacedTo33ms) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto env = sway.client_env();
  env["HELLO_ANIMATE"] = "1";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: update tick 5 ")) << app.err();
  const std::string log = app.err();
  const unsigned a = paints_at(log, 2), b = paints_at(log, 4);
  // Ticks come a second apart: at most one paint per 33 ms in two seconds, and frames keep coming.
  EXPECT_GT(b, a + 10) << log;
  EXPECT_LE(b - a, 2u * 31u + 2u) << log;
}

TEST(TestCompositorSurface, SecondaryOutputsComeAndGo) {
  auto tc = bench::TestComp::start(
      {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3", "zwlr_layer_shell_v1:4"});
  auto app = start_hello(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  tc.command("output");
  ASSERT_TRUE(app.wait_err("hello: secondary view 720x1280")) << app.err() << tc.log();
  EXPECT_NE(tc.log().find(" wl_output 0 ovk-secondary\n"), std::string::npos) << tc.log();
  tc.command("output-remove");
  EXPECT_TRUE(tc.wait_log("req zwlr_layer_surface_v1.destroy")) << tc.log();
}

TEST(TestCompositorSurface, WithoutLayerShellThePaintedSceneGoesIntoTheWindow) {
  auto tc = bench::TestComp::start({"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3"});
  auto app = start_hello(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  EXPECT_TRUE(tc.wait_log("req wl_surface.attach wl_buffer 0 0")) << tc.log();
  EXPECT_TRUE(tc.wait_log("req wl_surface.damage_buffer 0 0 800 600")) << tc.log();
  // Only ARGB8888 is offered there: the buffer is made in that format.
  EXPECT_NE(tc.log().find("req wl_shm_pool.create_buffer new 0 800 600 3200 0\n"), std::string::npos)
      << tc.log();
}

TEST(TestCompositorSurface, LosingTheMainOutputMovesTheMainSurfaceToAnother) {
  auto tc = bench::TestComp::start(
      {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3", "zwlr_layer_shell_v1:4"});
  auto app = start_hello(tc.client_env());
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  tc.command("output");
  ASSERT_TRUE(app.wait_err("hello: secondary view")) << app.err();
  tc.command("output-remove-first");
  // The main surface is made again on the remaining output, in place of that output's secondary surface.
  auto count = [&](const std::string& needle) {
    const std::string log = tc.log();
    int n = 0;
    for (auto p = log.find(needle); p != std::string::npos; p = log.find(needle, p + 1)) ++n;
    return n;
  };
  auto end = std::chrono::steady_clock::now() + 5s;
  while (count(" ovk-wayland\n") < 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(count(" ovk-wayland\n"), 2) << tc.log();
  EXPECT_TRUE(app.wait_err("hello: resized 720x1280")) << app.err();
  EXPECT_FALSE(app.wait(200ms).has_value()) << "the program keeps running: " << app.err();
}

}  // namespace

namespace {

// Overlays declared by the example (HELLO_OVERLAYS): a bottom band that grows by 50 px a tick and goes
// after the fourth, and a small window.
TEST(SwayOverlays, AppearResizeInPlaceAndGo) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto env = sway.client_env();
  env["HELLO_OVERLAYS"] = "1";
  auto app = start_hello(env);
  const bench::Rgba teal{26, 140, 128, 255}, orange{242, 140, 26, 255}, page{242, 242, 237, 255};
  auto shot = [&](const std::string& name) {
    // Each tick changes the band; give the compositor's configure and our repaint time to settle.
    std::this_thread::sleep_for(400ms);
    const std::string path = shot_path(name);
    EXPECT_TRUE(sway.screenshot(path));
    return bench::read_png(path).value_or(bench::Png{});
  };
  ASSERT_TRUE(app.wait_err("hello: update tick 2 ")) << app.err();
  bench::Png two = shot("overlays-tick-2");
  ASSERT_EQ(two.width, 720u);
  EXPECT_TRUE(bench::near(two.at(360, 1280 - 10), teal)) << "the band at the bottom";
  EXPECT_TRUE(bench::near(two.at(360, 1280 - 290), teal)) << "300 px tall at tick 2";
  EXPECT_TRUE(bench::near(two.at(360, 1280 - 320), page));
  EXPECT_TRUE(bench::near(two.at(360, 640), orange)) << "the window overlay, floated in the middle";

  ASSERT_TRUE(app.wait_err("hello: update tick 3 ")) << app.err();
  bench::Png three = shot("overlays-tick-3");
  EXPECT_TRUE(bench::near(three.at(360, 1280 - 340), teal)) << "resized in place to 350 px";

  ASSERT_TRUE(app.wait_err("hello: update tick 5 ")) << app.err();
  bench::Png five = shot("overlays-tick-5");
  EXPECT_TRUE(bench::near(five.at(360, 1280 - 10), page)) << "no longer declared: gone";
  EXPECT_TRUE(bench::near(five.at(360, 640), orange));
}

}  // namespace

namespace {

TEST(TestCompositorSubsurfaces, PaintedOnlyWhenTheirContentChangesAndOtherwiseMoved) {
  auto tc = bench::TestComp::start({"wl_compositor:5", "wl_shm:1", "wl_subcompositor:1", "xdg_wm_base:3",
                                    "wl_output:3", "zwlr_layer_shell_v1:4"});
  auto env = tc.client_env();
  env["HELLO_SUBSURFACES"] = "1";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: update tick 5 ")) << app.err();
  // Ticks 0..5 give content versions 0, 0, 1, 1, 2, 2: three paints, while the position changed every tick.
  EXPECT_TRUE(app.wait_err("hello: subsurface paints 3\n")) << app.err();
  EXPECT_EQ(app.err().find("hello: subsurface paints 4"), std::string::npos) << app.err();
  const std::string log = tc.log();
  EXPECT_NE(log.find("req wl_subcompositor.get_subsurface new wl_surface wl_surface\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("req wl_subsurface.set_desync\n"), std::string::npos);
  // Requests reach the compositor when the client next flushes; wait for them rather than race.
  for (int x : {10, 20, 30, 40}) {
    EXPECT_TRUE(tc.wait_log("req wl_subsurface.set_position " + std::to_string(x) + " 0\n", 5s)) << x;
  }
  // Subsurfaces take no input: an empty region.
  EXPECT_NE(log.find("req wl_compositor.create_region new\n"), std::string::npos);
}

}  // namespace
