// The poller's reading of Bluetooth, audio and the backlight from canned tool outputs and sysfs files,
// and the thread's end once the loop is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "system/dbus_service.hpp"
#include "system/fake_tools.hpp"

namespace halvoris::system {
namespace {

using testing::FakeTools;
using Reply = FakeTools::Reply;
using namespace std::chrono_literals;

// Cases fill these fields by position, so their order here must match the braces in
// reading_cases(). The default values are also what a sample is expected to hold when nothing can
// be read: everything off, volume 0, brightness 100.
struct ReadingCase {
  std::string name;
  std::map<std::string, std::map<std::string, Reply>> tools;  // tool -> first argument -> reply
  std::map<std::string, std::string> sysfs;                   // path under the root -> content
  bool powered = false;
  bool connected = false;
  bool muted = false;
  std::uint8_t volume = 0;
  std::uint8_t brightness = 100;
  std::vector<std::string> must_not_call;  // "tool first-argument"
  // Has to be set for a case whose reply is delayed by 4 seconds. Otherwise the test keeps its 10
  // s deadline, the slow tool answers in time and the fallback under test is not reached.
  bool hangs = false;                       // a tool outlives its deadline
};
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

const std::string kIntel = "sys/class/backlight/intel_backlight/";
const std::string kAmd = "sys/class/backlight/amdgpu_bl0/";
const std::string kAcpi = "sys/class/backlight/acpi_video0/";
// The expected 40 comes from the percent words; the raw levels and decibels around them have to be
// passed over.
const std::string kPactlOut = "Volume: front-left: 26214 /  40% / -23.88 dB,   front-right: 26214 /  40% / -23.88 dB\n";

std::vector<ReadingCase> reading_cases() {
  // Brightness is current over maximum: 102 of 255 gives 40, and 53 of 100 gives 52 for the same
  // reason as the volume. An unreadable current level counts as the maximum, hence 100. In
  // BrightnessctlFailing the text 200 comes with status 1 and is not used: 50 is measured against
  // 100 and stays 50, where 50 of 200 would have given 25.
  return {
      {"NothingAvailable", {}, {}, false, false, false, 0, 100, {}},
      {"BluetoothPoweredWithDevice",
       {{"bluetoothctl", {{"show", {"Controller 00:11\n\tPowered: yes\n"}}, {"devices", {"Device AA:BB Phone\n"}}}}},
       {}, true, true, false, 0, 100, {}},
      {"BluetoothNoDeviceListed",
       {{"bluetoothctl", {{"show", {"\tPowered: yes\n"}}, {"devices", {""}}}}}, {}, true, false, false, 0, 100, {}},
      {"BluetoothFirstLineBlank",
       {{"bluetoothctl", {{"show", {"\tPowered: no\n"}}, {"devices", {"   \nDevice AA:BB Phone\n"}}}}},
       {}, false, false, false, 0, 100, {}},
      {"BluetoothPowerCaseMatters",
       {{"bluetoothctl", {{"show", {"powered: yes\n"}}, {"devices", {"Device AA:BB Phone\r\n", 1}}}}},
       {}, false, true, false, 0, 100, {}},
      {"BluetoothShowHangs",
       {{"bluetoothctl", {{"show", {"Powered: yes\n", 0, 4}}, {"devices", {"Device AA:BB Phone\n"}}}}},
       {}, false, false, false, 0, 100, {"bluetoothctl devices"}, true},
      {"WpctlMuted", {{"wpctl", {{"get-volume", {"Volume: 0.40 [MUTED]\n"}}}}}, {}, false, false, true, 40, 100, {"pactl get-sink-volume"}},
      {"WpctlSinglePrecision053", {{"wpctl", {{"get-volume", {"Volume: 0.53\n"}}}}}, {}, false, false, false, 52, 100, {}},
      {"WpctlSinglePrecision105", {{"wpctl", {{"get-volume", {"Volume: 1.05\n"}}}}}, {}, false, false, false, 104, 100, {}},
      {"WpctlAboveScaleSaturates", {{"wpctl", {{"get-volume", {"Volume: 3.00\n"}}}}}, {}, false, false, false, 255, 100, {}},
      {"WpctlNegativeIsZero", {{"wpctl", {{"get-volume", {"Volume: -0.5\n"}}}}}, {}, false, false, false, 0, 100, {}},
      {"WpctlFailsOverToPactl",
       {{"wpctl", {{"get-volume", {"Volume: 0.90 [MUTED]\n", 1}}}},
        {"pactl", {{"get-sink-volume", {kPactlOut}}, {"get-sink-mute", {"Mute: no\n"}}}}},
       {}, false, false, false, 40, 100, {}},
      {"WpctlGarbageFallsToPactl",
       {{"wpctl", {{"get-volume", {"Volume: loud\n"}}}},
        {"pactl", {{"get-sink-volume", {kPactlOut}}, {"get-sink-mute", {"Mute: yes\n"}}}}},
       {}, false, false, true, 40, 100, {}},
      {"WpctlOneWordFallsToPactl",
       {{"wpctl", {{"get-volume", {"Volume:\n"}}}}, {"pactl", {{"get-sink-volume", {"75%\n"}}}}},
       {}, false, false, false, 75, 100, {}},
      {"WpctlHangsFallsToPactl",
       {{"wpctl", {{"get-volume", {"Volume: 0.10\n", 0, 4}}}}, {"pactl", {{"get-sink-volume", {"+33%%\n"}}}}},
       {}, false, false, false, 33, 100, {}, true},
      {"PactlTooLargeWordIsSkipped",
       {{"wpctl", {{"get-volume", {"", 1}}}},
        {"pactl", {{"get-sink-volume", {"front-left: 300% front-right: 50%\n"}}, {"get-sink-mute", {"Mute: yes\n"}}}}},
       {}, false, false, true, 50, 100, {}},
      {"PactlNoWordReadsSkipsMuteQuery",
       {{"wpctl", {{"get-volume", {"", 1}}}},
        {"pactl", {{"get-sink-volume", {"front-left: 300% x% -5%\n"}}, {"get-sink-mute", {"Mute: yes\n"}}}}},
       {}, false, false, false, 0, 100, {"pactl get-sink-mute"}},
      {"PactlMuteYesDespiteErrorStatus",
       {{"pactl", {{"get-sink-volume", {kPactlOut}}, {"get-sink-mute", {"Mute: yes\n", 1}}}}},
       {}, false, false, true, 40, 100, {}},
      {"PactlVolumeFails",
       {{"pactl", {{"get-sink-volume", {kPactlOut, 1}}, {"get-sink-mute", {"Mute: yes\n"}}}}},
       {}, false, false, false, 0, 100, {"pactl get-sink-mute"}},
      {"BacklightRoundsDown", {}, {{kIntel + "max_brightness", "100\n"}, {kIntel + "brightness", "53\n"}}, false, false, false, 0, 52, {"brightnessctl max"}},
      {"BacklightMaxZero", {}, {{kIntel + "max_brightness", "0\n"}, {kIntel + "brightness", "53\n"}}, false, false, false, 0, 100, {}},
      {"BacklightMaxWithLineBreak", {}, {{kIntel + "max_brightness", "255\n"}, {kIntel + "brightness", "102"}}, false, false, false, 0, 40, {}},
      {"BacklightNegativeMaxSkipped",
       {}, {{kIntel + "max_brightness", "-1\n"}, {kAmd + "max_brightness", "200\n"}, {kAmd + "brightness", "50\n"}},
       false, false, false, 0, 25, {}},
      {"BacklightCurrentFromAnotherDevice",
       {}, {{kIntel + "max_brightness", "100\n"}, {kAcpi + "brightness", "30\n"}}, false, false, false, 0, 30, {}},
      {"BacklightCurrentMissingIsMax", {}, {{kIntel + "max_brightness", "100\n"}}, false, false, false, 0, 100, {}},
      {"BrightnessctlWhenNoBacklight",
       {{"brightnessctl", {{"max", {"200\n"}}, {"get", {"100\n"}}}}}, {}, false, false, false, 0, 50, {}},
      {"BrightnessctlGarbage",
       {{"brightnessctl", {{"max", {"lots\n"}}, {"get", {"some\n"}}}}}, {}, false, false, false, 0, 100, {}},
      {"BrightnessctlFailing",
       {{"brightnessctl", {{"max", {"200\n", 1}}, {"get", {"50\n"}}}}}, {}, false, false, false, 0, 50, {}},
      {"BrightnessctlHangs",
       {{"brightnessctl", {{"max", {"200\n", 0, 4}}, {"get", {"100\n", 0, 4}}}}}, {}, false, false, false, 0, 100, {}, true},
  };
}

class PollerReading : public ::testing::TestWithParam<ReadingCase> {};

// Tools a case does not name are missing from the fake PATH, so each case also tests what happens
// without the others. The first argument of the sampling call is null throughout, and the Wi-Fi
// fields and the active connection are expected to stay empty in every case.
TEST_P(PollerReading, FieldsFromToolsAndFiles) {
  const auto& c = GetParam();
  FakeTools tools;
  for (const auto& [name, replies] : c.tools) tools.answer(name, replies);
  // The paths must be relative: appending one that starts with a slash would replace the test root
  // and point at the machine's real files.
  for (const auto& [path, text] : c.sysfs) testing::write_file(tools.root() / path, text);
  PollOptions options;
  // Generous for tools that answer (the machine may be busy), short for the one that hangs.
  options.tool_deadline = c.hangs ? 1500ms : 10s;

  SystemStatus s = sample_system_status(nullptr, tools.platform(), options);

  EXPECT_EQ(s.bluetooth_powered, c.powered);
  EXPECT_EQ(s.bluetooth_connected, c.connected);
  EXPECT_EQ(s.muted, c.muted);
  // Compared as int so that a failure prints numbers rather than characters.
  EXPECT_EQ(int(s.volume), int(c.volume));
  EXPECT_EQ(int(s.brightness), int(c.brightness));
  EXPECT_FALSE(s.wifi_enabled);
  EXPECT_FALSE(s.wifi_connected);
  EXPECT_FALSE(s.active_connection);
  for (const auto& call : tools.calls()) {
    // Only the tool and its first argument form the key, so "pactl get-sink-mute" matches
    // whichever sink follows. The size check covers a tool run without arguments.
    std::string key = call[0] + (call.size() > 1 ? " " + call[1] : "");
    for (const auto& banned : c.must_not_call) EXPECT_NE(key, banned);
  }
}

// The name becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PollerReading, ::testing::ValuesIn(reading_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(PollerThread, EndsWhenTheLoopIsGoneWithoutStartingMoreTools) {
  FakeTools tools;
  tools.answer("bluetoothctl", {{"show", {"Powered: yes\n"}}});
  // Moving the receiver into the inner scope below destroys it there, before the first sample is
  // sent.
  auto [tx, rx] = channel::make<SystemStatus>();
  { auto gone = std::move(rx); }
  // The address leads to a socket that does not exist, which keeps the test away from the
  // machine's own system bus.
  auto platform = tools.platform({{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});

  EXPECT_FALSE(poll_system_status(tx, nullptr, platform));
  PollOptions options;
  options.period = 10ms;
  // Runs on the test's own thread: a poller that ignored the failed send would loop here and the
  // test would not end.
  dbus_service::system_poller(tx, platform, options);  // returns after its first, undelivered sample

  int shows = 0;
  // One "bluetoothctl show" stands for one sample. The whole command line is compared, and each
  // match adds 1.
  for (const auto& call : tools.calls()) shows += call == std::vector<std::string>{"bluetoothctl", "show"};
  EXPECT_EQ(shows, 2);  // one for the direct sample, one for the thread's
}

// Two deliveries are needed to show that the poller repeats; one could come from a single pass.
// 0.25 has an exact binary form, so it reads as 25 without the cut seen at 0.53.
TEST(PollerThread, DeliversSamplesUntilTheReceiverGoes) {
  FakeTools tools;
  tools.answer("wpctl", {{"get-volume", {"Volume: 0.25\n"}}});
  auto [tx, rx] = channel::make<SystemStatus>();
  PollOptions options;
  options.period = 20ms;
  std::thread poller(dbus_service::system_poller, std::move(tx),
                     tools.platform({{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus"}}), options);
  for (int i = 0; i < 2; ++i) {
    auto s = rx.recv_for(10s);
    ASSERT_TRUE(s);
    EXPECT_EQ(int(s->volume), 25);
    EXPECT_FALSE(s->wifi_enabled);
  }
  { auto gone = std::move(rx); }
  // The receiver has to go first, because the failed send is what ends the thread; joining before
  // that would wait for ever. The join also comes before the fake tools are destroyed, while the
  // poller could still run them.
  poller.join();
}

// Linux lists each thread of the process under /proc/self/task, and its comm file holds the name
// followed by a line break. The kernel keeps at most 15 characters, so a longer name would not be
// found here; "system-poller" has 13.
bool thread_named(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    auto comm = testing::read_file(task.path() / "comm");
    if (comm == name + "\n") return true;
  }
  return false;
}

TEST(PollerThread, RunsOnItsNamedThread) {
  FakeTools tools;
  auto [tx, rx] = channel::make<SystemStatus>();
  ASSERT_TRUE(dbus_service::start_system_poller(std::move(tx),
                                                tools.platform({{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent"}})));
  // Waiting for a sample shows that the thread is running before its name is looked up. The
  // receiver stays alive until the end of the test, since dropping it would end the poller and
  // take its thread out of the listing.
  auto s = rx.recv_for(10s);
  ASSERT_TRUE(s);
  EXPECT_EQ(int(s->brightness), 100);
  EXPECT_TRUE(thread_named("system-poller"));
}

}  // namespace
}  // namespace halvoris::system
