// The system handler through the loop-less harness: what the sliders, steps, mute, Bluetooth, settings,
// media and toggle messages change in the state, which programs they end up running (the workers run on
// their own threads, on the state's platform), and the on-screen display they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "overlays/osd.hpp"
#include "support/log_capture.hpp"
#include "support/shell_harness.hpp"

namespace halvoris {
namespace {

namespace m = message;
using namespace std::chrono_literals;
using testing::ShellHarness;

// Every program the shell starts or runs, from any thread, as one line "program arg arg".
class Recorder {
 public:
  // The line is built before the lock is taken, so threads wait on each other just for the push.
  // Arguments are joined by single spaces, so one that holds spaces itself, such as a script given
  // to sh -c, cannot be told from several.
  void add(const process::Command& cmd) {
    std::string line = cmd.program;
    for (const auto& a : cmd.args) line += " " + a;
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    arrived_.notify_all();
  }
  // Waits until every one of `want` has been recorded (as a multiset) or the deadline passes.
  bool wait_for(std::vector<std::string> want, std::chrono::milliseconds deadline = 10s) {
    // The predicate runs with the lock held, so it sees a steady list while other threads want to
    // add. Lines beyond the wanted ones do not matter here, and an empty want is met at once. A
    // case that must rule out extra commands has to compare sorted() afterwards.
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, deadline, [&] {
      auto have = lines_;
      for (const auto& w : want) {
        auto it = std::find(have.begin(), have.end(), w);
        if (it == have.end()) return false;
        // Taking the match out makes duplicates count: wanting the same line twice needs it
        // recorded twice.
        have.erase(it);
      }
      return true;
    });
  }
  // Workers on separate threads record in no fixed order, so the copy is sorted to compare with a
  // fixed list. It is a snapshot and waits for nothing.
  [[nodiscard]] std::vector<std::string> sorted() {
    std::lock_guard lock(mutex_);
    auto out = lines_;
    std::sort(out.begin(), out.end());
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> lines_;
};

// The harness with the state's platform recording from every thread; programs named in `missing`
// cannot be started.
struct Rig {
  // The shell is started first and its run and spawn hooks are replaced afterwards. The hooks hold
  // their own copy of the shared pointer: rec is declared after h and so destroyed before it, and
  // the recorder must outlive the hooks that a worker may still call while h is torn down.
  explicit Rig(std::set<std::string> missing = {}) {
    auto& s = h.start();
    auto r = rec;
    s.platform.run = [r, missing](const process::Command& cmd, std::chrono::milliseconds)
        -> std::expected<process::RunResult, process::SpawnError> {
      // Recorded before the check for a missing program, so a refused attempt shows up in the list
      // as well.
      r->add(cmd);
      if (missing.count(cmd.program)) return std::unexpected(process::SpawnError{"No such file or directory (os error 2)"});
      return process::RunResult{0, false, ""};
    };
    s.platform.spawn = [r, missing](const process::Command& cmd) -> std::expected<std::uint32_t, process::SpawnError> {
      r->add(cmd);
      if (missing.count(cmd.program)) return std::unexpected(process::SpawnError{"No such file or directory (os error 2)"});
      return 4242u;
    };
    rec->clear();  // what the start-up ran is not under test here
  }
  state::Halvoris& s() { return *h.shell; }
  // Sends a marker through the volume and brightness workers and waits for it, so that everything the
  // case itself gave them has been applied (or was never sent).
  void settle() {
    // The markers go through the same channels as the case's own values. 77 is a level that no
    // case in the table uses, so the two marker lines can be waited for here and removed later
    // without hiding a command under test.
    auto& w = s().system_workers();
    ASSERT_TRUE(w.volume.send(77));
    ASSERT_TRUE(w.brightness.send(77));
    ASSERT_TRUE(rec->wait_for({"wpctl set-volume @DEFAULT_AUDIO_SINK@ 0.77", "brightnessctl set 77%"}));
  }
  std::vector<std::string> lines_without_markers() {
    auto all = rec->sorted();
    std::erase(all, "wpctl set-volume @DEFAULT_AUDIO_SINK@ 0.77");
    std::erase(all, "brightnessctl set 77%");
    return all;
  }

  ShellHarness h;
  std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
};

// Serves as both the starting state and the expected end. Fields left out keep the defaults, so a
// case spells out just what differs from 50, 50 and the three flags off, and an empty after means
// exactly those defaults.
struct Seed {
  std::uint8_t volume = 50;
  std::uint8_t brightness = 50;
  bool muted = false;
  bool bt_powered = false;
  bool bt_connected = false;
};

struct HandlerCase {
  const char* name;
  Seed seed;
  Message msg;
  Seed after;
  std::vector<std::string> commands;  // sorted
  // Left out, it expects that no display is shown; the level and the name are then not compared.
  std::optional<std::string> osd;
  float level = 0;
  std::string osd_name;  // what a screen reader calls the display
};

class Handler : public ::testing::TestWithParam<HandlerCase> {};

// The stored values are compared straight after the call, without a wait, because the handler
// changes them on the calling thread. The commands may come later from the workers, so they are
// checked in three steps: wait for the expected ones, push the markers through behind them, then
// compare the whole list so that an extra command fails the case.
TEST_P(Handler, ChangesTheStoredStateRunsTheToolsAndShowsTheDisplay) {
  const auto& c = GetParam();
  Rig rig;
  auto& s = rig.s();
  s.status.volume = c.seed.volume;
  s.status.brightness = c.seed.brightness;
  s.status.muted = c.seed.muted;
  s.status.bluetooth_powered = c.seed.bt_powered;
  s.status.bluetooth_connected = c.seed.bt_connected;

  EXPECT_TRUE(s.handle_system_message(c.msg));
  EXPECT_EQ(s.status.volume, c.after.volume);
  EXPECT_EQ(s.status.brightness, c.after.brightness);
  EXPECT_EQ(s.status.muted, c.after.muted);
  EXPECT_EQ(s.status.bluetooth_powered, c.after.bt_powered);
  EXPECT_EQ(s.status.bluetooth_connected, c.after.bt_connected);
  EXPECT_EQ(s.osd.text, c.osd);
  if (c.osd) {
    EXPECT_FLOAT_EQ(s.osd.level, c.level);
    EXPECT_EQ(overlays::osd_name(s.osd), c.osd_name);
  }

  // For an empty command list this returns at once, and the proof that nothing was sent comes from
  // the markers and the comparison below.
  ASSERT_TRUE(rig.rec->wait_for(c.commands));
  rig.settle();
  EXPECT_EQ(rig.lines_without_markers(), c.commands);
}

// The volume tool is given a fraction of one with two decimals, so a stored 75 becomes "0.75" and
// 0 becomes "0.00".
const std::string kSetVolume = "wpctl set-volume @DEFAULT_AUDIO_SINK@ ";
const std::string kSetMute = "wpctl set-mute @DEFAULT_AUDIO_SINK@ ";

// Slider positions are limited to 0 to 1 and truncated to a percentage: 0.999 gives 99, 1.7 gives
// 100. A slider at the value already stored sends no level command, while a volume step at the
// limit does. Volume steps are 5, so 97 ends at 100 and 3 at 0; brightness steps are 10, so 5 ends
// at 0. Moving the volume slider above zero unmutes, but a slider at zero and the steps leave the
// mute alone. Slider, Bluetooth and media cases expect no display.
INSTANTIATE_TEST_SUITE_P(
    Table, Handler,
    ::testing::Values(
        HandlerCase{"SliderVolume", {.volume = 40}, m::SetVolume{0.75f}, {.volume = 75}, {kSetVolume + "0.75"}},
        HandlerCase{"SliderVolumeTruncates", {.volume = 40}, m::SetVolume{0.999f}, {.volume = 99}, {kSetVolume + "0.99"}},
        HandlerCase{"SliderVolumeNegativeIsZero", {.volume = 10}, m::SetVolume{-0.5f}, {.volume = 0}, {kSetVolume + "0.00"}},
        HandlerCase{"SliderVolumeAboveOneIsFull", {.volume = 10}, m::SetVolume{1.7f}, {.volume = 100}, {kSetVolume + "1.00"}},
        HandlerCase{"SliderSameVolumeSendsNothing", {.volume = 50}, m::SetVolume{0.5f}, {.volume = 50}, {}},
        HandlerCase{"SliderSameVolumeStillUnmutes", {.volume = 50, .muted = true}, m::SetVolume{0.5f}, {.volume = 50},
                    {kSetMute + "0"}},
        HandlerCase{"SliderZeroLeavesMuted", {.volume = 30, .muted = true}, m::SetVolume{0.0f},
                    {.volume = 0, .muted = true}, {kSetVolume + "0.00"}},
        HandlerCase{"SliderBrightness", {.brightness = 10}, m::SetBrightness{0.4f}, {.brightness = 40},
                    {"brightnessctl set 40%"}},
        HandlerCase{"SliderSameBrightnessSendsNothing", {.brightness = 60}, m::SetBrightness{0.6f}, {.brightness = 60}, {}},
        HandlerCase{"VolumeUpTo100", {.volume = 97}, m::VolumeUp{}, {.volume = 100}, {kSetVolume + "1.00"},
                    "Volume 100%", 1.0f, "Volume"},
        HandlerCase{"VolumeUpAt100StillSends", {.volume = 100}, m::VolumeUp{}, {.volume = 100}, {kSetVolume + "1.00"},
                    "Volume 100%", 1.0f, "Volume"},
        HandlerCase{"VolumeUpFromAboveFull", {.volume = 200}, m::VolumeUp{}, {.volume = 100}, {kSetVolume + "1.00"},
                    "Volume 100%", 1.0f, "Volume"},
        HandlerCase{"VolumeUpStep", {.volume = 95}, m::VolumeUp{}, {.volume = 100}, {kSetVolume + "1.00"},
                    "Volume 100%", 1.0f, "Volume"},
        HandlerCase{"VolumeDownStep", {.volume = 40}, m::VolumeDown{}, {.volume = 35}, {kSetVolume + "0.35"},
                    "Volume 35%", 0.35f, "Volume"},
        HandlerCase{"VolumeDownStopsAtZero", {.volume = 3}, m::VolumeDown{}, {.volume = 0}, {kSetVolume + "0.00"},
                    "Volume 0%", 0.0f, "Volume"},
        HandlerCase{"VolumeDownAtZero", {.volume = 0}, m::VolumeDown{}, {.volume = 0}, {kSetVolume + "0.00"},
                    "Volume 0%", 0.0f, "Volume"},
        HandlerCase{"VolumeStepLeavesMute", {.volume = 40, .muted = true}, m::VolumeUp{},
                    {.volume = 45, .muted = true}, {kSetVolume + "0.45"}, "Volume 45%", 0.45f, "Volume"},
        HandlerCase{"BrightnessUpCapsAt100", {.brightness = 95}, m::BrightnessUp{}, {.brightness = 100},
                    {"brightnessctl set 100%"}, "Brightness 100%", 1.0f, "Brightness"},
        // The stored value and the display say 0; the tool is given one raw step, not a blank panel.
        HandlerCase{"BrightnessDownStopsAtZero", {.brightness = 5}, m::BrightnessDown{}, {.brightness = 0},
                    {"brightnessctl set 1"}, "Brightness 0%", 0.0f, "Brightness"},
        HandlerCase{"MuteShowsTheVolumeAndAnEmptyBar", {.volume = 40}, m::ToggleMute{}, {.volume = 40, .muted = true},
                    {kSetMute + "1"}, "Muted (40%)", 0.0f, "Volume"},
        HandlerCase{"UnmuteFillsTheBar", {.volume = 40, .muted = true}, m::ToggleMute{}, {.volume = 40},
                    {kSetMute + "0"}, "Unmuted (40%)", 0.4f, "Volume"},
        HandlerCase{"BluetoothOn", {}, m::ToggleBluetoothPower{}, {.bt_powered = true}, {"bluetoothctl power on"}},
        HandlerCase{"BluetoothOffDropsTheConnection", {.bt_powered = true, .bt_connected = true},
                    m::ToggleBluetoothPower{}, {}, {"bluetoothctl power off"}},
        HandlerCase{"MediaChangeOnlyRedraws", {}, m::MprisChanged{}, {}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

// A bluetoothctl that cannot be started switches nothing: the stored power and connection stay as they
// were, so the tile goes on showing them, and the log says why.
TEST(HandlerBluetooth, AMissingProgramKeepsTheStoredPowerAndLogsWhy) {
  // The stored power picks the word: off asks for "on", on asks for "off". The second seed is also
  // connected, to show that a failed switch-off does not drop the connection as a successful one
  // does.
  struct {
    Seed seed;
    const char* arg;
  } cases[] = {{{}, "on"}, {{.bt_powered = true, .bt_connected = true}, "off"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    testing::CapturedLog log;
    Rig rig({"bluetoothctl"});
    auto& s = rig.s();
    s.status.bluetooth_powered = c.seed.bt_powered;
    s.status.bluetooth_connected = c.seed.bt_connected;
    EXPECT_TRUE(s.handle_system_message(m::ToggleBluetoothPower{}));
    EXPECT_EQ(s.status.bluetooth_powered, c.seed.bt_powered);
    EXPECT_EQ(s.status.bluetooth_connected, c.seed.bt_connected);
    // The list is read without waiting, since the case expects the handler to have run this tool
    // before it returns. One line also means that the failed start is not tried again.
    EXPECT_EQ(rig.rec->sorted(), std::vector<std::string>{std::string("bluetoothctl power ") + c.arg});
    EXPECT_EQ(log.lines({"halvoris::system::network"}),
              (std::vector<testing::LogLine>{{"halvoris::system::network", spdlog::level::err,
                                              std::string("Failed to set bluetooth power ") + c.arg +
                                                  ": No such file or directory (os error 2)"}}));
  }
}

using testing::LocaleFrom;

struct OsdTextCase {
  const char* name;
  const char* lang;
  Message msg;
  const char* text;
};

class OsdText : public ::testing::TestWithParam<OsdTextCase> {};

TEST_P(OsdText, IsTranslatedWithTheValueFilledIn) {
  // The locale is in place before the rig starts the shell and stays until the test ends, so
  // start-up and message both run under it.
  LocaleFrom locale(GetParam().lang);
  Rig rig;
  // Both start at 40, so the numbers follow from the steps: volume 45 or 35, brightness 50 or 30,
  // and 40 for the mute, which leaves the level as it is.
  rig.s().status.volume = 40;
  rig.s().status.brightness = 40;
  rig.h.turn(GetParam().msg);
  ASSERT_TRUE(rig.s().osd.text);
  EXPECT_EQ(*rig.s().osd.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Locales, OsdText,
                         ::testing::Values(OsdTextCase{"EnglishVolume", "en_GB.UTF-8", m::VolumeUp{}, "Volume 45%"},
                                           OsdTextCase{"GermanVolume", "de_DE.UTF-8", m::VolumeDown{}, "Lautstärke 35%"},
                                           OsdTextCase{"GermanBrightness", "de_DE.UTF-8", m::BrightnessUp{},
                                                       "Helligkeit 50%"},
                                           OsdTextCase{"GermanMuted", "de_DE.UTF-8", m::ToggleMute{}, "Stumm (40%)"},
                                           OsdTextCase{"FrenchBrightness", "fr_FR.UTF-8", m::BrightnessDown{},
                                                       "Luminosité 30%"}),
                         [](const auto& i) { return std::string(i.param.name); });

// The limit is strict: at 2000 ms on the test clock the display stays, at 2001 ms a turn without
// messages takes it down. Text, time stamp and overlay entry are expected to go in that same turn.
TEST(HandlerOsd, HidesOnlyAfterMoreThanTwoSecondsAndLeavesTheOverlayList) {
  Rig rig;
  auto& s = rig.s();
  auto has_osd = [&] {
    auto list = s.overlays();
    return std::any_of(list.begin(), list.end(), [](const auto& o) { return o.id == overlays::kOsdId; });
  };
  rig.h.turn(m::VolumeUp{});
  ASSERT_TRUE(s.osd.text);
  EXPECT_TRUE(has_osd());
  rig.h.fake.advance(2000ms);
  rig.h.turn();
  EXPECT_TRUE(s.osd.text) << "exactly two seconds is not yet past";
  rig.h.fake.advance(1ms);
  rig.h.turn();
  EXPECT_FALSE(s.osd.text);
  EXPECT_FALSE(s.osd.shown_at);
  EXPECT_FALSE(has_osd());
}

// The second step comes 1500 ms after the first, and the check 1500 ms after that. Counted from
// the first step, 3000 ms would be past the limit; counted from the second, the display has 500 ms
// left. Two steps of 10 from 50 give the 70 in the text.
TEST(HandlerOsd, ANewStepRestartsTheTwoSeconds) {
  Rig rig;
  auto& s = rig.s();
  s.status.brightness = 50;
  rig.h.turn(m::BrightnessUp{});
  rig.h.fake.advance(1500ms);
  rig.h.turn(m::BrightnessUp{});
  rig.h.fake.advance(1500ms);
  rig.h.turn();
  ASSERT_TRUE(s.osd.text);
  EXPECT_EQ(*s.osd.text, "Brightness 70%");
}

struct MediaCase {
  const char* name;
  Message msg;
  mpris::MprisCommand::Kind kind;
};

class MediaCommand : public ::testing::TestWithParam<MediaCase> {};

// Three situations with the same message: no player known, a player in the snapshot, and the
// receiving end gone. The handler takes the message in each of them, and a command arrives in the
// second alone.
TEST_P(MediaCommand, GoesToTheCurrentPlayerWhateverItCanDo) {
  Rig rig;
  auto& s = rig.s();
  auto [tx, rx] = channel::make<mpris::MprisCommand>();
  s.media_tx = tx;
  EXPECT_TRUE(s.handle_system_message(GetParam().msg));
  EXPECT_TRUE(rx.drain().empty()) << "no player: nothing is sent";

  mpris::MprisSnapshot snap;
  snap.title = "Song";
  snap.bus_name = "org.mpris.MediaPlayer2.mpv";
  // Both abilities are off, and Next and Previous are still expected to go out: the handler does
  // not filter by what the player claims to support.
  snap.can_go_next = false;
  snap.can_go_previous = false;
  s.media = snap;
  EXPECT_TRUE(s.handle_system_message(GetParam().msg));
  auto sent = rx.drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (mpris::MprisCommand{GetParam().kind, "org.mpris.MediaPlayer2.mpv"}));

  // The bus thread gone: the command is dropped, the message still taken.
  { auto gone = std::move(rx); }
  EXPECT_TRUE(s.handle_system_message(GetParam().msg));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MediaCommand,
                         ::testing::Values(MediaCase{"PlayPause", m::MprisPlayPause{}, mpris::MprisCommand::Kind::PlayPause},
                                           MediaCase{"Next", m::MprisNext{}, mpris::MprisCommand::Kind::Next},
                                           MediaCase{"Previous", m::MprisPrevious{}, mpris::MprisCommand::Kind::Previous}),
                         [](const auto& i) { return std::string(i.param.name); });

struct SettingsCase {
  const char* name;
  Message msg;
  bool dark;  // the mode the shell has switched to before
  const char* command;
};

class SettingsApp : public ::testing::TestWithParam<SettingsCase> {};

// The settings application follows the mode in force: the shell's own switch changes what it is given.
TEST_P(SettingsApp, StartsOnItsPageInTheModeInForceAndClosesThePanel) {
  testing::CapturedLog log;
  Rig rig;
  auto& s = rig.s();
  s.apply_dark(GetParam().dark);
  rig.rec->clear();  // the desktop's colour scheme follows the switch
  s.quick_settings.progress = 1.0f;
  EXPECT_TRUE(s.handle_system_message(GetParam().msg));
  // The animation value is the progress the panel is moving towards and is empty at rest, so 0
  // says that it is closing and not that it is closed.
  EXPECT_EQ(s.quick_settings.animation, 0.0f);
  EXPECT_EQ(rig.rec->sorted(), std::vector<std::string>{GetParam().command});
  EXPECT_EQ(log.lines({"halvoris::quicksettings"}),
            (std::vector<testing::LogLine>{
                {"halvoris::quicksettings", spdlog::level::info, "Launched tolvo-settings (PID 4242)"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SettingsApp,
    ::testing::Values(SettingsCase{"Main", m::OpenSettings{}, false, "tolvo-settings --light"},
                      SettingsCase{"Wifi", m::OpenWifiSettings{}, false, "tolvo-settings --light --screen wifi"},
                      SettingsCase{"Bluetooth", m::OpenBluetoothSettings{}, false,
                                   "tolvo-settings --light --screen bluetooth"},
                      SettingsCase{"MainDark", m::OpenSettings{}, true, "tolvo-settings --dark"},
                      SettingsCase{"BluetoothDark", m::OpenBluetoothSettings{}, true,
                                   "tolvo-settings --dark --screen bluetooth"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Handler, ASettingsApplicationThatCannotStartIsLoggedAndThePanelClosesAllTheSame) {
  testing::CapturedLog log;
  Rig rig({"tolvo-settings"});
  auto& s = rig.s();
  s.quick_settings.progress = 1.0f;
  EXPECT_TRUE(s.handle_system_message(m::OpenWifiSettings{}));
  EXPECT_EQ(s.quick_settings.animation, 0.0f);
  EXPECT_EQ(log.lines({"halvoris::quicksettings"}),
            (std::vector<testing::LogLine>{{"halvoris::quicksettings", spdlog::level::err,
                                            "Failed to launch tolvo-settings: No such file or directory (os error 2)"}}));
}

// Closing takes a third of a second, so 400 ms are enough for one turn to land on exactly 0, where
// the panel no longer counts as active.
TEST(Handler, CloseQuickSettingsAnimatesClosed) {
  Rig rig;
  auto& s = rig.s();
  s.quick_settings.progress = 1.0f;
  rig.h.turn(m::CloseQuickSettings{});
  EXPECT_EQ(s.quick_settings.animation, 0.0f);
  rig.h.fake.advance(400ms);
  rig.h.turn();
  EXPECT_EQ(s.quick_settings.progress, 0.0f);
  EXPECT_FALSE(s.quick_settings.is_active());
}

// The other half of the handler's contract: for these it returns false, which leaves the message
// untaken. A message newly claimed by the handler has to leave this list; the name in the failure
// output says which one it was.
TEST(Handler, LeavesEveryOtherMessageToUpdate) {
  Rig rig;
  auto& s = rig.s();
  const Message others[] = {m::StatusTick{},      m::AnimationFrame{},  m::OpenQuickSettings{},
                            m::StartWipeDown{},   m::Wiping{0.5f},      m::WipeDone{true, 1.0f},
                            m::ToggleCalendar{},  m::ShowPowerMenu{},   m::ToggleLauncher{},
                            m::ShowHomescreen{},  m::Uninstall{},       m::LaunchApp{"a.desktop"},
                            m::GoToPage{1},       m::RestoreSession{},  m::ColorSchemeChanged{true}};
  for (const auto& msg : others) EXPECT_FALSE(s.handle_system_message(msg)) << m::name(msg);
}

// ---- the quick toggles ----

TEST(HandlerToggles, DarkModeAppliesTheModeAndWritesTheColourSchemeOnce) {
  Rig rig;
  auto& s = rig.s();
  ASSERT_FALSE(s.dark);  // the harness's noon
  rig.h.turn(m::ToggleSetting{static_cast<std::uint8_t>(m::QuickToggle::DarkMode)});
  EXPECT_TRUE(s.dark);
  EXPECT_EQ(s.theme_preference, config::ThemePreference::Dark);
  EXPECT_TRUE(s.quick_settings.toggle_on(m::QuickToggle::DarkMode));
  EXPECT_EQ(rig.rec->sorted(),
            std::vector<std::string>{"gsettings set org.gnome.desktop.interface color-scheme prefer-dark"});
  rig.rec->clear();
  rig.h.turn(m::ToggleSetting{static_cast<std::uint8_t>(m::QuickToggle::DarkMode)});
  EXPECT_FALSE(s.dark);
  EXPECT_EQ(s.theme_preference, config::ThemePreference::Light);
  EXPECT_FALSE(s.quick_settings.toggle_on(m::QuickToggle::DarkMode));
  EXPECT_EQ(rig.rec->sorted(),
            std::vector<std::string>{"gsettings set org.gnome.desktop.interface color-scheme prefer-light"});
}

// Turns until the toggle worker's outcome has come back through the poll.
bool turn_until(Rig& rig, const std::function<bool()>& done) {
  // Measured on the real clock, since the worker is a real thread that the harness's own clock
  // does not move.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // Turning comes before the check because the turn is what takes the worker's outcome; waiting
    // alone would change nothing on the shell's side.
    rig.h.turn();
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(HandlerToggles, FlashlightWritesTheLedFileOffTheLoop) {
  Rig rig;
  auto& s = rig.s();
  // The path lies under the harness's own root, so no real LED is touched. Just the directory is
  // made; the file comes into being when the worker writes it.
  const auto led = rig.h.fake.env.root / "sys/class/leds/white:flash/brightness";
  std::filesystem::create_directories(led.parent_path());
  const auto kind = static_cast<std::uint8_t>(m::QuickToggle::Flashlight);
  rig.h.turn(m::ToggleSetting{kind});
  EXPECT_TRUE(s.quick_settings.toggle_on(m::QuickToggle::Flashlight)) << "the tile shows the request at once";
  // pending holds the number of answers still due for a toggle; index 0 is the flashlight, index 1
  // the night light further down. At 0 the worker has finished its write, so the file can be read.
  ASSERT_TRUE(turn_until(rig, [&] { return s.workers->pending[0] == 0; }));
  EXPECT_TRUE(s.quick_settings.toggle_on(m::QuickToggle::Flashlight));
  std::ifstream in(led);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "1");
}

// The tile first shows what was asked for. When the failure comes back in a later turn it falls
// back to the actual state, off, and no answer is left pending.
TEST(HandlerToggles, AFailedActionShowsTheRealStateAgain) {
  Rig rig;  // no LED directory under the test root: the write fails
  auto& s = rig.s();
  rig.h.turn(m::ToggleSetting{static_cast<std::uint8_t>(m::QuickToggle::Flashlight)});
  EXPECT_TRUE(s.quick_settings.toggle_on(m::QuickToggle::Flashlight));
  ASSERT_TRUE(turn_until(rig, [&] { return !s.quick_settings.toggle_on(m::QuickToggle::Flashlight); }));
  EXPECT_EQ(s.workers->pending[0], 0u);
}

// The outcome wakes the loop as it arrives: an empty message, which redraws nothing itself, and the
// turn it causes takes the outcome and shows the tile off again.
TEST(HandlerToggles, AFailedActionWakesTheLoopWhenItsOutcomeArrives) {
  Rig rig;  // no LED directory under the test root: the write fails
  auto& s = rig.s();
  rig.h.turn(m::ToggleSetting{static_cast<std::uint8_t>(m::QuickToggle::Flashlight)});
  (void)rig.h.sent.take();
  // The test must not turn while it waits: a turn would take the outcome itself, and the tile
  // could no longer be checked before it. What was sent up to the tap has been emptied out above,
  // so the count covers just the outcome's wake-up.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (rig.h.sent.size() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  const auto wakes = rig.h.sent.take();
  ASSERT_EQ(wakes.size(), 1u) << "one outcome, one wake-up";
  EXPECT_TRUE(wakes[0].empty());
  EXPECT_EQ(s.redraw_targets(wakes[0]), ovk::RedrawTargets(std::vector<ovk::SurfaceKey>{}));
  EXPECT_TRUE(s.quick_settings.toggle_on(m::QuickToggle::Flashlight)) << "not taken before the turn";
  rig.h.turn();
  EXPECT_FALSE(s.quick_settings.toggle_on(m::QuickToggle::Flashlight));
}

TEST(HandlerToggles, AQuickSecondTapIsNotUndoneByTheFirstAnswer) {
  // Commands whose program is pkill fail. Switching on runs sh, with pkill inside its script, and
  // so succeeds; switching off runs pkill itself.
  Rig rig({"pkill"});  // switching off fails
  auto& s = rig.s();
  const auto kind = static_cast<std::uint8_t>(m::QuickToggle::NightLight);
  // Both taps go into one turn, on and then off, so the tile shows the later request while two
  // answers are still due.
  rig.h.turn({m::ToggleSetting{kind}, m::ToggleSetting{kind}});
  EXPECT_FALSE(s.quick_settings.toggle_on(m::QuickToggle::NightLight));
  ASSERT_TRUE(rig.rec->wait_for({"sh -c pkill wlsunset; wlsunset -t 3500 -T 6500 &", "pkill wlsunset"}));
  // The first (on) succeeded, the second (off) did not: the helper is still running, so the tile is on.
  ASSERT_TRUE(turn_until(rig, [&] { return s.workers->pending[1] == 0; }));
  EXPECT_TRUE(s.quick_settings.toggle_on(m::QuickToggle::NightLight));
}

}  // namespace
}  // namespace halvoris
