// The real shell on a headless sway, used through a real assistive-technology client (pyatspi) on a
// private accessibility bus, as a screen reader would use it: the home screen, the launcher (and a search
// in it), quick settings, the calendar, the power menu, a held icon's edit menu and its app information
// walked in English and in German, every control named and each overlay's dialog too, what an overlay
// lies over and what lies beside the screen (the second home page) not showing; a quick toggle switched
// through the bus checked and unchecked again when its tool fails, with the events; actions through the
// bus taking effect within half a second with no other input; the bounds of a scrolled launcher page
// where the screenshot shows its icons and labels; and, on the test compositor, which lists real windows,
// the end-session views called by their titles, with nothing to press in them but their controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "a11y_session.hpp"
#include "media_player.hpp"
#include "missing_dependency.hpp"
#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"
#include "testcomp_session.hpp"
#include "touch_screen.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using halvoris::e2e::ShellSession;
using Clock = std::chrono::steady_clock;

const std::string kSteps = std::string(HALVORIS_FAKES) + "/../../toolkit/tests/a11y/atspi_steps.py";
constexpr const char* kApp = "halvoris";  // the name the shell's application has on the bus
constexpr int kW = 720, kH = 1440;
// AT-SPI's numbers: roles dialog, image, push button, label and entry; states checked, showing, checkable.
constexpr int kDialog = 16, kImage = 27, kPushButton = 43, kLabel = 29;
constexpr const char* kEntry = "role:79:0";
constexpr int kChecked = 4, kShowing = 25, kCheckable = 41;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  [[nodiscard]] bool inside(const Box& o) const {
    return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
  }
};

// One line of the client's walk: "node|ROLE|NAME|STATES|ACTIONS|X,Y,W,H".
struct Node {
  int role = 0;
  std::string name;
  std::set<int> states;
  std::string actions;
  Box box;
  [[nodiscard]] bool has(int state) const { return states.contains(state); }
};

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::string part;
  for (std::istringstream in(s); std::getline(in, part, by);) out.push_back(part);
  if (!s.empty() && s.back() == by) out.emplace_back();
  return out;
}

std::vector<Node> walked(const std::string& out) {
  std::vector<Node> nodes;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto f = split(line, '|');
    if (f.size() != 6 || f[0] != "node") continue;
    Node n;
    n.role = std::stoi(f[1]);
    n.name = f[2];
    for (const auto& st : split(f[3], ',')) n.states.insert(std::stoi(st));
    n.actions = f[4];
    std::sscanf(f[5].c_str(), "%d,%d,%d,%d", &n.box.x, &n.box.y, &n.box.w, &n.box.h);
    nodes.push_back(std::move(n));
  }
  return nodes;
}

const Node* named(const std::vector<Node>& nodes, const std::string& name, int role) {
  for (const Node& n : nodes)
    if (n.name == name && n.role == role) return &n;
  return nullptr;
}

// The nodes from the first dialog on: an overlay's, which come after the main surface's in the tree.
std::vector<Node> from_dialog(const std::vector<Node>& nodes) {
  auto at = std::find_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.role == kDialog; });
  return {at, nodes.end()};
}

// The fields of the first line of `out` that starts with `prefix`.
std::vector<std::string> line(const std::string& out, const std::string& prefix) {
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(prefix, 0) == 0) return split(l, '|');
  return {};
}

// The home screen: two pages (six applications, then two) and two more in the dock; every other fixture
// application only in the launcher.
std::string settings() {
  std::string t = "[shell]\ntheme = \"light\"\n";
  auto item = [](int app, const std::string& table, const std::string& cell) {
    return "\n[[" + table + "]]\ntype = \"app\"\napp_id = \"app-000" + std::to_string(app) + ".desktop\"\n" + cell;
  };
  t += "\n[[mobile.pages]]\n";
  for (int i = 0; i < 6; ++i)
    t += item(i, "mobile.pages.items", "cell = [" + std::to_string(i % 5) + ", " + std::to_string(i / 5) + "]\n");
  t += "\n[[mobile.pages]]\n";
  for (int i = 6; i < 8; ++i) t += item(i, "mobile.pages.items", "cell = [" + std::to_string(i - 6) + ", 0]\n");
  for (int i = 8; i < 10; ++i) t += item(i, "dock.items", "");
  return t;
}

// A table's case is named by its `test` field.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return info.param.test;
}

struct Start {
  std::string lang = "en_US.UTF-8";
  std::size_t apps = 10;
  bool player = false;  // mpv playing on the session bus, for the media card
  bool enabled = true;  // assistive technology on before the shell starts
  bool protocol_log = false;  // the shell's protocol log (WAYLAND_DEBUG=client) in its log
  halvoris::e2e::Backend backend = halvoris::e2e::Backend::Software;
};

// Runs the client on the bus with these steps to the end; every step's line is in the result.
bench::RunResult run_client(const e2e::A11ySession& bus, std::vector<std::string> steps) {
  steps.insert(steps.begin(), {e2e::kPython, kSteps, kApp});
  return bench::run({.argv = steps, .env = bus.env()}, 60s);
}

// The whole tree, as `walk` has the client print it, once `done` holds for it (the last one seen when
// the deadline passes first).
std::vector<Node> walk_until(const std::function<std::string()>& walk,
                             const std::function<bool(const std::vector<Node>&)>& done,
                             std::chrono::milliseconds deadline = 20s) {
  std::vector<Node> nodes;
  for (const auto end = bench::deadline_in(deadline); Clock::now() < end;) {
    nodes = walked(walk());
    if (done(nodes)) break;
    std::this_thread::sleep_for(200ms);
  }
  return nodes;
}

// Whether a node of that name carries an action.
bool control(const std::vector<Node>& nodes, const std::string& name) {
  return std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.name == name && !n.actions.empty(); });
}

// The accessibility bus, the shell on sway with assistive technology on, and the client's steps.
class A11yShell {
 public:
  void start(const Start& how) {
    bus_.start("halvoris-a11y");
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    if (how.enabled) {
      ASSERT_NO_FATAL_FAILURE(enable());
    }
    apps_ = halvoris::e2e::generated_apps(how.apps);
    s_ = std::make_unique<ShellSession>(ShellSession::Options{
        .width = kW,
        .height = kH,
        .input_devices = true,
        .settings = settings(),
        .apps = apps_,
        .fake_tools = {"gsettings", "bluetoothctl", "wpctl", "pactl", "brightnessctl", "nmcli", "busctl",
                       "tolvo-settings", "dbus-send", "pkill"},
        .backend = how.backend});
    std::ofstream(s_->fake_dir() / "wpctl.out") << "Volume: 0.60\n";
    std::ofstream(s_->fake_dir() / "brightnessctl.out") << "100\n";
    if (how.player) {
      if (auto missing = bench::media_player_missing()) OVK_MISSING_DEPENDENCY() << *missing << " missing";
      bench::write_tone(s_->dir() / "tone.wav", "Quiet Tone", "Test Band");
      player_ = bench::start_media_player({s_->dir() / "tone.wav"}, bus_.address());
      const auto end = bench::deadline_in(15s);
      while (bench::playerctl(bus_.address(), {"status"}) != "Playing" && Clock::now() < end)
        std::this_thread::sleep_for(100ms);
      ASSERT_EQ(bench::playerctl(bus_.address(), {"status"}), "Playing") << player_.err();
    }
    login_manager_ = std::make_unique<halvoris::e2e::RecordingListener>(s_->dir() / "ctrl.sock");
    s_->env["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
    if (how.protocol_log) s_->env["WAYLAND_DEBUG"] = "client";
    s_->start({.env = {{"QUARN_MOBILE", "1"},
                       {"LANG", how.lang},
                       {"LOGINMANAGER_SOCK", login_manager_->path().string()},
                       {"SPDLOG_LEVEL", "halvoris::app=debug"}},
               .unset = {"AT_SPI_BUS_ADDRESS", "LC_ALL"}});
    ASSERT_TRUE(s_->wait_running(20s)) << s_->log();
  }
  // Turns assistive technology on, as a screen reader's settings would.
  void enable() {
    const auto enabled = bus_.set_enabled(true);
    ASSERT_EQ(enabled.status, 0) << enabled.out << enabled.err;
  }
  void stop() {
    if (s_) s_->terminate();
    player_.stop();
    bus_.stop();
  }

  // Runs the client with these steps to the end; every step's line is in the result.
  bench::RunResult client(std::vector<std::string> steps) {
    auto r = run_client(bus_, std::move(steps));
    EXPECT_EQ(r.status, 0) << r.out << r.err << s_->log();
    return r;
  }
  // The same, left running.
  bench::Process client_running(std::vector<std::string> steps) {
    steps.insert(steps.begin(), {e2e::kPython, kSteps, kApp});
    return bench::Process::start({.argv = steps, .env = bus_.env()});
  }
  std::vector<Node> walk_until(const std::function<bool(const std::vector<Node>&)>& done,
                               std::chrono::milliseconds deadline = 20s) {
    return ::walk_until([&] { return client({"walk"}).out; }, done, deadline);
  }
  bool request(const std::string& action) {
    return action.empty() || s_->request(R"({"action":")" + action + R"("})");
  }
  // Holds the pointer on the named button until the shell's long press has opened the edit menu, then
  // lets go where it was.
  void hold(const std::string& name) {
    const std::vector<Node> nodes = walk_until([&](const auto& n) { return named(n, name, kPushButton); });
    const Node* icon = named(nodes, name, kPushButton);
    ASSERT_TRUE(icon) << name;
    auto pointer = bench::VirtualPointer::create(s_->sway().client_env(), kW, kH);
    ASSERT_TRUE(pointer) << pointer.error();
    const std::size_t before = bench::count(s_->log(), "Handling OpenEditMenu");
    ASSERT_TRUE(pointer->move_to(icon->box.x + icon->box.w / 2.0, icon->box.y + icon->box.h / 2.0));
    ASSERT_TRUE(pointer->press());
    for (const auto end = bench::deadline_in(10s); bench::count(s_->log(), "Handling OpenEditMenu") == before;) {
      ASSERT_LT(Clock::now(), end) << "the long press never fired\n" << s_->log();
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(pointer->release());
  }

  e2e::A11ySession bus_;
  std::vector<halvoris::e2e::FixtureApp> apps_;
  std::unique_ptr<ShellSession> s_;
  std::unique_ptr<halvoris::e2e::RecordingListener> login_manager_;
  bench::Process player_;
};

// --- Every control named, in each language --------------------------------------------------------------

struct Screen {
  const char* test;
  const char* lang;
  const char* request;  // what opens it through the shell's socket; empty: the home screen
  std::string dialog;   // the overlay's dialog name; empty: no overlay
  std::string search;   // a query typed into the launcher's field through the bus first
  std::vector<std::string> controls;  // names some controls must have
  std::vector<std::string> gone;      // names no control has (once the search narrowed the grid)
  Box presses{};                      // where the overlay takes presses: what lies there is covered
  std::string held;                   // the home icon held with the pointer first, for its edit menu
  std::string then;                   // a step of the client's after that
  // Names some images must have: the media card's greyed buttons, so no player plays for this case.
  std::vector<std::string> pictures;
};

// Below the status strip, which stays usable under the launcher, quick settings and the calendar; the
// whole screen under the power menu.
constexpr Box kBelowStrip{0, 28, kW, kH - 28}, kWhole{0, 0, kW, kH};

const std::vector<Screen> kScreens = {
    {"Home", "en_US.UTF-8", "", "", "", {"Application 0000", "Application 0008", "Page 1", "Page 2"}, {}},
    {"HomeGerman", "de_DE.UTF-8", "", "", "", {"Application 0000", "Application 0008", "Seite 1", "Seite 2"}, {}},
    {"Launcher", "en_US.UTF-8", "toggle_launcher", "App launcher", "", {"Search", "Application 0009"}, {},
     kBelowStrip},
    {"LauncherGerman", "de_DE.UTF-8", "toggle_launcher", "App-Starter", "", {"Suchen", "Application 0009"}, {},
     kBelowStrip},
    {"LauncherSearch", "en_US.UTF-8", "toggle_launcher", "App launcher", "0003", {"Search", "Application 0003"},
     {"Application 0001"}, kBelowStrip},
    {"LauncherSearchGerman", "de_DE.UTF-8", "toggle_launcher", "App-Starter", "0003", {"Suchen", "Application 0003"},
     {"Application 0001"}, kBelowStrip},
    {"QuickSettings", "en_US.UTF-8", "open_quick_settings", "Quick settings", "",
     {"Power menu", "Brightness", "Volume", "Do not disturb", "Flashlight", "Previous track", "Pause", "Next track"}, {}, kBelowStrip},
    {"QuickSettingsGerman", "de_DE.UTF-8", "open_quick_settings", "Schnelleinstellungen", "",
     {"Ein/Aus-Menü", "Helligkeit", "Lautstärke", "Nicht stören", "Taschenlampe", "Vorheriger Titel", "Pause",
      "Nächster Titel"},
     {},
     kBelowStrip},
    {"Calendar", "en_US.UTF-8", "toggle_calendar", "Calendar", "", {"Previous month", "Next month"}, {}, kBelowStrip},
    {"CalendarGerman", "de_DE.UTF-8", "toggle_calendar", "Kalender", "", {"Vorheriger Monat", "Nächster Monat"}, {},
     kBelowStrip},
    {"PowerMenu", "en_US.UTF-8", "show_power_menu", "Power menu", "", {"Cancel", "Suspend", "Power Off"}, {}, kWhole},
    {"PowerMenuGerman", "de_DE.UTF-8", "show_power_menu", "Ein/Aus-Menü", "", {"Abbrechen", "Energiesparmodus"}, {}, kWhole},
    // The edit menu and the app information are called by the application's name they show.
    {"EditMenu", "en_US.UTF-8", "", "Application 0000", "",
     {"Information", "Remove from homescreen", "Uninstall", "Cancel edit"}, {}, kWhole, "Application 0000"},
    {"EditMenuGerman", "de_DE.UTF-8", "", "Application 0000", "",
     {"Informationen", "Vom Startbildschirm entfernen", "Bearbeiten beenden"}, {}, kWhole, "Application 0000"},
    {"AppInformation", "en_US.UTF-8", "", "Application 0000", "", {"Close"}, {"Information"}, kWhole,
     "Application 0000", "do=Information=click"},
    {"AppInformationGerman", "de_DE.UTF-8", "", "Application 0000", "", {"Schließen"}, {"Informationen"}, kWhole,
     "Application 0000", "do=Informationen=click"},
    // With no player the media card's buttons are pictures, still called what they show.
    {"QuickSettingsNoPlayer", "en_US.UTF-8", "open_quick_settings", "Quick settings", "", {"Power menu", "Volume"},
     {"Previous track", "Play", "Next track"}, kBelowStrip, "", "", {"Previous track", "Play", "Next track"}},
    {"QuickSettingsNoPlayerGerman", "de_DE.UTF-8", "open_quick_settings", "Schnelleinstellungen", "",
     {"Ein/Aus-Menü", "Lautstärke"}, {"Vorheriger Titel", "Wiedergabe", "Nächster Titel"}, kBelowStrip, "", "",
     {"Vorheriger Titel", "Wiedergabe", "Nächster Titel"}},
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.test; }

// Whether any of the box lies on the screen.
bool on_screen(const Box& b) { return b.x < kW && b.y < kH && b.x + b.w > 0 && b.y + b.h > 0; }

class A11yScreensOnSway : public ::testing::TestWithParam<Screen>, public A11yShell {
 protected:
  // mpv plays for quick settings only, where the media card shows its buttons, unless the case looks at
  // the card without one.
  void SetUp() override {
    start({.lang = GetParam().lang,
           .player = std::string(GetParam().request) == "open_quick_settings" && GetParam().pictures.empty()});
  }
  void TearDown() override { stop(); }
};

TEST_P(A11yScreensOnSway, EveryControlIsNamedAndWhatTheDialogCoversIsNotShowing) {
  const Screen& c = GetParam();
  // The first painted tree has the home screen's icons.
  ASSERT_FALSE(walk_until([](const auto& n) { return named(n, "Application 0000", kPushButton); }).empty());
  ASSERT_TRUE(request(c.request)) << s_->log();
  if (!c.held.empty()) {
    ASSERT_NO_FATAL_FAILURE(hold(c.held));
  }
  if (!c.then.empty()) client({c.then});
  if (!c.search.empty()) client({"settext=" + std::string(kEntry) + "=" + c.search});
  // The controls named are looked for on the screen opened: the dialog, when there is one.
  auto shown = [&](const std::vector<Node>& n) { return c.dialog.empty() ? n : from_dialog(n); };
  auto up = [&](const std::vector<Node>& n) {
    if (!c.dialog.empty() && !named(n, c.dialog, kDialog)) return false;
    const auto screen = shown(n);
    return std::all_of(c.controls.begin(), c.controls.end(), [&](const auto& x) { return control(screen, x); }) &&
           std::none_of(c.gone.begin(), c.gone.end(), [&](const auto& x) { return control(screen, x); }) &&
           std::all_of(c.pictures.begin(), c.pictures.end(), [&](const auto& x) { return named(screen, x, kImage); });
  };
  // The client reads the tree node by node while the shell goes on, so the walk that first finds the
  // screen up may have read the main surface's nodes before it was: all showing, while the launcher's
  // drawer still slid in and covered nothing. The launcher's controls come onto its dialog only once the
  // drawer has stopped (every other screen's come with their dialog), so that walk marks the screen up,
  // and the tree checked is the next one, read wholly after it.
  ASSERT_TRUE(up(walk_until(up))) << s_->log();
  const auto nodes = walked(client({"walk"}).out);
  ASSERT_TRUE(up(nodes)) << "the screen did not stay up\n" << s_->log();
  std::string all;
  for (const Node& n : nodes)
    all += std::to_string(n.role) + " '" + n.name + "' [" + n.actions + "]\n";
  for (const auto& name : c.controls) EXPECT_TRUE(control(shown(nodes), name)) << name << "\n" << all;
  for (const auto& name : c.gone) EXPECT_FALSE(control(shown(nodes), name)) << name << "\n" << all;
  for (const auto& name : c.pictures) EXPECT_TRUE(named(shown(nodes), name, kImage)) << name << "\n" << all;
  // Every node a person can act on is named, and so is every dialog.
  std::size_t controls = 0;
  for (const Node& n : nodes) {
    if (n.actions.empty() && n.role != kDialog) continue;
    ++controls;
    EXPECT_FALSE(n.name.empty()) << "role " << n.role << " at " << n.box.x << "," << n.box.y << " with actions "
                                 << n.actions << "\n" << all;
  }
  EXPECT_GT(controls, c.controls.size()) << all;

  if (c.dialog.empty()) {
    // What lies on the screen shows, what lies wholly beside it (the second home page) does not.
    std::size_t beside = 0;
    for (std::size_t i = 2; i < nodes.size(); ++i) {  // after the application and its window
      const Node& n = nodes[i];
      if (!on_screen(n.box)) {
        ++beside;
        EXPECT_FALSE(n.has(kShowing)) << "'" << n.name << "' at " << n.box.x << "," << n.box.y;
      } else if (!n.actions.empty()) {
        EXPECT_TRUE(n.has(kShowing)) << n.name;
      }
    }
    for (const char* app : {"Application 0006", "Application 0007"}) {
      const Node* icon = named(nodes, app, kPushButton);
      ASSERT_TRUE(icon) << app << "\n" << all;
      EXPECT_GE(icon->box.x, kW) << app << " lies on the second page";
      EXPECT_FALSE(icon->has(kShowing)) << app;
    }
    EXPECT_GE(beside, 4u) << "the second page's icons and labels\n" << all;
    return;
  }
  // The overlay comes after the main surface in the tree. What lies where it takes presses is not
  // showing; its own controls are.
  std::size_t at = 0;
  while (at < nodes.size() && nodes[at].role != kDialog) ++at;
  ASSERT_LT(at, nodes.size()) << all;
  EXPECT_EQ(nodes[at].name, c.dialog) << all;
  const Box screen{0, 0, kW, kH};
  std::size_t under = 0;
  for (std::size_t i = 2; i < at; ++i) {  // after the application and its window
    Box b = nodes[i].box;
    // Only what lies on the screen can be seen (the home's second page lies beside it).
    const int x0 = std::max(b.x, 0), y0 = std::max(b.y, 0);
    b = {x0, y0, std::min(b.x + b.w, screen.w) - x0, std::min(b.y + b.h, screen.h) - y0};
    if (b.w <= 0 || b.h <= 0 || !b.inside(c.presses)) continue;
    ++under;
    EXPECT_FALSE(nodes[i].has(kShowing)) << "'" << nodes[i].name << "' under the " << c.dialog;
  }
  EXPECT_GE(under, 8u) << "the home screen's icons lie under the dialog\n" << all;
  for (std::size_t i = at; i < nodes.size(); ++i)
    EXPECT_TRUE(nodes[i].actions.empty() || nodes[i].has(kShowing)) << nodes[i].name;
}

INSTANTIATE_TEST_SUITE_P(Screens, A11yScreensOnSway, ::testing::ValuesIn(kScreens), case_name<Screen>);

// --- A toggle's checked state --------------------------------------------------------------------------------

class A11yOnSway : public ::testing::Test, public A11yShell {
 protected:
  void TearDown() override { stop(); }
};

// The do-not-disturb tile asks the feedback daemon through dbus-send, which fails here: switched through
// the bus, the tile is checked while the tool runs (the test holds it) and unchecked again once the tool
// has failed, each change with its event.
TEST_F(A11yOnSway, ATileSwitchedThroughTheBusIsCheckedAndUncheckedWhenItsToolFails) {
  start({.protocol_log = true});
  if (IsSkipped() || HasFatalFailure()) return;
  std::ofstream(s_->fake_dir() / "dbus-send.rc") << "1\n";
  ASSERT_TRUE(request("open_quick_settings")) << s_->log();
  // The panel is laid out anew once it has grown: a node found before is gone then.
  ASSERT_TRUE(s_->wait_quiet()) << "the panel never settled\n" << s_->log();
  const std::string tile = "Do not disturb";
  const auto first = client({"info=" + tile});
  const auto before = line(first.out, "info|" + tile + "|");
  ASSERT_EQ(before.size(), 8u) << first.out;
  EXPECT_EQ(std::stoi(before[4]), kPushButton) << first.out;
  const auto states = split(before[5], ',');
  EXPECT_NE(std::find(states.begin(), states.end(), std::to_string(kCheckable)), states.end()) << first.out;
  EXPECT_EQ(std::find(states.begin(), states.end(), std::to_string(kChecked)), states.end()) << first.out;

  bench::Process listener = client_running({"listen=object:state-changed:checked", "pump=60"});
  ASSERT_TRUE(listener.wait_out("listening|", 30s)) << listener.out() << listener.err();
  const fs::path hold = s_->fake_dir() / "dbus-send.hold";
  std::ofstream(hold) << "";
  const std::size_t calls = bench::count(s_->fake_tool_log(), "dbus-send\t");
  const auto on = client({"do=" + tile + "=click", "until=" + tile + "=" + std::to_string(kChecked)});
  const auto until = line(on.out, "until|");
  ASSERT_EQ(until.size(), 4u) << on.out;
  EXPECT_NE(("," + until[3] + ",").find("," + std::to_string(kChecked) + ","), std::string::npos) << on.out;
  ASSERT_TRUE(listener.wait_out("event|object:state-changed:checked|" + tile + "|43|1|", 10s)) << listener.out();
  ASSERT_TRUE(s_->wait_fake_tool("dbus-send\t")) << s_->log();
  EXPECT_GT(bench::count(s_->fake_tool_log(), "dbus-send\t"), calls);

  // Nothing but the tool's failure turns it back.
  fs::remove(hold);
  EXPECT_TRUE(listener.wait_out("event|object:state-changed:checked|" + tile + "|43|0|", 10s)) << listener.out();
  const auto after = line(client({"info=" + tile}).out, "info|" + tile + "|");
  ASSERT_EQ(after.size(), 8u);
  EXPECT_EQ(("," + after[5] + ",").find("," + std::to_string(kChecked) + ","), std::string::npos) << after[5];
  listener.stop();
  const std::string heard = listener.out();
  EXPECT_LT(heard.find("|" + tile + "|43|1|"), heard.find("|" + tile + "|43|0|")) << heard;
}

// --- Turned on while the shell runs ----------------------------------------------------------------------------

// A screen reader started while the home screen stands still finds the shell by its name, with its icons:
// the shell publishes its tree when assistive technology turns on, not at its next painted frame, which
// need not come.
TEST_F(A11yOnSway, TurnedOnOnceTheHomeScreenIsStillItFindsTheShellAndItsIcons) {
  start({.enabled = false, .protocol_log = true});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(s_->wait_quiet()) << "the home screen never settled\n" << s_->log();
  ASSERT_NO_FATAL_FAILURE(enable());
  const auto nodes = walk_until([](const auto& n) { return named(n, "Application 0000", kPushButton); });
  EXPECT_TRUE(named(nodes, "Application 0000", kPushButton)) << s_->log();
}

// --- Actions through the bus take effect at once -------------------------------------------------------------

enum class Effect { ShellLog, ToolLog, LoginManager };

struct Timed {
  const char* test;
  const char* request;  // what opens the screen first; empty: the home screen
  std::string wait_for;  // the node the client finds before acting
  std::string step;
  Effect effect;
  std::string needle;  // in the shell's log or the fake tools' log
};

const std::vector<Timed> kTimed = {
    {"HomeIconLaunches", "", "Application 0000", "do=Application 0000=click", Effect::ShellLog, "Launching: "},
    {"SearchTextIsSet", "toggle_launcher", "Search", "settext=" + std::string(kEntry) + "=0003", Effect::ShellLog,
     "Handling LauncherQueryChanged"},
    {"TileRunsItsTool", "open_quick_settings", "Do not disturb", "do=Do not disturb=click", Effect::ToolLog,
     "dbus-send\t"},
    {"VolumeIsSet", "open_quick_settings", "Volume", "value=Volume=0.3", Effect::ToolLog, "wpctl\tset-volume\t"},
    {"SuspendReachesTheLoginManager", "show_power_menu", "Suspend", "do=Suspend=click", Effect::LoginManager, ""},
};

void PrintTo(const Timed& t, std::ostream* os) { *os << t.test; }

class A11yActionsOnSway : public ::testing::TestWithParam<Timed>, public A11yShell {
 protected:
  void SetUp() override { start({.protocol_log = true}); }
  void TearDown() override { stop(); }
  std::size_t effects() {
    switch (GetParam().effect) {
      case Effect::ShellLog:
        return bench::count(s_->log(), GetParam().needle);
      case Effect::ToolLog:
        return bench::count(s_->fake_tool_log(), GetParam().needle);
      case Effect::LoginManager:
        return login_manager_->connections().size();
    }
    return 0;
  }
};

TEST_P(A11yActionsOnSway, TakesEffectWithinHalfASecond) {
  const Timed& c = GetParam();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_FALSE(walk_until([](const auto& n) { return named(n, "Application 0000", kPushButton); }).empty());
  ASSERT_TRUE(request(c.request)) << s_->log();
  // The shell settles: nothing but the client's call comes after this. Quick settings' panel is laid
  // out anew once it has grown, so a node found while it grew is gone by then.
  ASSERT_TRUE(s_->wait_quiet()) << "the screen never settled\n" << s_->log();
  ASSERT_FALSE(line(client({"info=" + c.wait_for}).out, "info|").empty());
  const std::size_t before = effects();
  bench::Process acting = client_running({c.step});
  std::optional<Clock::time_point> seen;
  for (const auto end = bench::deadline_in(30s); !seen && Clock::now() < end;) {
    if (effects() > before)
      seen = Clock::now();
    else
      std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(acting.wait(30s)) << acting.out() << acting.err();
  ASSERT_TRUE(seen) << "the action had no effect\n" << acting.out() << s_->log();
  // The client's clock (CLOCK_MONOTONIC, as the steady clock's) just before its call.
  const auto fields = split(acting.out().substr(0, acting.out().find('\n')), '|');
  ASSERT_GE(fields.size(), 2u) << acting.out();
  const double at = std::stod(fields.back());
  const double took = std::chrono::duration<double>(seen->time_since_epoch()).count() - at;
  EXPECT_GT(took, 0.0) << acting.out();
  EXPECT_LT(took, std::chrono::duration<double>(bench::stretched(500ms)).count())
      << "the action took effect " << took << " s after the call";
  RecordProperty("effect_after_ms", static_cast<int>(took * 1000));
  std::cout << c.test << ": " << took * 1000 << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Actions, A11yActionsOnSway, ::testing::ValuesIn(kTimed), case_name<Timed>);

// --- A focus asked through the bus arrives at once ------------------------------------------------------------

// Seconds on the steady clock (CLOCK_MONOTONIC, the client's clock too).
double seconds_now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

class A11yFocusOnSway : public ::testing::TestWithParam<halvoris::e2e::Backend>, public A11yShell {
 protected:
  void TearDown() override { stop(); }
};

// After a quiet spell, with nothing else to wake the shell, Component.grabFocus on a home icon, a
// launcher button and the search field: the focus event comes within half a second, round after round.
// Each back-end paints and asks for its frames its own way.
TEST_P(A11yFocusOnSway, AFocusAskedThroughTheBusArrivesWithinHalfASecondOfQuiet) {
  start({.apps = 12, .backend = GetParam()});  // the last two only in the launcher
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_FALSE(walk_until([](const auto& n) { return named(n, "Application 0000", kPushButton); }).empty());
  bench::Process listener = client_running({"listen=focus:", "pump=300"});
  ASSERT_TRUE(listener.wait_out("listening|", 30s)) << listener.out() << listener.err();
  struct Target {
    const char* request;  // what shows it, when it is not showing yet
    std::string name;
    const char* role;  // in the event's line
  };
  for (int round = 0; round < 3; ++round) {
    // The home screen keeps its focus while the launcher is open: each round focuses another icon.
    const Target targets[] = {{"", "Application 000" + std::to_string(round), "43"},
                              {"toggle_launcher", "Application 001" + std::to_string(round % 2), "43"},
                              {"", "Search", "79"}};
    for (const Target& t : targets) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + t.name);
      if (*t.request) {
        ASSERT_TRUE(request(t.request)) << s_->log();
        ASSERT_FALSE(line(client({"info=" + t.name}).out, "info|").empty());
      }
      // The shell settles, and the loop sleeps until something wakes it.
      std::this_thread::sleep_for(5s);
      const std::string event = "event|focus:|" + t.name + "|" + t.role + "|";
      const std::size_t before = bench::count(listener.out(), event);
      bench::Process focusing = client_running({"focus=" + t.name});
      std::optional<double> seen;
      for (const auto end = bench::deadline_in(30s); !seen && Clock::now() < end;) {
        if (bench::count(listener.out(), event) > before)
          seen = seconds_now();
        else
          std::this_thread::sleep_for(2ms);
      }
      ASSERT_TRUE(focusing.wait(30s)) << focusing.out() << focusing.err();
      const auto called = line(focusing.out(), "focus|");
      ASSERT_EQ(called.size(), 4u) << focusing.out();
      EXPECT_EQ(called[2], "True") << "the node takes the focus";
      ASSERT_TRUE(seen) << "no focus event\n" << listener.out() << s_->log();
      const double took = *seen - std::stod(called[3]);
      EXPECT_LT(took, std::chrono::duration<double>(bench::stretched(500ms)).count())
          << "the focus came " << took << " s after the call";
      std::cout << t.name << ", round " << round << ": " << took * 1000 << " ms\n";
    }
    ASSERT_TRUE(request("toggle_launcher")) << s_->log();  // closed for the next round's home icon
    ASSERT_FALSE(walk_until([](const auto& n) { return !named(n, "Search", 79); }).empty());
  }
  listener.stop();
  EXPECT_TRUE(halvoris::e2e::drawn_with(GetParam(), s_->log())) << s_->log();
}

INSTANTIATE_TEST_SUITE_P(Backends, A11yFocusOnSway,
                         ::testing::Values(halvoris::e2e::Backend::Software, halvoris::e2e::Backend::Gles),
                         [](const auto& info) { return std::string(halvoris::e2e::name_of(info.param)); });

// --- Labels keep their objects while the launcher scrolls -------------------------------------------------------

// One line of the client's `objects`: "object|ROLE|NAME|PATH".
struct Object {
  int role = 0;
  std::string name;
  std::string path;
};

std::vector<Object> objects_of(const std::string& out) {
  std::vector<Object> found;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    const auto f = split(l, '|');
    if (f.size() == 4 && f[0] == "object") found.push_back({std::stoi(f[1]), f[2], f[3]});
  }
  return found;
}

// A finger scrolls the launcher's grid by about a page. The labels that stay on the screen keep their
// objects, still saying their names: a client that holds one ("Application 0020") is not told another
// application's name, and no label's name changes; only what left and entered the view comes and goes.
TEST_F(A11yOnSway, ALauncherScrolledByAFingerKeepsTheObjectsOfTheLabelsThatStay) {
  start({.apps = 60});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(request("toggle_launcher")) << s_->log();
  ASSERT_FALSE(line(client({"info=Search"}).out, "info|").empty());
  // The launcher has slid in and its page is still: two walks agree.
  auto settled = [&] {
    std::vector<Node> nodes;
    for (const auto end = bench::deadline_in(20s); Clock::now() < end;) {
      nodes = from_dialog(walked(client({"walk"}).out));
      const auto again = from_dialog(walked(client({"walk"}).out));
      const bool same = !nodes.empty() && again.size() == nodes.size() &&
                        std::equal(nodes.begin(), nodes.end(), again.begin(), [](const Node& a, const Node& b) {
                          return a.name == b.name && a.box.x == b.box.x && a.box.y == b.box.y;
                        });
      if (same) return nodes;
    }
    ADD_FAILURE() << "the launcher did not settle";
    return nodes;
  };
  const std::vector<Node> first_nodes = settled();
  auto labels = [](const std::string& out) {
    std::map<std::string, std::string> by_path;
    for (const Object& o : objects_of(out))
      if (o.role == kLabel && o.name.rfind("Application ", 0) == 0) by_path[o.path] = o.name;
    return by_path;
  };
  const auto before = labels(client({"objects"}).out);
  ASSERT_GE(before.size(), 20u);
  bench::Process listener =
      client_running({"listen=object:property-change:accessible-name,object:children-changed", "pump=300"});
  ASSERT_TRUE(listener.wait_out("listening|", 30s)) << listener.out() << listener.err();

  auto touch = bench::TouchScreen::connect(s_->sway().runtime_dir(), kW, kH);
  ASSERT_TRUE(touch) << touch.error();
  // Slowly, so that the grid follows the finger and comes to rest where it was let go.
  const int from = kH * 3 / 4, to = kH / 4;
  ASSERT_TRUE(touch->down(kW / 2, from));
  for (int y = from; y >= to; y -= 20) {
    ASSERT_TRUE(touch->move(kW / 2, y));
    std::this_thread::sleep_for(16ms);
  }
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(touch->up());
  const std::vector<Node> scrolled = settled();
  const std::string shot = s_->screenshot("a11y-launcher-finger-scrolled");
  ASSERT_FALSE(named(scrolled, "Application 0000", kLabel)) << "the first row left the view " << shot;
  const auto after = labels(client({"objects"}).out);

  std::set<std::string> names_before, names_after;
  for (const auto& [path, name] : before) names_before.insert(name);
  for (const auto& [path, name] : after) names_after.insert(name);
  std::size_t stayed = 0;
  for (const auto& [path, name] : after) {
    if (!names_before.contains(name)) continue;
    ++stayed;
    ASSERT_TRUE(before.contains(path)) << name << " has a new object " << path;
    EXPECT_EQ(before.at(path), name) << "the object of " << before.at(path) << " now says " << name;
  }
  EXPECT_GE(stayed, 4u) << "a page's scroll leaves some labels on the screen";
  for (const auto& [path, name] : before)
    if (after.contains(path)) {
      EXPECT_EQ(after.at(path), name) << path;
    }
  EXPECT_NE(names_before, names_after) << "the view scrolled";
  listener.stop();
  const std::string heard = listener.out();
  std::istringstream in(heard);
  for (std::string l; std::getline(in, l);) {
    EXPECT_EQ(l.find("accessible-name|Application "), std::string::npos) << l;
  }
  EXPECT_NE(heard.find("children-changed:add"), std::string::npos) << "labels that entered the view\n" << heard;
}

// --- The end-session views, on the test compositor --------------------------------------------------------------

// Only the test compositor lists real windows, so only there does logging out ask about open applications.
// All through the bus: the power menu's log-out row brings the confirmation, called by its title;
// closing the applications first brings the closing card, called the same; once the window has refused
// to close for fifteen seconds, the dialog that says so is called by its own title. In each, only its
// controls are push buttons or offer actions.
TEST(A11yOnTestComp, TheEndSessionViewsAreCalledByTheirTitles) {
  e2e::A11ySession bus;
  bus.start("halvoris-a11y-tc");
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  const auto enabled = bus.set_enabled(true);
  ASSERT_EQ(enabled.status, 0) << enabled.out << enabled.err;
  halvoris::e2e::ShellOnTestComp shell({.apps = {{.id = "tc-alpha", .name = "Alpha Notes", .colour = 0xd03030ff}},
                                        .env = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}});
  ASSERT_TRUE(shell.start()) << shell.log();
  ASSERT_TRUE(shell.open_window({.app_id = "tc-alpha", .colour = 0xd03030, .refuse_close = true}));
  ASSERT_TRUE(shell.wait_log("app_id='tc-alpha'", 10s)) << shell.log();
  auto client = [&](std::vector<std::string> steps) {
    auto r = run_client(bus, std::move(steps));
    EXPECT_EQ(r.status, 0) << r.out << r.err << shell.log();
    return r.out;
  };

  struct View {
    const char* step;  // what the client does first
    std::string dialog;
    std::vector<std::string> controls;
    std::string text;  // a text it shows, which tells it from the view before
    std::chrono::milliseconds deadline;
  };
  const View views[] = {
      {"do=Log Out=click", "Log out?", {"Close session anyway", "Close applications first", "Cancel"},
       "The following applications are still open:", 20s},
      {"do=Close applications first=click", "Log out?", {"Cancel"}, "Closing applications…", 20s},
      {"pump=0", "These applications did not close", {"Force", "Cancel"}, "Alpha Notes", 40s},
  };
  ASSERT_TRUE(shell.send(R"({"action":"show_power_menu"})"));
  for (const View& v : views) {
    SCOPED_TRACE(v.step);
    client({v.step});
    const auto nodes = walk_until(
        [&] { return client({"walk"}); },
        [&](const std::vector<Node>& n) {
          const auto dialog = from_dialog(n);
          return named(dialog, v.dialog, kDialog) && named(dialog, v.text, kLabel) &&
                 std::all_of(v.controls.begin(), v.controls.end(), [&](const auto& c) { return control(dialog, c); });
        },
        v.deadline);
    const auto dialog = from_dialog(nodes);
    ASSERT_FALSE(dialog.empty()) << shell.log();
    EXPECT_EQ(dialog.front().name, v.dialog);
    EXPECT_TRUE(named(dialog, v.text, kLabel)) << v.text;
    for (const auto& c : v.controls) EXPECT_TRUE(control(dialog, c)) << c;
    for (const Node& n : dialog)
      EXPECT_TRUE(n.actions.empty() || !n.name.empty()) << "role " << n.role << " at " << n.box.x << "," << n.box.y;
    // What can be pressed is what does something: the view's controls and nothing else (the dialog's
    // scrim and card were once push buttons called by its title that did nothing when pressed).
    std::vector<std::string> acting;
    for (const Node& n : dialog)
      if (!n.actions.empty() || n.role == kPushButton) acting.push_back(n.name);
    std::vector<std::string> controls = v.controls;
    std::sort(acting.begin(), acting.end());
    std::sort(controls.begin(), controls.end());
    EXPECT_EQ(acting, controls);
  }
}

// --- Bounds of a scrolled launcher page ------------------------------------------------------------------------

TEST_F(A11yOnSway, AScrolledLauncherPageIsWhereTheScreenshotShowsIt) {
  start({.apps = 60});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(request("toggle_launcher")) << s_->log();
  ASSERT_FALSE(line(client({"info=Search"}).out, "info|").empty());
  auto pointer = bench::VirtualPointer::create(s_->sway().client_env(), kW, kH);
  ASSERT_TRUE(pointer) << pointer.error();
  ASSERT_TRUE(pointer->move_to(kW / 2, kH / 2));
  ASSERT_TRUE(pointer->scroll(bench::VirtualPointer::Axis::Vertical, 3));
  ASSERT_TRUE(pointer->move_to(kW - 1, kH - 1));  // no hover look over an icon
  // The page has scrolled and settled: two walks agree, with the screenshot taken between them.
  std::vector<Node> nodes;
  std::optional<bench::Png> png;
  std::string shot;
  for (const auto end = bench::deadline_in(20s); Clock::now() < end;) {
    nodes = from_dialog(walked(client({"walk"}).out));
    shot = s_->screenshot("a11y-launcher-scrolled");
    png = bench::read_png(shot);
    const auto again = from_dialog(walked(client({"walk"}).out));
    const Node* top = named(nodes, "Application 0000", kPushButton);
    auto same = [&] {
      if (again.size() != nodes.size()) return false;
      for (std::size_t i = 0; i < nodes.size(); ++i)
        if (again[i].name != nodes[i].name || again[i].box.y != nodes[i].box.y) return false;
      return true;
    };
    if (!nodes.empty() && !top && png && same()) break;
    png.reset();
  }
  ASSERT_TRUE(png) << "the launcher did not scroll or did not settle";
  ASSERT_EQ(png->width, std::uint32_t(kW));

  const Node* search = named(nodes, "Search", 79);
  ASSERT_TRUE(search);
  // The grid's viewport: from 64 pixels under the search row to the launcher's bottom padding.
  const Box viewport{0, search->box.y + search->box.h + 64, kW, kH - 24 - (search->box.y + search->box.h + 64)};
  auto at = [&](int x, int y) { return png->at(std::uint32_t(x), std::uint32_t(y)); };
  std::size_t icons = 0, labels = 0;
  for (const Node& n : nodes) {
    if (!n.box.inside(viewport) || n.name.rfind("Application ", 0) != 0) continue;
    const std::size_t app = std::stoul(n.name.substr(12));
    ASSERT_LT(app, apps_.size());
    const std::uint32_t c = apps_[app].colour;
    const bench::Rgba colour{std::uint8_t(c >> 24), std::uint8_t(c >> 16), std::uint8_t(c >> 8), 255};
    SCOPED_TRACE(n.name + " " + shot);
    if (n.role == kPushButton) {
      // The icon fills the button: from its reported centre out to where the icon's colour ends.
      ++icons;
      const int cx = n.box.x + n.box.w / 2, cy = n.box.y + n.box.h / 2;
      auto icon = [&](int x, int y) { return x >= 0 && y >= 0 && x < kW && y < kH && bench::near(at(x, y), colour, 12); };
      ASSERT_TRUE(icon(cx, cy));
      int left = cx, right = cx, top = cy, bottom = cy;
      while (icon(left - 1, cy)) --left;
      while (icon(right + 1, cy)) ++right;
      while (icon(cx, top - 1)) --top;
      while (icon(cx, bottom + 1)) ++bottom;
      EXPECT_NEAR(left, n.box.x, 2);
      EXPECT_NEAR(right + 1, n.box.x + n.box.w, 2);
      EXPECT_NEAR(top, n.box.y, 2);
      EXPECT_NEAR(bottom + 1, n.box.y + n.box.h, 2);
    } else if (n.role == kLabel) {
      // The label's dark ink, looked for around its box, lies inside it and spans most of its width.
      ++labels;
      int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
      for (int y = std::max(n.box.y - 5, 0); y < std::min(n.box.y + n.box.h + 10, kH); ++y)
        for (int x = std::max(n.box.x - 20, 0); x < std::min(n.box.x + n.box.w + 20, kW); ++x) {
          const auto p = at(x, y);
          if (p.r + p.g + p.b >= 3 * 150) continue;
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
      ASSERT_GE(x1, x0) << "no ink about the label's box";
      EXPECT_GE(x0, n.box.x - 1);
      EXPECT_LE(x1 + 1, n.box.x + n.box.w + 1);
      EXPECT_GE(y0, n.box.y - 1);
      EXPECT_LE(y1 + 1, n.box.y + n.box.h + 1);
      EXPECT_GE(x1 + 1 - x0, n.box.w * 7 / 10);
    }
  }
  EXPECT_GE(icons, 20u);
  EXPECT_GE(labels, 20u);
}

}  // namespace
