// The shell's overlays on a real headless sway, drawn on either back-end: the power menu and the
// calendar asked for on the shell's socket, and the launch splash after a launch from the launcher's
// search, until its timeout; in landscape, which presses the splash takes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"
#include "sway.hpp"
#include "unix_socket.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using halvoris::e2e::Backend;

// One run of the shell on sway with its own home, XDG directories and fixture applications.
class ShellOnSway {
 public:
  struct Options {
    int width = 720;
    int height = 1440;
    std::string config;  // halvoris.toml, empty for the defaults
    std::vector<std::pair<std::string, std::string>> apps;  // desktop file name, contents
    Backend backend = Backend::Software;
  };

  explicit ShellOnSway(Options o) : backend_(o.backend), width_(o.width), height_(o.height) {
    bench::become_subreaper();
    sway_ = bench::Sway::start({.width = o.width, .height = o.height});
    dir_ = bench::make_temp_dir("halvoris-overlays");
    for (const char* d : {"home", "config/tolvo", "data/applications", "state", "cache"}) fs::create_directories(dir_ / d);
    if (!o.config.empty()) std::ofstream(dir_ / "config/tolvo/halvoris.toml") << o.config;
    for (const auto& [name, text] : o.apps) std::ofstream(dir_ / "data/applications" / name) << text;

    bench::Env env = sway_.client_env();
    env["HOME"] = (dir_ / "home").string();
    env["XDG_CONFIG_HOME"] = (dir_ / "config").string();
    env["XDG_DATA_HOME"] = (dir_ / "data").string();
    env["XDG_STATE_HOME"] = (dir_ / "state").string();
    env["XDG_CACHE_HOME"] = (dir_ / "cache").string();
    env["OVK_THEMES_DIR"] = HALVORIS_THEMES;
    halvoris::e2e::use_backend(env, o.backend);
    env["NO_COLOR"] = "1";
    // The recording fakes stand in for gsettings and the other platform tools.
    env["PATH"] = std::string(HALVORIS_FAKES) + ":" + std::getenv("PATH");
    env["FAKE_TOOL_LOG"] = (dir_ / "tools.log").string();
    socket_ = env["XDG_RUNTIME_DIR"] + "/halvoris-" + env["WAYLAND_DISPLAY"] + ".sock";
    shell_ = bench::Process::start({.argv = {HALVORIS_BIN}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  }
  ~ShellOnSway() {
    shell_.stop();
    sway_.stop();
  }

  // The shell listens once its state exists; a connection then reaches the loop.
  bool wait_ready(std::chrono::milliseconds deadline = 20s) const {
    const auto end = bench::deadline_in(deadline);
    while (std::chrono::steady_clock::now() < end) {
      if (fs::exists(socket_)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // One JSON line on one connection, as the compositor sends its requests.
  bool send(const std::string& json) const {
    return bench::send_line(socket_, json);
  }

  // Screenshots until `seen` holds for one of them or the deadline passes; the last one stays at `path`.
  bool wait_screen(const std::string& path, const std::function<bool(const bench::Png&)>& seen,
                   std::chrono::milliseconds deadline = 15s) const {
    fs::create_directories(fs::path(path).parent_path());
    const auto end = bench::deadline_in(deadline * halvoris::e2e::patience(backend_));
    while (std::chrono::steady_clock::now() < end) {
      if (sway_.screenshot(path)) {
        if (auto png = bench::read_png(path); png && png->width > 0 && seen(*png)) return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  [[nodiscard]] std::string log() const { return shell_.out() + shell_.err(); }
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }

 private:
  bench::Sway sway_;
  bench::Process shell_;
  fs::path dir_;
  std::string socket_;
  Backend backend_;
  int width_, height_;
};

std::string out_path(const std::string& name) { return std::string(HALVORIS_E2E_OUT) + "/" + name; }

bool dark(bench::Rgba p, int limit) { return p.r <= limit && p.g <= limit && p.b <= limit; }
bool bright(bench::Rgba p) { return p.r >= 230 && p.g >= 230 && p.b >= 230; }

// Any pixel of the rectangle for which `f` holds.
bool any_in(const bench::Png& png, int x0, int y0, int x1, int y1, const std::function<bool(bench::Rgba)>& f) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (f(png.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))) return true;
  return false;
}

class OverlaysOnSway : public ::testing::TestWithParam<Backend> {
 protected:
  // The screenshot file of this back-end's run.
  std::string shot(const std::string& name) const {
    return out_path(name + "-" + halvoris::e2e::name_of(GetParam()) + ".png");
  }
};

TEST_P(OverlaysOnSway, ThePowerMenuDimsTheScreenWithItsFiveRows) {
  ShellOnSway shell({.backend = GetParam()});
  ASSERT_TRUE(shell.wait_ready()) << shell.log();
  ASSERT_TRUE(shell.send(R"({"action":"show_power_menu"})"));
  const int w = shell.width(), h = shell.height();
  // Black at 80 % over the screen, and the light labels and icons in its middle.
  const bool seen = shell.wait_screen(shot("power_menu"), [&](const bench::Png& png) {
    return dark(png.at(4, 4), 60) && dark(png.at(w - 5, h - 5), 60) &&
           any_in(png, w / 4, h / 2 - 150, 3 * w / 4, h / 2 + 150, bright);
  });
  EXPECT_TRUE(seen) << shot("power_menu") << "\n" << shell.log();
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam(), shell.log())) << shell.log();
}

// The home screen is up: its wallpaper covers the compositor's plain grey background (the shell's
// surface is transparent until its first paint).
bool home_drawn(const bench::Png& png) {
  const auto p = png.at(10, png.height - 10);
  return !bench::near(p, bench::Rgba{0x3f, 0x3f, 0x3f, 0xff}, 3);
}

TEST_P(OverlaysOnSway, TheCalendarShowsTheMonthCardBelowTheStatusStrip) {
  ShellOnSway shell({.backend = GetParam()});
  ASSERT_TRUE(shell.wait_ready()) << shell.log();
  const std::string before = shot("calendar_before");
  ASSERT_TRUE(shell.wait_screen(before, home_drawn));
  const auto empty = bench::read_png(before);
  ASSERT_TRUE(empty);
  ASSERT_TRUE(shell.send(R"({"action":"toggle_calendar"})"));
  const int w = shell.width();
  // The card spans the portrait width from 28 px down: a band of one flat colour that was not there.
  const bool seen = shell.wait_screen(shot("calendar"), [&](const bench::Png& png) {
    const auto card = png.at(static_cast<std::uint32_t>(w / 2), 28 + 6);
    return !bench::near(card, empty->at(static_cast<std::uint32_t>(w / 2), 28 + 6), 4) &&
           bench::near(png.at(static_cast<std::uint32_t>(w / 2 + 40), 28 + 6), card, 2) &&
           // The day numbers: text of another colour on the card further down, in either mode.
           any_in(png, 30, 150, w - 30, 300, [&](bench::Rgba p) { return !bench::near(p, card, 60); });
  });
  EXPECT_TRUE(seen) << shot("calendar") << "\n" << shell.log();
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam(), shell.log())) << shell.log();
}

TEST_P(OverlaysOnSway, ALaunchFromTheLauncherShowsTheSplashUntilItsTimeout) {
  // Long enough that a loaded machine's slow screenshots and first frames still catch the splash.
  const int timeout = 8;
  ShellOnSway shell({.config = "[shell]\nsplash_timeout_secs = " + std::to_string(timeout) + "\ntheme = \"light\"\n",
                     .apps = {{"fixture-notes.desktop",
                               "[Desktop Entry]\nType=Application\nName=Fixture Notes\nExec=sleep 30\n"}},
                     .backend = GetParam()});
  ASSERT_TRUE(shell.wait_ready()) << shell.log();
  const std::string before = shot("splash_before");
  ASSERT_TRUE(shell.wait_screen(before, home_drawn));
  const auto empty = bench::read_png(before);
  ASSERT_TRUE(empty);
  const int w = shell.width(), h = shell.height();
  const auto corner = [&](const bench::Png& png) { return png.at(10, static_cast<std::uint32_t>(h - 10)); };

  ASSERT_TRUE(shell.send(R"({"action":"launcher_search_open","query":"Fixture"})"));
  ASSERT_TRUE(shell.send(R"({"action":"launcher_search_submit"})"));
  // Portrait: the card covers the screen in the surface colour with the icon and the name in the middle
  // (which of its pixels sits exactly at the centre depends on the icon, so the middle is searched).
  const auto started = std::chrono::steady_clock::now();
  const bool shown = shell.wait_screen(shot("splash"), [&](const bench::Png& png) {
    const auto card = corner(png);
    return !bench::near(card, corner(*empty), 4) && bench::near(png.at(static_cast<std::uint32_t>(w - 10), 10), card, 2) &&
           any_in(png, w / 4, h / 4, 3 * w / 4, 3 * h / 4, [&](bench::Rgba p) { return !bench::near(p, card, 24); });
  });
  ASSERT_TRUE(shown) << shot("splash") << "\n" << shell.log();
  // The application never opens a window: the timeout ends the splash and the screen is as before.
  const bool gone = shell.wait_screen(
      shot("splash_after"), [&](const bench::Png& png) { return bench::near(corner(png), corner(*empty), 4); },
      15s);
  EXPECT_TRUE(gone) << shell.log();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(timeout - 1));
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam(), shell.log())) << shell.log();
}

// In landscape the splash is a card in the middle of the screen, 0.3 of each side, and only the card takes
// presses: a click on a desktop icon beside it reaches the home screen and launches that icon, while a
// click on the icon beneath the card reaches the card and nothing else. 1920 x 1080 at scale 1: desktop
// cells 89.33 px apart from x = 24 and 92.44 px from y = 52, icons 61 px at the top of their cells.
TEST(SplashOnSway, InLandscapeOnlyTheMiddleCardTakesPresses) {
  const auto icon_x = [](std::uint32_t col) { return 24 + col * 89.333 + 42.67; };
  const auto icon_y = [](std::uint32_t row) { return 52 + row * 92.444 + 30.5; };
  std::string settings = "[shell]\nsplash_timeout_secs = 60\ntheme = \"light\"\n\n[dock]\nalways_visible = false\n";
  for (const auto& [id, col, row] : {std::tuple{"beside", 0, 0}, std::tuple{"beneath", 10, 5}})
    settings += std::string("\n[[desktop.items]]\ntype = \"app\"\napp_id = \"") + id +
                ".desktop\"\ncell = [" + std::to_string(col) + ", " + std::to_string(row) + "]\n";
  std::vector<halvoris::e2e::FixtureApp> apps;
  for (const auto& [id, colour] :
       {std::pair{"first", 0x2040c0ffu}, std::pair{"beside", 0xd03030ffu}, std::pair{"beneath", 0x30b040ffu}})
    apps.push_back({.id = id, .name = id, .exec = std::string("launched ") + id, .colour = colour});
  halvoris::e2e::ShellSession session({.width = 1920,
                                        .height = 1080,
                                        .input_devices = true,
                                        .settings = settings,
                                        .apps = apps,
                                        .fake_tools = {"gsettings", "launched"}});
  auto vp = bench::VirtualPointer::create(session.sway().client_env(), 1920, 1080);
  ASSERT_TRUE(vp) << vp.error();
  session.start({.env = {{"QUARN_MOBILE", "0"}, {"SPDLOG_LEVEL", "halvoris::app=debug"}}});
  ASSERT_TRUE(session.wait_running(20s)) << session.log();
  ASSERT_TRUE(session.put_background_beneath_shell());
  const auto launches = [&] { return bench::count(session.log(), "Handling LaunchApp\n"); };

  ASSERT_TRUE(session.request(R"({"action":"launcher_search_open","query":"first"})"));
  ASSERT_TRUE(session.request(R"({"action":"launcher_search_submit"})"));
  ASSERT_TRUE(session.wait_fake_tool("launched\tfirst\n")) << session.log();
  // The card is up: the icon beneath it is covered, the one beside it is not.
  const auto beneath = bench::rgba(0x30b040ff), beside = bench::rgba(0xd03030ff);
  const auto shown = session.sway().screenshot_until(out_path("splash_landscape.png"), [&](const bench::Png& p) {
    return !bench::near(p.at(static_cast<std::uint32_t>(icon_x(10)), static_cast<std::uint32_t>(icon_y(5))), beneath,
                        24) &&
           bench::near(p.at(static_cast<std::uint32_t>(icon_x(0)), static_cast<std::uint32_t>(icon_y(0))), beside, 24);
  });
  ASSERT_TRUE(shown) << out_path("splash_landscape.png") << "\n" << session.log();
  const std::size_t before = launches();

  // Beneath the card first, then beside it: messages are handled in the order of the clicks, so once the
  // second click's launch is handled, a launch from the first would have been handled before it.
  for (const auto& [x, y] : {std::pair{icon_x(10), icon_y(5)}, std::pair{icon_x(0), icon_y(0)}}) {
    ASSERT_TRUE(vp->move_to(x, y));
    ASSERT_TRUE(vp->click());
  }
  EXPECT_TRUE(session.wait_fake_tool("launched\tbeside\n")) << session.log();
  EXPECT_EQ(launches(), before + 1) << session.log();
  EXPECT_EQ(session.fake_tool_log().find("launched\tbeneath"), std::string::npos) << session.fake_tool_log();
}

INSTANTIATE_TEST_SUITE_P(Backends, OverlaysOnSway, ::testing::Values(Backend::Software, Backend::Gles),
                         [](const auto& info) { return std::string(halvoris::e2e::name_of(info.param)); });

}  // namespace
