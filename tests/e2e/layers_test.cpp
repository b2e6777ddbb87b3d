// Offscreen layers and translucency through the real runtime, on the OpenGL ES back-end (Mesa's software
// rasteriser) and on the software canvas: the same scene must come out the same on both. The example's
// HELLO_LAYERS scene is described at Hello::layers_scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "png_probe.hpp"
#include "process.hpp"
#include "sway.hpp"
#include "testcomp_client.hpp"

namespace {

using namespace std::chrono_literals;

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
  const char* line;            // how the run names the back-end it drew with
};
void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }
constexpr Backend kBackends[] = {{"gles", "0", "[ovk] render backend: GLES"},
                                 {"software", "1", "[ovk] render backend: SOFTWARE (OVK_FORCE_SOFTWARE=1)\n"}};

// The run drew with the back-end it was started for: where EGL cannot be brought up, or a surface cannot
// get a window surface, the program falls back to shared memory, and the GLES case would then compare the
// software canvas with itself.
void expect_drawn_with(const Backend& b, const std::string& log) {
  EXPECT_NE(log.find(b.line), std::string::npos) << b.name << ":\n" << log;
  EXPECT_EQ(log.find("using SHM"), std::string::npos) << b.name << ":\n" << log;
}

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
    expect_drawn_with(b, app.err());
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

// The translucent panel as the compositor receives it: the test compositor writes out the buffer the
// program committed. The pointer goes from the left button to the right one: a damage-limited repaint
// of two rectangles (the two buttons' bounds) with the panel's translucent blue between them. Whatever
// the back-end clips that repaint to, every pixel must come out as the full repaint drew it.
class PartialRepaintOnTestComp : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    tc_ = bench::TestComp::start({.globals = {"wl_compositor:5", "wl_shm:1", "xdg_wm_base:3", "wl_output:3",
                                              "zwlr_layer_shell_v1:4", "wl_seat:7"},
                                  .seat_caps = 1});
    app_ = start_layers(tc_.client_env(), GetParam().force_software);
    ASSERT_TRUE(app_.wait_err("hello: first frame")) << app_.err();
    expect_drawn_with(GetParam(), app_.err());
  }
  // The main surface's last committed buffer, once `seen` holds for it (or the last one when the deadline
  // passes first, so that the checks say what it held).
  std::optional<bench::Png> buffer(const std::string& name, const std::function<bool(const bench::Png&)>& seen) {
    std::optional<bench::Png> last;
    for (const auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      const std::string path = shot_path(name + "-" + GetParam().name + "-" + std::to_string(++shots_));
      tc_.command("snapshot-layer ovk-wayland " + path);
      if (!tc_.wait_log(" " + path + " ", 5s)) return last;
      if (auto png = bench::read_png(path); png && png->width == 720u) {
        last = std::move(png);
        if (seen(*last)) return last;
      }
      std::this_thread::sleep_for(30ms);
    }
    return last;
  }
  void pointer(const std::string& command, const std::string& reply) {
    tc_.command(command);
    ASSERT_TRUE(tc_.wait_log(reply)) << tc_.log();
  }
  bench::TestComp tc_;
  bench::Process app_;
  int shots_ = 0;
};

// Inside each button, away from its glyph: where its hover look shows.
constexpr std::uint32_t kLeftX = 66, kRightX = 602, kButtonY = 590;
// The panel between the two buttons' bounds (inside the damage's bounding box) and below them.
struct Spot {
  const char* what;
  std::uint32_t x, y;
};
constexpr Spot kPanel[] = {{"the panel between the buttons", 360, 592}, {"the panel below the buttons", 360, 690}};

bool same(bench::Rgba a, bench::Rgba b) { return bench::near(a, b, 1) && std::abs(a.a - b.a) <= 1; }

TEST_P(PartialRepaintOnTestComp, TranslucentContentBetweenTwoDamagedRectanglesIsDrawnOnce) {
  // A click on the panel's empty space gives the surface the pointer; a press asks for a full repaint.
  pointer("pointer-click-layer ovk-wayland 360 690", "pointer ovk-wayland");
  ASSERT_TRUE(app_.wait_err("hello: gesture released OutsideRelease")) << app_.err();
  auto full = buffer("partial-full", [](const bench::Png& p) { return p.at(360, 592).a > 0; });
  ASSERT_TRUE(full.has_value());
  const bench::Rgba idle_left = full->at(kLeftX, kButtonY), idle_right = full->at(kRightX, kButtonY);

  pointer("pointer-move 92 592", "pointer moved");
  auto left = buffer("partial-hover-left",
                     [&](const bench::Png& p) { return !same(p.at(kLeftX, kButtonY), idle_left); });
  ASSERT_TRUE(left.has_value());
  ASSERT_FALSE(same(left->at(kLeftX, kButtonY), idle_left)) << "the left button shows its hover look";

  pointer("pointer-move 628 592", "pointer moved");
  auto right = buffer("partial-hover-right", [&](const bench::Png& p) {
    return same(p.at(kLeftX, kButtonY), idle_left) && !same(p.at(kRightX, kButtonY), idle_right);
  });
  ASSERT_TRUE(right.has_value());
  ASSERT_TRUE(same(right->at(kLeftX, kButtonY), idle_left)) << "the hover left the left button";
  ASSERT_FALSE(same(right->at(kRightX, kButtonY), idle_right)) << "and reached the right one";

  for (const Spot& p : kPanel) {
    const bench::Rgba before = full->at(p.x, p.y), after = right->at(p.x, p.y);
    EXPECT_TRUE(same(after, before)) << p.what << ": full repaint " << rgb(before) << ", after the hover "
                                     << rgb(after);
    EXPECT_NEAR(before.a, 128, 2) << p.what << " is the panel at half alpha: " << rgb(before);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PartialRepaintOnTestComp, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
