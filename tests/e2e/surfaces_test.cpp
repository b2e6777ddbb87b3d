// Surfaces on real compositors: what a person sees on the headless sway, secondary outputs, the window
// fallback, and buffer scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

// With a theme installed, so the fallback theme's notice does not cover the top of every surface; and on
// the shared-memory path, which most cases are about (the OpenGL ES one has its own tests), unless the
// case chooses.
bench::Process start_hello(bench::Env env) {
  env.emplace("OVK_THEMES_DIR", OVK_SOURCE_DIR "/tests/e2e/fixtures/themes");
  env.emplace("OVK_FORCE_SOFTWARE", "1");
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

// Every probe of the scene in place: what a capture waits for before the full checks.
bool scene_shown(const bench::Png& png, std::uint32_t scale_num = 1) {
  for (const Probe& p : kScene)
    if (!bench::near(png.at(p.x * scale_num, p.y * scale_num), p.want, 10)) return false;
  return true;
}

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
  auto png = sway.screenshot_until(shot_path("main-layer-surface"),
                                   [](const bench::Png& p) { return p.width == 720u && scene_shown(p); });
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
  // Then the buffer size follows: the example reports the physical size once more.
  const auto resized_back = [&] {
    const std::string err = app.err();
    const auto back = err.rfind("hello: resized 720x1280");
    return back != std::string::npos && back > err.rfind("hello: resized 360x640");
  };
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!resized_back() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(resized_back()) << app.err();
  auto png = sway.screenshot_until(shot_path("scale-2"),
                                   [](const bench::Png& p) { return p.width == 720u && scene_shown(p); });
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

// Every output, the one of start-up and one added later, is described by its xdg-output, asked for
// right after the output is bound with the output manager already there; the example hears of an output
// only once both have described it (the main layer surface waits for that on the first output).
TEST(SwayOutputs, EachIsDescribedByItsXdgOutput) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  bench::Env env = sway.client_env();
  env["WAYLAND_DEBUG"] = "client";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  ASSERT_EQ(sway.swaymsg({"create_output"}).status, 0);
  ASSERT_TRUE(app.wait_err("hello: secondary view ")) << app.err();
  const std::string log = app.err();
  const std::size_t manager = log.find(R"(, "zxdg_output_manager_v1", 3, new id)");
  ASSERT_NE(manager, std::string::npos) << "the output manager is bound";
  static const std::regex bind(R"(-> wl_registry@\d+\.bind\(\d+, "wl_output", \d+, new id \[unknown\]@(\d+)\))");
  int outputs = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), bind), end; it != end; ++it, ++outputs) {
    const std::string output = "wl_output@" + (*it)[1].str();
    EXPECT_LT(manager, static_cast<std::size_t>(it->position())) << output << ": the manager comes first";
    std::smatch described;
    const std::regex describe(R"(-> zxdg_output_manager_v1@\d+\.get_xdg_output\(new id zxdg_output_v1@(\d+), )" +
                              output + R"(\))");
    ASSERT_TRUE(std::regex_search(log, described, describe)) << output << " has no xdg-output";
    // Its layer surface (the main one or a secondary one) is made once the xdg-output has spoken.
    const std::size_t xdg_size = log.find("zxdg_output_v1@" + described[1].str() + ".logical_size(");
    const std::size_t surface = log.find(", " + output + ", 0, \"ovk-");
    ASSERT_NE(xdg_size, std::string::npos) << output;
    ASSERT_NE(surface, std::string::npos) << output;
    EXPECT_LT(xdg_size, surface) << output << " gets its surface only once it is described";
  }
  EXPECT_EQ(outputs, 2) << log;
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
  // An output of version 3 is released, so the compositor can free its side of it too.
  EXPECT_TRUE(tc.wait_log("req wl_output.release")) << tc.log();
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

TEST(TestCompositorSurface, LosingTheMainOutputMovesTheMainSurfaceAndItsSubsurfaceToAnother) {
  auto tc = bench::TestComp::start({"wl_compositor:5", "wl_subcompositor:1", "wl_shm:1", "xdg_wm_base:3",
                                    "wl_output:3", "zwlr_layer_shell_v1:4"});
  bench::Env env = tc.client_env();
  env["HELLO_SUBSURFACES"] = "1";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: first frame")) << app.err();
  tc.command("output");
  ASSERT_TRUE(app.wait_err("hello: secondary view")) << app.err();
  auto count = [&](const std::string& needle) { return bench::count(tc.log(), needle); };
  const std::string subsurface = "req wl_subcompositor.get_subsurface new wl_surface wl_surface\n";
  ASSERT_TRUE(tc.wait_log(subsurface)) << tc.log();
  tc.command("output-remove-first");
  // The main surface is made again on the remaining output, in place of that output's secondary surface,
  // and the subsurface is made again on it: a child of the destroyed surface would never show.
  auto end = std::chrono::steady_clock::now() + 5s;
  while ((count(" ovk-wayland\n") < 2 || count(subsurface) < 2) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(count(" ovk-wayland\n"), 2u) << tc.log();
  EXPECT_EQ(count(subsurface), 2u) << tc.log();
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
  // Each tick changes the band: wait until the compositor's configure and the repaint show every probe
  // (a capture between the two can show the band's old buffer at its new place).
  struct BandProbe {
    std::uint32_t y;
    bench::Rgba want;
  };
  auto shot = [&](const std::string& name, std::vector<BandProbe> probes) {
    return sway
        .screenshot_until(shot_path(name),
                          [&](const bench::Png& p) {
                            if (p.width != 720u) return false;
                            for (const BandProbe& probe : probes)
                              if (!bench::near(p.at(360, probe.y), probe.want)) return false;
                            return true;
                          })
        .value_or(bench::Png{});
  };
  ASSERT_TRUE(app.wait_err("hello: update tick 2 ")) << app.err();
  bench::Png two =
      shot("overlays-tick-2", {{1280 - 10, teal}, {1280 - 290, teal}, {1280 - 320, page}, {640, orange}});
  ASSERT_EQ(two.width, 720u);
  EXPECT_TRUE(bench::near(two.at(360, 1280 - 10), teal)) << "the band at the bottom";
  EXPECT_TRUE(bench::near(two.at(360, 1280 - 290), teal)) << "300 px tall at tick 2";
  EXPECT_TRUE(bench::near(two.at(360, 1280 - 320), page));
  EXPECT_TRUE(bench::near(two.at(360, 640), orange)) << "the window overlay, floated in the middle";

  ASSERT_TRUE(app.wait_err("hello: update tick 3 ")) << app.err();
  bench::Png three = shot("overlays-tick-3", {{1280 - 340, teal}});
  EXPECT_TRUE(bench::near(three.at(360, 1280 - 340), teal)) << "resized in place to 350 px";

  ASSERT_TRUE(app.wait_err("hello: update tick 5 ")) << app.err();
  bench::Png five = shot("overlays-tick-5", {{1280 - 10, page}, {640, orange}});
  EXPECT_TRUE(bench::near(five.at(360, 1280 - 10), page)) << "no longer declared: gone";
  EXPECT_TRUE(bench::near(five.at(360, 640), orange));
}

}  // namespace

namespace {

using bench::count;

constexpr const char* kFallbackLine = "ovk: painting that subsurface through shared memory from now on\n";

// The caching rules hold on every path: shared memory, EGL (Mesa paints into the test compositor's
// shared memory behind EGL's back, so the requests look the same), and a GPU path that failed at its
// first paint and went on through shared memory, reporting that once however often it repaints.
struct CacheCase {
  const char* name;
  bool gpu;
  const char* fault;  // OVK_TEST_SUBSURFACE_GPU_FAULT, or none
};
class TestCompositorSubsurfaces : public ::testing::TestWithParam<CacheCase> {};

TEST_P(TestCompositorSubsurfaces, PaintedOnlyWhenTheirContentChangesAndOtherwiseMoved) {
  const CacheCase& c = GetParam();
  auto tc = bench::TestComp::start({"wl_compositor:5", "wl_shm:1", "wl_subcompositor:1", "xdg_wm_base:3",
                                    "wl_output:3", "zwlr_layer_shell_v1:4"});
  auto env = tc.client_env();
  env["HELLO_SUBSURFACES"] = "1";
  if (c.gpu) {
    env["HELLO_GPU_SUBSURFACE"] = "1";
    env["OVK_FORCE_SOFTWARE"] = "0";
  }
  if (c.fault) env["OVK_TEST_SUBSURFACE_GPU_FAULT"] = c.fault;
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: update tick 5 ")) << app.err();
  // Ticks 0..5 give content versions 0, 0, 1, 1, 2, 2: three paints, while the position changed every tick.
  EXPECT_TRUE(app.wait_err("hello: subsurface paints 3\n")) << app.err();
  EXPECT_EQ(app.err().find("hello: subsurface paints 4"), std::string::npos) << app.err();
  EXPECT_EQ(count(app.err(), kFallbackLine), c.fault ? 1u : 0u) << app.err();
  if (c.gpu) {
    EXPECT_NE(app.err().find("[ovk] render backend: GLES"), std::string::npos) << app.err();
  }
  const std::string log = tc.log();
  EXPECT_NE(log.find("req wl_subcompositor.get_subsurface new wl_surface wl_surface\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("req wl_subsurface.set_desync\n"), std::string::npos);
  // The subsurface moves 10 px a tick. Positions go out with the frames, and a loaded machine may fold
  // two ticks into one frame, so not every position is sent: wait for the one of tick 4 or later (requests
  // reach the compositor when the client next flushes), then check the moves went one way.
  const auto positions = [&] {
    std::vector<int> xs;
    const std::string needle = "req wl_subsurface.set_position ";
    const std::string now = tc.log();
    for (auto at = now.find(needle); at != std::string::npos; at = now.find(needle, at + 1))
      xs.push_back(std::atoi(now.c_str() + at + needle.size()));
    return xs;
  };
  const auto until = std::chrono::steady_clock::now() + 10s;
  while ((positions().empty() || positions().back() < 40) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  const std::vector<int> xs = positions();
  ASSERT_FALSE(xs.empty()) << tc.log();
  EXPECT_GE(xs.back(), 40) << tc.log();
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << tc.log();
  EXPECT_GE(std::set<int>(xs.begin(), xs.end()).size(), 2u) << "moved between paints: " << tc.log();
  // Subsurfaces take no input: an empty region.
  EXPECT_NE(log.find("req wl_compositor.create_region new\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, TestCompositorSubsurfaces,
                         ::testing::Values(CacheCase{"shm", false, nullptr}, CacheCase{"gpu", true, nullptr},
                                           CacheCase{"gpu_window_surface_fails", true, "create"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TestCompositorSubsurface, OneNoLongerListedIsDestroyedAndItsParentCommitted) {
  auto tc = bench::TestComp::start(
      {"wl_compositor:5", "wl_subcompositor:1", "wl_shm:1", "wl_output:3", "zwlr_layer_shell_v1:4"});
  bench::Env env = tc.client_env();
  env["HELLO_SUBSURFACES"] = "1";
  env["HELLO_SUBSURFACE_UNTIL"] = "1";
  auto app = start_hello(env);
  ASSERT_TRUE(tc.wait_log("req wl_subcompositor.get_subsurface")) << tc.log() << app.err();
  ASSERT_TRUE(tc.wait_log("req wl_subsurface.destroy\n", 5s)) << tc.log() << app.err();
  // The parent's commit that makes the removal visible follows the destruction.
  const std::string log = tc.log();
  const auto gone = log.find("req wl_subsurface.destroy\n");
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (tc.log().find("req wl_surface.commit", gone) == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  EXPECT_NE(tc.log().find("req wl_surface.commit", gone), std::string::npos) << tc.log();
  ASSERT_TRUE(app.wait_err("hello: update tick 3 ")) << app.err();
  EXPECT_EQ(tc.log().find("req wl_subsurface.destroy\n", gone + 1), std::string::npos) << "destroyed once";
}

// What a person sees of a subsurface that asks for the GPU and is painted once, then only moved: its
// content, whether EGL paints it or a failing step of the GPU path (injected) hands that one paint to
// shared memory. Without the hand-over the subsurface would stay empty until its content changed.
// Pixels of the example's still subsurface square, (128, 51, 0), between y = 610 and 790 and from
// x = 100 to `x_end`.
int square_pixels(const bench::Png& png, std::uint32_t x_end) {
  int n = 0;
  for (std::uint32_t y = 610; y < 790; ++y) {
    for (std::uint32_t x = 100; x < x_end; ++x) {
      const bench::Rgba p = png.at(x, y);
      n += std::abs(p.r - 128) < 12 && std::abs(p.g - 51) < 12 && p.b < 12 ? 1 : 0;
    }
  }
  return n;
}

// The example's subsurface asking for the GPU, painted once and then only moved, on `sway`, with
// OVK_FORCE_SOFTWARE set to `force_software`.
bench::Env still_gpu_subsurface(const bench::Sway& sway, const char* force_software) {
  bench::Env env = sway.client_env();
  env["HELLO_SUBSURFACES"] = "1";
  env["HELLO_GPU_SUBSURFACE"] = "1";
  env["HELLO_SUBSURFACE_STILL"] = "1";
  env["OVK_FORCE_SOFTWARE"] = force_software;
  return env;
}

struct GpuCase {
  const char* name;
  const char* fault;           // OVK_TEST_SUBSURFACE_GPU_FAULT; none injects nothing
  const char* force_software;  // OVK_FORCE_SOFTWARE
  const char* report;          // the failure line, reported once; none when nothing fails
  int paints = 1;              // view paints of the one paint: a failed swap had drawn the view already
};
class SwayGpuSubsurface : public ::testing::TestWithParam<GpuCase> {};

TEST_P(SwayGpuSubsurface, ShowsItsContent) {
  const GpuCase& c = GetParam();
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  bench::Env env = still_gpu_subsurface(sway, c.force_software);
  if (c.fault) env["OVK_TEST_SUBSURFACE_GPU_FAULT"] = c.fault;
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: update tick 3 ")) << app.err();
  const std::string paints = "hello: subsurface paints " + std::to_string(c.paints) + "\n";
  ASSERT_TRUE(app.wait_err(paints)) << app.err();
  const std::string path = shot_path(std::string("subsurface-") + c.name);
  auto png = sway.screenshot_until(path, [](const bench::Png& p) {
    return square_pixels(p, 420) > 180 * 180 && bench::near(p.at(700, 600), {242, 242, 237, 255}, 10);
  });
  ASSERT_TRUE(png.has_value()) << path;
  // The subsurface's 200 × 200 rounded square, (128, 51, 0) over the light page, starts at x = 100 plus
  // 10 px a tick and at y = 600.
  const int square = square_pixels(*png, 420);
  EXPECT_GT(square, 180 * 180) << "the subsurface's square is on screen: " << path;
  EXPECT_TRUE(bench::near(png->at(700, 600), {242, 242, 237, 255}, 10)) << "the main surface around it";
  const std::string err = app.err();
  const std::string more = "hello: subsurface paints " + std::to_string(c.paints + 1);
  EXPECT_EQ(err.find(more), std::string::npos) << "painted once: " << err;
  if (c.report) {
    EXPECT_EQ(count(err, c.report), 1u) << err;
    EXPECT_EQ(count(err, kFallbackLine), 1u) << err;
  } else {
    EXPECT_EQ(err.find("ovk: subsurface"), std::string::npos) << err;
    EXPECT_EQ(err.find(kFallbackLine), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SwayGpuSubsurface,
    ::testing::Values(
        GpuCase{"gpu", nullptr, "0", nullptr},
        GpuCase{"window_surface_fails", "create", "0",
                "ovk: subsurface EGL surface creation failed: wl_egl_window::new: injected test fault\n"},
        GpuCase{"make_current_fails", "current", "0",
                "ovk: subsurface GPU paint failed: eglMakeCurrent: injected test fault\n"},
        GpuCase{"swap_fails", "swap", "0",
                "ovk: subsurface GPU paint failed: eglSwapBuffers: injected test fault\n", 2},
        GpuCase{"no_egl", nullptr, "1", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A resized parent repaints its GPU subsurface at the new size, on a new window surface, without a
// failure to report.
TEST(SwayGpuSubsurface, AParentResizeRepaintsAtTheNewSize) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto app = start_hello(still_gpu_subsurface(sway, "0"));
  ASSERT_TRUE(app.wait_err("hello: subsurface paints 1\n")) << app.err();
  ASSERT_EQ(sway.swaymsg({"output", "HEADLESS-1", "resolution", "1080x1920"}).status, 0);
  ASSERT_TRUE(app.wait_err("hello: resized 1080x1920")) << app.err();
  ASSERT_TRUE(app.wait_err("hello: subsurface paints 2\n")) << app.err();
  const std::string path = shot_path("subsurface-gpu-resized");
  // Mesa's software rasteriser takes a while for a full 1080 × 1920 frame of the main surface: look
  // again until it is there (or the deadline passes).
  int square = 0;
  bench::Rgba corner{};
  for (int attempt = 0; attempt < 15; ++attempt) {
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(sway.screenshot(path));
    auto png = bench::read_png(path);
    ASSERT_TRUE(png.has_value()) << path;
    ASSERT_EQ(png->width, 1080u);
    square = square_pixels(*png, 520);
    corner = png->at(1000, 1800);
    if (square > 180 * 180 && bench::near(corner, {242, 242, 237, 255}, 10)) break;
  }
  EXPECT_GT(square, 180 * 180) << path;
  // The main surface fills the new size around it.
  EXPECT_TRUE(bench::near(corner, {242, 242, 237, 255}, 10))
      << path << ": " << int(corner.r) << "," << int(corner.g) << "," << int(corner.b);
  EXPECT_EQ(app.err().find("ovk: subsurface"), std::string::npos) << app.err();
}

// An output scale change keeps the physical size but halves the logical one: the subsurface is painted
// again with the new buffer scale and put back at its physical position, on both paths.
struct ScaleCase {
  const char* name;
  const char* force_software;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
class SwaySubsurfaceScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(SwaySubsurfaceScale, StaysWhereItWasInPhysicalPixels) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  auto app = start_hello(still_gpu_subsurface(sway, GetParam().force_software));
  ASSERT_TRUE(app.wait_err("hello: subsurface paints 1\n")) << app.err();
  ASSERT_EQ(sway.swaymsg({"output", "HEADLESS-1", "scale", "2"}).status, 0);
  ASSERT_TRUE(app.wait_err("hello: resized 360x640")) << app.err();
  ASSERT_TRUE(app.wait_err("hello: subsurface paints 2\n")) << app.err();
  const std::string path = shot_path(std::string("subsurface-scale-2-") + GetParam().name);
  int square = 0;
  for (int attempt = 0; attempt < 10 && square <= 180 * 180; ++attempt) {
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(sway.screenshot(path));
    auto png = bench::read_png(path);
    ASSERT_TRUE(png.has_value()) << path;
    ASSERT_EQ(png->width, 720u);
    square = square_pixels(*png, 520);
  }
  EXPECT_GT(square, 180 * 180) << path;
}

// The box round the dark pixels of the subsurface's label "HOME" (baseline y = 1000), searched between
// y = 900 and 1050 and x = 80 and 600; zero when there are none.
struct Ink {
  int width = 0, height = 0;
};
Ink label_ink(const bench::Png& png) {
  int x0 = 600, x1 = -1, y0 = 1050, y1 = -1;
  for (int y = 900; y < 1050; ++y) {
    for (int x = 80; x < 600; ++x) {
      if (png.at(std::uint32_t(x), std::uint32_t(y)).r >= 100) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  return x1 < 0 ? Ink{} : Ink{x1 - x0 + 1, y1 - y0 + 1};
}

// Text in a subsurface is sized by its canvas's scale. Scale 2 keeps the physical size, so the canvas
// keeps its size too (on the GPU path one canvas serves every subsurface): the repaint that follows the
// scale change must still draw at the new scale, and the label, 40 logical pixels high, doubles on
// screen while the subsurface goes on moving every tick.
TEST_P(SwaySubsurfaceScale, ItsTextIsDrawnAtTheNewScale) {
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  bench::Env env = still_gpu_subsurface(sway, GetParam().force_software);
  env["HELLO_SUBSURFACE_LABEL"] = "1";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: subsurface paints 1\n")) << app.err();
  const std::string name = std::string("subsurface-label-") + GetParam().name;
  auto one = sway.screenshot_until(shot_path(name + "-scale-1"),
                                   [](const bench::Png& p) { return p.width == 720u && label_ink(p).height > 20; });
  ASSERT_TRUE(one.has_value());
  const Ink before = label_ink(*one);
  ASSERT_GT(before.height, 20) << "the label is on screen";

  ASSERT_EQ(sway.swaymsg({"output", "HEADLESS-1", "scale", "2"}).status, 0);
  ASSERT_TRUE(app.wait_err("hello: resized 360x640")) << app.err();
  ASSERT_TRUE(app.wait_err("hello: subsurface paints 2\n")) << app.err();
  auto two = sway.screenshot_until(shot_path(name + "-scale-2"), [&](const bench::Png& p) {
    return p.width == 720u && label_ink(p).height >= 2 * before.height - 4;
  });
  ASSERT_TRUE(two.has_value());
  const Ink after = label_ink(*two);
  EXPECT_NEAR(after.height, 2 * before.height, 4) << "scale 1: " << before.width << "x" << before.height;
  EXPECT_NEAR(after.width, 2 * before.width, 8) << "scale 1: " << before.width << "x" << before.height;
}

INSTANTIATE_TEST_SUITE_P(Paths, SwaySubsurfaceScale,
                         ::testing::Values(ScaleCase{"gpu", "0"}, ScaleCase{"shm", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels of the texture of the subsurface's GL custom paint, (40, 160, 200), in its 200 × 180 box at
// (400, 1060) moved right by the subsurface's 10 px a tick.
int gl_square_pixels(const bench::Png& png) {
  int n = 0;
  for (std::uint32_t y = 1070; y < 1230; ++y) {
    for (std::uint32_t x = 400; x < 720; ++x) n += bench::near(png.at(x, y), {40, 160, 200, 255}, 6) ? 1 : 0;
  }
  return n;
}

// A GL custom paint in a subsurface painted through EGL is called with the context, once for the one
// paint, and its texture is shown. Painted through shared memory there is no context to hand it: it is
// not called, and the rest of the subsurface shows all the same.
struct GlPaintCase {
  const char* name;
  const char* force_software;
  unsigned calls;
};
void PrintTo(const GlPaintCase& c, std::ostream* os) { *os << c.name; }
class SwayGlCustomPaint : public ::testing::TestWithParam<GlPaintCase> {};

TEST_P(SwayGlCustomPaint, InASubsurfaceIsCalledWhereThereIsAContext) {
  const GlPaintCase& c = GetParam();
  auto sway = bench::Sway::start({.width = 720, .height = 1280});
  bench::Env env = still_gpu_subsurface(sway, c.force_software);
  env["HELLO_GL_PAINT"] = "1";
  auto app = start_hello(env);
  ASSERT_TRUE(app.wait_err("hello: subsurface paints 1\n")) << app.err();
  ASSERT_TRUE(app.wait_err("hello: update tick 3 ")) << app.err();
  const std::string calls = "hello: gl paints " + std::to_string(c.calls) + "\n";
  EXPECT_TRUE(app.wait_err(calls)) << app.err();
  EXPECT_EQ(app.err().find("hello: gl paints " + std::to_string(c.calls + 1)), std::string::npos) << app.err();
  const std::string path = shot_path(std::string("subsurface-gl-paint-") + c.name);
  auto png = sway.screenshot_until(path, [&](const bench::Png& p) {
    return p.width == 720u && square_pixels(p, 720) > 180 * 180 &&
           (c.calls == 0 || gl_square_pixels(p) > 160 * 150);
  });
  ASSERT_TRUE(png.has_value()) << path;
  EXPECT_GT(square_pixels(*png, 720), 180 * 180) << "the canvas-painted square: " << path;
  if (c.calls > 0) {
    EXPECT_GT(gl_square_pixels(*png), 160 * 150) << "the texture: " << path;
  } else {
    EXPECT_EQ(gl_square_pixels(*png), 0) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, SwayGlCustomPaint,
                         ::testing::Values(GlPaintCase{"gpu", "0", 1}, GlPaintCase{"shm", "1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
