// The home screen of the real shell on the headless sway: fixture applications with solid-colour SVG
// icons, a settings file with two pages and a dock, and screenshots probed where the grid geometry puts
// the icons, the page dots and the dock; then the desktop layout on a landscape output, and the
// compositor's hint choosing the layout whatever the output's shape.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "sway.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Colour {
  const char* hex;
  bench::Rgba rgba;
};
// One colour per application, far from each other and from the wallpaper's.
const Colour kColours[] = {{"#ff0000", {255, 0, 0, 255}},   {"#00ff00", {0, 255, 0, 255}},
                           {"#0000ff", {0, 0, 255, 255}},   {"#ffff00", {255, 255, 0, 255}},
                           {"#ff00ff", {255, 0, 255, 255}}, {"#00ffff", {0, 255, 255, 255}},
                           {"#ff8000", {255, 128, 0, 255}}, {"#8000ff", {128, 0, 255, 255}}};

// A private home for one run of the shell: applications, icons and the settings text.
class HomeDir {
 public:
  explicit HomeDir(const std::string& settings) {
    root_ = fs::path(HALVORIS_E2E_OUT) / ("home-" + std::to_string(::getpid()) + "-" + std::to_string(n_++));
    fs::remove_all(root_);
    for (const char* d : {"home", "config/tolvo", "data/applications", "icons", "state", "cache"})
      fs::create_directories(root_ / d);
    for (std::size_t i = 0; i < std::size(kColours); ++i) {
      const auto icon = root_ / "icons" / ("app" + std::to_string(i) + ".svg");
      std::ofstream(icon) << "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'><rect width='32' "
                             "height='32' fill='"
                          << kColours[i].hex << "'/></svg>\n";
      std::ofstream(root_ / "data" / "applications" / ("app" + std::to_string(i) + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=App " << i << "\nExec=true\nIcon=" << icon.string() << "\n";
    }
    std::ofstream(root_ / "config" / "tolvo" / "halvoris.toml") << settings;
  }
  ~HomeDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  [[nodiscard]] bench::Env env() const {
    return {{"HOME", (root_ / "home").string()},       {"XDG_CONFIG_HOME", (root_ / "config").string()},
            {"XDG_DATA_HOME", (root_ / "data").string()}, {"XDG_DATA_DIRS", (root_ / "none").string()},
            {"XDG_STATE_HOME", (root_ / "state").string()}, {"XDG_CACHE_HOME", (root_ / "cache").string()},
            {"OVK_THEMES_DIR", HALVORIS_THEMES},           {"OVK_FORCE_SOFTWARE", "1"},
            {"NO_COLOR", "1"},                              {"LOGINMANAGER_SESSION_SOCK", ready_path()}};
  }
  [[nodiscard]] std::string ready_path() const { return (root_ / "ready.sock").string(); }
  [[nodiscard]] const fs::path& root() const { return root_; }

 private:
  static inline int n_ = 0;
  fs::path root_;
};

// Waits for the readiness byte the shell sends after its first frame.
bool wait_ready(const std::string& path, std::chrono::seconds limit) {
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return false;
  }
  const auto deadline = bench::deadline_in(limit);
  bool got = false;
  while (!got && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    pollfd q{c, POLLIN, 0};
    char byte = 0;
    got = ::poll(&q, 1, 2000) > 0 && ::read(c, &byte, 1) == 1 && byte == 0x01;
    ::close(c);
  }
  ::close(fd);
  return got;
}

// A screenshot that shows the expected colour at a point, retried until the deadline: the first frame
// may still be on its way to the screen when the byte arrives.
bench::Png shot_until(const bench::Sway& sway, const std::string& path, std::uint32_t x, std::uint32_t y,
                      bench::Rgba want) {
  const auto deadline = bench::deadline_in(std::chrono::seconds(10));
  bench::Png png;
  while (Clock::now() < deadline) {
    if (sway.screenshot(path))
      if (auto p = bench::read_png(path)) {
        png = *p;
        if (bench::near(png.at(x, y), want, 24)) break;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return png;
}

std::string grid_item(std::size_t app, std::uint32_t col, std::uint32_t row, const char* table) {
  return std::string("\n[[") + table + "]]\ntype = \"app\"\napp_id = \"app" + std::to_string(app) +
         ".desktop\"\ncell = [" + std::to_string(col) + ", " + std::to_string(row) + "]\n";
}

std::string dock_item(std::size_t app) {
  return "\n[[dock.items]]\ntype = \"app\"\napp_id = \"app" + std::to_string(app) + ".desktop\"\n";
}

const char* const kHead =
    "[shell]\nlock_timeout_secs = 30\nscreen_off_timeout_secs = 60\ntheme = \"light\"\nswipe_threshold = 0.5\n"
    "splash_timeout_secs = 15\nrestore_session = false\n\n[display]\nmode = \"auto\"\n\n[dock]\nalways_visible = "
    "true\n";

struct Probe {
  const char* what;
  std::uint32_t x, y;
  bench::Rgba want;
};

void expect_probes(const bench::Png& png, const std::vector<Probe>& probes) {
  for (const auto& p : probes) {
    ASSERT_LT(p.x, png.width);
    ASSERT_LT(p.y, png.height);
    const auto got = png.at(p.x, p.y);
    EXPECT_TRUE(bench::near(got, p.want, 24)) << p.what << " at " << p.x << "," << p.y << ": " << int(got.r) << ","
                                              << int(got.g) << "," << int(got.b);
  }
}

TEST(HomeScreen, PortraitShowsThePageTheDotsAndTheDock) {
  bench::become_subreaper();
  // Page 0: app0 at (0,0), app1 at (4,0), app2 at (2,3); page 1: app3; dock: app4, app5.
  std::string settings = kHead + dock_item(4) + dock_item(5) + "\n[[mobile.pages]]\n" +
                         grid_item(0, 0, 0, "mobile.pages.items") + grid_item(1, 4, 0, "mobile.pages.items") +
                         grid_item(2, 2, 3, "mobile.pages.items") + "\n[[mobile.pages]]\n" +
                         grid_item(3, 1, 1, "mobile.pages.items") + "\n[desktop]\nitems = []\n";
  HomeDir home(settings);
  auto sway = bench::Sway::start({.width = 1080, .height = 2340});
  bench::Env env = sway.client_env();
  for (auto& [k, v] : home.env()) env[k] = v;
  auto shell = bench::Process::start({.argv = {HALVORIS_BIN}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(wait_ready(home.ready_path(), std::chrono::seconds(30))) << shell.err() << shell.out();

  // 1080 px wide: gap 63, icon 140, label 20, cell 182 high, rows 9 apart by 182 + gap_y; the grid
  // starts at y = 100 and its drawn columns are 140.4 wide from x = 63.
  const float pitch_x = 140.4f + 63, left = 63;
  auto icon_x = [&](std::uint32_t col) { return static_cast<std::uint32_t>(left + col * pitch_x + 70); };
  const float band_bottom = 2340 - 72 - 1.225f * 140 - 64 * 1080 / 480.0f;  // above the dots
  const float usable = band_bottom - 100;
  const std::uint32_t rows = static_cast<std::uint32_t>((63 + usable) / (63 + 182));
  const float gap_y = (usable - rows * 182.0f) / (rows - 1);
  auto icon_y = [&](std::uint32_t row) { return static_cast<std::uint32_t>(100 + row * (182 + gap_y) + 70); };
  const std::uint32_t dock_y = static_cast<std::uint32_t>(2340 - 72 - 1.225f * 140 + 70);

  const std::string path = std::string(HALVORIS_E2E_OUT) + "/home-portrait.png";
  const auto png = shot_until(sway, path, icon_x(0), icon_y(0), kColours[0].rgba);
  ASSERT_GT(png.width, 0u) << sway.log();
  expect_probes(png, {{"app0", icon_x(0), icon_y(0), kColours[0].rgba},
                      {"app1", icon_x(4), icon_y(0), kColours[1].rgba},
                      {"app2", icon_x(2), icon_y(3), kColours[2].rgba},
                      {"dock app4", icon_x(0), dock_y, kColours[4].rgba},
                      {"dock app5", icon_x(1), dock_y, kColours[5].rgba}});
  // Page 1's icon is not on screen; nor is anything at the empty cell beside app0.
  for (const auto& c : kColours) {
    EXPECT_FALSE(bench::near(png.at(icon_x(1), icon_y(1)), c.rgba, 24));
    EXPECT_FALSE(bench::near(png.at(icon_x(1), icon_y(0)), c.rgba, 24));
  }
  // Two dots 2024 px down: the current one 72 px wide from x = 481.5, the other 18 px from x = 580.5;
  // both stand out from the wallpaper just above them.
  const std::uint32_t dot_y = static_cast<std::uint32_t>(2340 - 72 - 1.225f * 140 - 36 - 27 - 9);
  for (std::uint32_t x : {500u, 517u, 545u, 589u}) {
    const auto dot = png.at(x, dot_y), above = png.at(x, dot_y - 30);
    const int diff = std::abs(dot.r - above.r) + std::abs(dot.g - above.g) + std::abs(dot.b - above.b);
    EXPECT_GT(diff, 40) << "dot at " << x;
  }
  const auto gap = png.at(571, dot_y), gap_above = png.at(571, dot_y - 30);
  EXPECT_LT(std::abs(gap.r - gap_above.r) + std::abs(gap.g - gap_above.g) + std::abs(gap.b - gap_above.b), 40);
  shell.stop();
}

TEST(HomeScreen, LandscapeNotMobileShowsTheDesktopLayout) {
  bench::become_subreaper();
  std::string settings = kHead + dock_item(4) + "\n[[mobile.pages]]\n" + grid_item(0, 0, 0, "mobile.pages.items") +
                         grid_item(6, 0, 0, "desktop.items") + grid_item(7, 20, 9, "desktop.items") +
                         grid_item(2, 10, 4, "desktop.items");
  HomeDir home(settings);
  auto sway = bench::Sway::start({.width = 1920, .height = 1080});
  bench::Env env = sway.client_env();
  for (auto& [k, v] : home.env()) env[k] = v;
  env["QUARN_MOBILE"] = "0";
  auto shell = bench::Process::start({.argv = {HALVORIS_BIN}, .env = env, .unset = {"WAYLAND_SOCKET"}});
  ASSERT_TRUE(wait_ready(home.ready_path(), std::chrono::seconds(30))) << shell.err() << shell.out();

  // 21 columns of 85.33 px with 4 px gaps from x = 24, rows 92.44 apart from y = 52; icons 61 px.
  auto icon_x = [](std::uint32_t col) { return static_cast<std::uint32_t>(24 + col * 89.333f + 42.67f); };
  auto icon_y = [](std::uint32_t row) { return static_cast<std::uint32_t>(52 + row * 92.444f + 30.5f); };
  const std::string path = std::string(HALVORIS_E2E_OUT) + "/home-landscape.png";
  const auto png = shot_until(sway, path, icon_x(0), icon_y(0), kColours[6].rgba);
  ASSERT_GT(png.width, 0u) << sway.log();
  expect_probes(png, {{"app6", icon_x(0), icon_y(0), kColours[6].rgba},
                      {"app7", icon_x(20), icon_y(9), kColours[7].rgba},
                      {"app2", icon_x(10), icon_y(4), kColours[2].rgba}});
  // The page's app0 is not shown, and the main surface draws no dock bar of its own.
  for (const auto& c : {kColours[0], kColours[4]}) {
    EXPECT_FALSE(bench::near(png.at(icon_x(1), icon_y(0)), c.rgba, 24));
    EXPECT_FALSE(bench::near(png.at(icon_x(0), 1080 - 50), c.rgba, 24));
  }
  shell.stop();
}

// With the display mode auto, the compositor's hint decides the layout before the shape of the output
// does: the pages on a landscape output that is mobile, the desktop on a portrait one that is not. The
// page holds app2 and the desktop app4, so which of the two is on the screen tells the layout.
TEST(HomeScreen, TheCompositorsHintOutweighsTheShapeOfTheOutput) {
  bench::become_subreaper();
  struct Case {
    const char* name;
    int width, height;
    const char* hint;
    const Colour& shown;
    const Colour& hidden;
  };
  const Case cases[] = {
      {"MobileLandscapeIsPaged", 1920, 1080, "1", kColours[2], kColours[4]},
      {"NotMobilePortraitIsTheDesktop", 1080, 2340, "0", kColours[4], kColours[2]},
  };
  // Enough pixels of a colour for an icon, not a stray edge of another one.
  const auto shows = [](const bench::Png& png, bench::Rgba colour) {
    int hits = 0;
    for (std::uint32_t y = 0; y < png.height; y += 2)
      for (std::uint32_t x = 0; x < png.width; x += 2)
        if (bench::near(png.at(x, y), colour, 12) && ++hits >= 200) return true;
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HomeDir home(kHead + std::string("\n[[mobile.pages]]\n") + grid_item(2, 1, 1, "mobile.pages.items") +
                 grid_item(4, 1, 1, "desktop.items"));
    auto sway = bench::Sway::start({.width = c.width, .height = c.height});
    bench::Env env = sway.client_env();
    for (auto& [k, v] : home.env()) env[k] = v;
    env["QUARN_MOBILE"] = c.hint;
    auto shell = bench::Process::start({.argv = {HALVORIS_BIN}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    ASSERT_TRUE(wait_ready(home.ready_path(), std::chrono::seconds(30))) << shell.err() << shell.out();
    const std::string path = std::string(HALVORIS_E2E_OUT) + "/home-hint-" + c.name + ".png";
    const auto png = sway.screenshot_until(path, [&](const bench::Png& p) { return shows(p, c.shown.rgba); });
    EXPECT_TRUE(png) << path << "\n" << shell.err() << shell.out();
    if (png) {
      EXPECT_FALSE(shows(*png, c.hidden.rgba)) << path;
    }
    shell.stop();
  }
}

}  // namespace
