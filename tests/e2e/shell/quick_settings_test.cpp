// The quick-settings panel of the real shell on headless sway: opened through the shell's socket in
// portrait and landscape (portrait on both back-ends), with Wi-Fi read from a stand-in NetworkManager on a private system bus, mpv
// on a private session bus shown on the media card, and play/pause pressed on the card reaching mpv;
// and the knob of the landscape sliders.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media_player.hpp"
#include "missing_dependency.hpp"
#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "sway.hpp"
#include "unix_socket.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool eventually(const std::function<bool()>& f, std::chrono::milliseconds deadline) {
  const auto end = bench::deadline_in(deadline);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return f();
}

// A dbus-daemon of the test's own; its address once it listens.
class Bus {
 public:
  Bus() {
    daemon_ = bench::Process::start({.argv = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}});
    if (!daemon_.wait_out("\n", 5s)) return;
    address_ = daemon_.out();
    address_.resize(address_.find('\n'));
  }
  ~Bus() { daemon_.stop(); }
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  bench::Process daemon_;
  std::string address_;
};

using halvoris::e2e::Backend;
using halvoris::e2e::ink_width;

struct Size {
  int w, h;
};

struct Case {
  Size size;
  Backend backend;
};

class QuickSettingsOnSway : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (auto missing = bench::media_player_missing()) OVK_MISSING_DEPENDENCY() << *missing << " missing";
    if (::access("/usr/bin/busctl", X_OK) != 0) OVK_MISSING_DEPENDENCY() << "/usr/bin/busctl missing";
    bench::become_subreaper();
    dir_ = fs::temp_directory_path() / ("halvoris-qs-e2e-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* d : {"home", "config/tolvo", "data/applications", "cache", "state", "bin", "fakes"})
      fs::create_directories(dir_ / d);
    // The light mode whatever the time of day, so the probes know their colours.
    std::ofstream(dir_ / "config/tolvo/halvoris.toml") << "[shell]\ntheme = \"light\"\n";
    // Platform tools the shell runs stand in as the recording fake; the status tools answer as a
    // machine with the volume at 60 % would.
    for (const char* tool : {"gsettings", "bluetoothctl", "wpctl", "pactl", "brightnessctl", "nmcli", "busctl",
                             "tolvo-settings", "dbus-send", "pkill"})
      fs::create_symlink(fs::path(HALVORIS_FAKES) / "fake-tool", dir_ / "bin" / tool);
    std::ofstream(dir_ / "fakes/wpctl.out") << "Volume: 0.60\n";
    std::ofstream(dir_ / "fakes/brightnessctl.out") << "100\n";
    std::ofstream(dir_ / "fakes/bluetoothctl.out") << "Controller 00:11:22:33:44:55\n\tPowered: yes\n";

    ASSERT_FALSE(system_bus_.address().empty());
    ASSERT_FALSE(session_bus_.address().empty());
    start_network_manager();

    bench::write_tone(dir_ / "tone.wav", "Quiet Tone", "Test Band");
    mpv_ = bench::start_media_player({dir_ / "tone.wav"}, session_bus_.address());
    ASSERT_TRUE(eventually([&] { return playerctl({"status"}) == "Playing"; }, 15s)) << mpv_.err();

    sway_ = bench::Sway::start({.width = GetParam().size.w, .height = GetParam().size.h, .preload = OVK_INPUT_PRELOAD});
    bench::Env env = sway_.client_env();
    const std::string path = (dir_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    env.insert({{"HOME", (dir_ / "home").string()},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_DATA_HOME", (dir_ / "data").string()},
                {"XDG_CACHE_HOME", (dir_ / "cache").string()},
                {"XDG_STATE_HOME", (dir_ / "state").string()},
                {"USER", "ada"},
                {"PATH", path},
                {"FAKE_TOOL_DIR", (dir_ / "fakes").string()},
                {"FAKE_TOOL_LOG", (dir_ / "tools.log").string()},
                {"OVK_THEMES_DIR", HALVORIS_THEMES},
                {"NO_COLOR", "1"},
                {"LANG", "en_US.UTF-8"},
                {"DBUS_SYSTEM_BUS_ADDRESS", system_bus_.address()},
                {"DBUS_SESSION_BUS_ADDRESS", session_bus_.address()}});
    halvoris::e2e::use_backend(env, GetParam().backend);
    env["XDG_RUNTIME_DIR"] = sway_.client_env().at("XDG_RUNTIME_DIR");
    socket_ = env["XDG_RUNTIME_DIR"] + "/halvoris-" + env["WAYLAND_DISPLAY"] + ".sock";
    shell_ = bench::Process::start({.argv = {HALVORIS_BIN}, .env = env, .unset = {"WAYLAND_SOCKET", "LC_ALL"}});
    ASSERT_TRUE(eventually([&] { return fs::exists(socket_); }, 20s)) << shell_.out() << shell_.err();
    fs::create_directories(HALVORIS_E2E_OUT);
  }

  void TearDown() override {
    shell_.stop();
    sway_.stop();
    mpv_.stop();
    nm_.stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The NetworkManager stand-in with one connected Wi-Fi connection named "HomeNet".
  void start_network_manager() {
    nm_ = bench::Process::start({.argv = {"/usr/bin/python3", "-m", "dbusmock", "--template", "networkmanager"},
                                 .env = {{"DBUS_SYSTEM_BUS_ADDRESS", system_bus_.address()}}});
    auto call = [&](std::vector<std::string> args) {
      std::vector<std::string> argv = {"/usr/bin/busctl", "--address=" + system_bus_.address(), "call",
                                       "org.freedesktop.NetworkManager"};
      argv.insert(argv.end(), args.begin(), args.end());
      return bench::run({.argv = argv}, 10s);
    };
    const std::string nm = "/org/freedesktop/NetworkManager";
    const std::string mock = "org.freedesktop.DBus.Mock";
    const std::string active = nm + "/ActiveConnection/1";
    ASSERT_TRUE(eventually([&] { return call({nm, "org.freedesktop.DBus.Properties", "GetAll", "s",
                                              "org.freedesktop.NetworkManager"}).status == 0; },
                           20s))
        << nm_.err();
    auto r = call({nm, mock, "AddObject", "ssa{sv}a(ssss)", active, "org.freedesktop.NetworkManager.Connection.Active",
                   "1", "Id", "s", "HomeNet", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = call({nm, mock, "AddProperty", "ssv", "org.freedesktop.NetworkManager", "PrimaryConnectionType", "s",
              "802-11-wireless"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = call({nm, mock, "AddProperty", "ssv", "org.freedesktop.NetworkManager", "PrimaryConnection", "o", active});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::string playerctl(const std::vector<std::string>& args) {
    return bench::playerctl(session_bus_.address(), args);
  }

  // One JSON line on its own connection, as the compositor sends them.
  bool send(const std::string& json) {
    return bench::send_line(socket_, json);
  }

  std::optional<bench::Png> shot(const std::string& name) {
    const std::string path = std::string(HALVORIS_E2E_OUT) + "/" + name;
    if (!sway_.screenshot(path)) return std::nullopt;
    return bench::read_png(path);
  }

  void cursor(std::vector<std::string> args) {
    args.insert(args.begin(), {"--", "seat", "seat0", "cursor"});
    const auto r = sway_.swaymsg(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  fs::path dir_;
  Bus system_bus_;
  Bus session_bus_;
  bench::Process nm_;
  bench::Process mpv_;
  bench::Sway sway_;
  bench::Process shell_;
  std::string socket_;
};

// The light theme's colours of the panel's parts, as the shipped theme defines them.
const bench::Rgba kCard{255, 255, 255, 255};
const bench::Rgba kFill{53, 154, 144, 255};
const bench::Rgba kTrack{220, 226, 233, 255};

TEST_P(QuickSettingsOnSway, OpensShowsTheStatusAndPlayPauseReachesThePlayer) {
  const bool portrait = GetParam().size.w <= GetParam().size.h;
  const std::string tag =
      std::string(portrait ? "portrait-" : "landscape-") + halvoris::e2e::name_of(GetParam().backend);
  auto closed = shot("qs-" + tag + "-closed.png");
  ASSERT_TRUE(closed);
  ASSERT_TRUE(send(R"({"action":"open_quick_settings"})"));

  // Probe points in screen pixels at scale 1, from the top edge T of the Wi-Fi tile. The panel hangs
  // from the bottom edge, so T moves with the zones other surfaces reserve down there.
  struct Probes {
    int anchor_x;           // a column through the Wi-Fi tile, to find T
    int tile_x, tile_y;     // inside the tile's padding
    int fill_x, fill_y;     // the volume slider's filled part (60 %)
    int track_x, track_y;   // its empty part
    int play_x, play_y;     // the card's play/pause button
    int title_x0, title_x1, title_y0, title_y1;  // the tile's title line
    int name_width;         // wider ink than "WiFi" would leave
  };
  const Probes p = portrait ? Probes{80, 80, 147, 920, 897, 920, 447, 285, 896, 230, 520, 117, 149, 120}
                            : Probes{1600, 1530, 65, 1610, 388, 1800, 388, 1791, 196, 1580, 1700, 38, 56, 45};
  std::optional<bench::Png> open;
  int top = 0;
  // Open and settled: the tile and a volume slider filled to the polled 60 %, and the card's
  // play/pause button drawn in the enabled colour (the player's snapshot has arrived).
  ASSERT_TRUE(eventually(
      [&] {
        open = shot("qs-" + tag + ".png");
        if (!open) return false;
        auto t = halvoris::e2e::panel_top(*open, p.anchor_x);
        if (!t) return false;
        top = *t;
        return bench::near(open->at(p.tile_x, top + p.tile_y), kCard, 6) &&
               bench::near(open->at(p.fill_x, top + p.fill_y), kFill, 12) &&
               bench::near(open->at(p.track_x, top + p.track_y), kTrack, 12) &&
               ink_width(*open, p.play_x - 30, p.play_x + 30, top + p.play_y - 20, top + p.play_y + 20) > 10;
      },
      15s))
      << "see " << HALVORIS_E2E_OUT << "/qs-" << tag << ".png\n" << shell_.out() << shell_.err();
  // Connected Wi-Fi: the tile's title is the connection's name, wider than the plain "WiFi".
  EXPECT_GT(ink_width(*open, p.title_x0, p.title_x1, top + p.title_y0, top + p.title_y1), p.name_width)
      << "see " << HALVORIS_E2E_OUT << "/qs-" << tag << ".png";

  // mpv is the current player: play/pause on the card pauses it.
  ASSERT_EQ(playerctl({"status"}), "Playing");
  cursor({"set", std::to_string(p.play_x), std::to_string(top + p.play_y)});
  cursor({"press", "button1"});
  cursor({"release", "button1"});
  EXPECT_TRUE(eventually([&] { return playerctl({"status"}) == "Paused"; }, 10s))
      << playerctl({"status"}) << "\n" << shell_.out() << shell_.err();
  // The screenshots show the cursor: move it off the button before looking at the icon.
  cursor({"set", "0", "0"});
  // The card follows by itself: the play triangle, filled where the pause icon has its gap, replaces it.
  EXPECT_TRUE(eventually(
      [&] {
        auto paused = shot("qs-" + tag + "-paused.png");
        return paused && ink_width(*paused, p.play_x - 1, p.play_x + 2, top + p.play_y - 1, top + p.play_y + 2) > 0;
      },
      10s))
      << "see " << HALVORIS_E2E_OUT << "/qs-" << tag << "-paused.png";
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam().backend, shell_.out() + shell_.err())) << shell_.err();
}

// The landscape panel's sliders carry the panel's knob: a disc of the page colour 20 px across with a
// 12 px dot of the fill colour in its middle, and no dark ring. Seen on the sound slider at 60 %, right
// where its filled part meets the empty track.
TEST(QuickSettingsSliderKnob, IsTheTwoCircleKnobOfThePanel) {
  using namespace halvoris::e2e;
  ShellSession s({.width = 1920,
                  .height = 1080,
                  .settings = std::string("[shell]\ntheme = \"light\"\n"),
                  .fake_tools = {"gsettings", "wpctl", "brightnessctl"}});
  std::ofstream(s.fake_dir() / "wpctl.out") << "Volume: 0.60\n";
  s.start({.env = {{"QUARN_MOBILE", "0"}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();
  ASSERT_TRUE(s.put_background_beneath_shell());
  ASSERT_TRUE(s.request(R"({"action":"open_quick_settings"})"));

  const bench::Rgba page{245, 247, 250, 255};
  struct Knob {
    int cx = 0, cy = 0;
    int dot = 0;     // the fill-coloured run through the knob's middle row
    int height = 0;  // the knob's rows, counted down its middle column: neither the card's white nor the track
    bool dark = false;
  };
  // The empty part of the sound track (the only slider not full) is found by its colour in the panel's
  // corner; the knob sits just left of it, on its middle row.
  auto knob_of = [&](const bench::Png& p) -> std::optional<Knob> {
    const int W = static_cast<int>(p.width), H = static_cast<int>(p.height);
    const Box track = find(p, [&](bench::Rgba c) { return bench::near(c, kTrack, 3); }, W * 3 / 4, 0, W - 1, H / 2);
    if (track.empty() || track.width() < 20) return std::nullopt;
    Knob k;
    k.cy = (track.y0 + track.y1) / 2;
    // Leftwards from the track: the knob's rim, then the first run of the fill colour, which is the
    // knob's dot on the panel's knob and the slider's filled part on a hollow one.
    const int rim_right = track.x0 - 1;
    int x = rim_right;
    while (x > track.x0 - 60 && !bench::near(p.at(x, k.cy), kFill, 16)) --x;
    const int dot_right = x;
    while (x > track.x0 - 60 && bench::near(p.at(x, k.cy), kFill, 16)) --x;
    k.dot = dot_right - x;
    k.cx = k.dot < 30 ? (dot_right + x + 1) / 2 : (rim_right + dot_right + 1) / 2;
    for (int y = k.cy; y > k.cy - 20 && !bench::near(p.at(k.cx, y), kCard, 2); --y) ++k.height;
    for (int y = k.cy + 1; y < k.cy + 20 && !bench::near(p.at(k.cx, y), kCard, 2); ++y) ++k.height;
    k.dark = !find(p, [](bench::Rgba c) { return c.r + c.g + c.b < 3 * 80; }, k.cx - 16, k.cy - 16, k.cx + 16,
                   k.cy + 16)
                  .empty();
    return k;
  };
  // The panel has settled once two screenshots in a row show the knob in one place.
  std::optional<Knob> knob, before;
  const auto shot = wait_screen(s, "qs-slider-knob", [&](const bench::Png& p) {
    before = knob;
    knob = knob_of(p);
    return knob && before && knob->cx == before->cx && knob->cy == before->cy;
  });
  ASSERT_TRUE(shot) << (knob ? "knob at (" + std::to_string(knob->cx) + ", " + std::to_string(knob->cy) + ")"
                             : std::string("no sound track"));
  EXPECT_NEAR(knob->dot, 12, 2) << "the dot through the knob's middle row";
  EXPECT_NEAR(knob->height, 20, 2) << "the knob's height";
  EXPECT_FALSE(knob->dark) << "a dark ring round the knob";
  EXPECT_TRUE(bench::near(shot->at(knob->cx + 8, knob->cy), page, 3)) << "the rim beside the dot";
}

// The Bluetooth tile tapped with only the fake tools' folder on PATH, once with a bluetoothctl there and
// once without: the tool is asked to switch the power on and the tile shows it on; a tool that cannot be
// started is named in the log, and the tile goes on showing the power as it is, off.
struct BluetoothCase {
  const char* name;
  bool tool;
};

class QuickSettingsBluetooth : public ::testing::TestWithParam<BluetoothCase> {};

TEST_P(QuickSettingsBluetooth, TheTileShowsWhatTheToolWasAbleToDo) {
  using namespace halvoris::e2e;
  constexpr int kW = 1080, kH = 2340;
  std::vector<std::string> tools = {"gsettings", "wpctl"};
  if (GetParam().tool) tools.push_back("bluetoothctl");
  ShellSession s({.width = kW,
                  .height = kH,
                  .input_devices = true,
                  .settings = std::string("[shell]\ntheme = \"light\"\n"),
                  .fake_tools = tools});
  auto pointer = bench::VirtualPointer::create(s.sway().client_env(), kW, kH);
  ASSERT_TRUE(pointer) << pointer.error();
  // Nothing but the fakes: no bluetoothctl the machine may have is found.
  s.start({.env = {{"QUARN_MOBILE", "1"}, {"WAYLAND_DEBUG", "client"}, {"PATH", (s.dir() / "bin").string()}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.shell().out();
  // The poller's first round (Bluetooth, then the volume) is over: its next one is 15 s away and cannot
  // undo what the tap shows.
  ASSERT_TRUE(s.wait_fake_tool("wpctl\tget-volume")) << s.fake_tool_log();
  ASSERT_TRUE(s.request(R"({"action":"open_quick_settings"})"));

  // The tile: the first of the row under the sliders, a point of its circle beside the icon.
  constexpr int kTileX = 68, kTileY = 1130;
  int top = -1;
  ASSERT_TRUE(wait_screen(s, std::string("qs-bluetooth-") + GetParam().name + "-open", [&](const bench::Png& p) {
    const auto t = panel_top(p);
    if (!t || !bench::near(p.at(kTileX, *t + kTileY), kCard, 2)) return false;
    top = *t;
    return true;
  })) << "the panel never showed the tile off\n" << s.shell().out();
  ASSERT_TRUE(s.wait_quiet());
  ASSERT_TRUE(pointer->move_to(kTileX, top + kTileY));
  ASSERT_TRUE(pointer->click());
  ASSERT_TRUE(pointer->move_to(10, 10));  // the hover look is not the tile's own
  if (GetParam().tool) {
    ASSERT_TRUE(s.wait_fake_tool("bluetoothctl\tpower\ton\n")) << s.fake_tool_log() << s.shell().out();
  } else {
    ASSERT_TRUE(s.wait_log("Failed to set bluetooth power on: No such file or directory (os error 2)"))
        << s.shell().out();
  }
  // The tap's message redraws the panel; once that has settled, the screen shows what it made of it.
  ASSERT_TRUE(s.wait_quiet());
  const auto shot = bench::read_png(s.screenshot(std::string("qs-bluetooth-") + GetParam().name + "-tapped"));
  ASSERT_TRUE(shot);
  const bench::Rgba look = shot->at(kTileX, top + kTileY);
  if (GetParam().tool)
    EXPECT_TRUE(bench::near(look, kFill, 12)) << "the tile does not show Bluetooth on";
  else
    EXPECT_TRUE(bench::near(look, kCard, 2)) << "the tile shows Bluetooth switched, which nothing did";
}

INSTANTIATE_TEST_SUITE_P(Tool, QuickSettingsBluetooth,
                         ::testing::Values(BluetoothCase{"Present", true}, BluetoothCase{"Missing", false}),
                         [](const auto& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Orientations, QuickSettingsOnSway,
                         ::testing::Values(Case{{1080, 2340}, Backend::Software}, Case{{1920, 1080}, Backend::Software},
                                           Case{{1080, 2340}, Backend::Gles}),
                         [](const auto& i) {
                           return std::string(i.param.size.w <= i.param.size.h ? "Portrait" : "Landscape") +
                                  halvoris::e2e::name_of(i.param.backend);
                         });

}  // namespace
