// The quick toggles' commands on and off, their outcomes when a command is missing or fails, the VPN
// listing, the flashlight file, the hotspot password and the worker that runs them off the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "system/fake_tools.hpp"
#include "system/toggles.hpp"

namespace halvoris::system::toggles {
namespace {

using namespace std::chrono_literals;
using testing::FakeTools;
using Argv = std::vector<std::string>;

// The shell itself is a fake, so its command strings are recorded as text and not carried out.
// That is why wlsunset and systemd-inhibit, which appear only inside such strings, need no fakes.
const std::vector<std::string> kAllTools = {"sh", "pkill", "dbus-send", "gsettings", "nmcli"};

// Bytes 0, 1, 2, ...: the password is the alphabet from its start.
std::expected<void, int> counting_random(std::span<std::uint8_t> out) {
  // Indexes 0 to 15 give the letters a to p, the sixteen-character password that the HotspotOn
  // case expects.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
  return {};
}

// The fixed random source makes the hotspot command line predictable, so it can be compared word
// for word. The long deadline leaves room for a busy machine.
ToggleOptions options() {
  ToggleOptions o;
  o.deadline = 10s;
  o.random = counting_random;
  return o;
}

// Properties.Set takes an interface, a property and a value, in that order. The destination name
// is used for the interface too, as both services here share the two. The value must bring its own
// type prefix, such as "variant:boolean:true".
Argv dbus_set(const std::string& dest, const std::string& path, const std::string& prop, const std::string& v) {
  return {"dbus-send", "--session", "--type=method_call", "--dest=" + dest, path,
          "org.freedesktop.DBus.Properties.Set", "string:" + dest, "string:" + prop, v};
}

// The calls are full argument lists in the order they must run; an empty list means that the
// toggle may not start a single tool.
struct CommandCase {
  std::string name;
  QuickToggle kind;
  bool on;
  std::vector<Argv> calls;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// The first line is a Wi-Fi connection with "vpn" in its name, so a search through the whole line
// would wrongly pick u-cafe. Only the second field, the type, may decide, which leaves u-work.
const std::string kListing = "u-cafe:802-11-wireless:novpn-cafe\nu-work:vpn:work\n";

// Switching a VPN takes two calls: a listing, then an action on the UUID found in it. Turning on
// lists all connections, while turning off adds --active and so asks only for those that are up.
std::vector<CommandCase> command_cases() {
  const std::string fb = "org.sigxcpu.Feedback";
  return {
      {"NightLightOn", QuickToggle::NightLight, true, {{"sh", "-c", "pkill wlsunset; wlsunset -t 3500 -T 6500 &"}}},
      {"NightLightOff", QuickToggle::NightLight, false, {{"pkill", "wlsunset"}}},
      {"DoNotDisturbOn", QuickToggle::DoNotDisturb, true, {dbus_set(fb, "/org/sigxcpu/Feedback", "Profile", "variant:string:silent")}},
      {"DoNotDisturbOff", QuickToggle::DoNotDisturb, false, {dbus_set(fb, "/org/sigxcpu/Feedback", "Profile", "variant:string:full")}},
      {"DarkModeOn", QuickToggle::DarkMode, true, {{"gsettings", "set", "org.gnome.desktop.interface", "color-scheme", "prefer-dark"}}},
      {"DarkModeOffWritesOnce", QuickToggle::DarkMode, false,
       {{"gsettings", "set", "org.gnome.desktop.interface", "color-scheme", "prefer-light"}}},
      {"LocationOn", QuickToggle::Location, true, {{"gsettings", "set", "org.gnome.system.location", "enabled", "true"}}},
      {"LocationOff", QuickToggle::Location, false, {{"gsettings", "set", "org.gnome.system.location", "enabled", "false"}}},
      {"HotspotOn", QuickToggle::Hotspot, true,
       {{"nmcli", "device", "wifi", "hotspot", "ifname", "wlan0", "ssid", "Halvoris-Hotspot", "password", "abcdefghijklmnop"}}},
      {"HotspotOff", QuickToggle::Hotspot, false,
       {{"sh", "-c", "nmcli connection down Hotspot 2>/dev/null; nmcli connection delete Hotspot 2>/dev/null"}}},
      {"VpnOnByUuid", QuickToggle::Vpn, true,
       {{"nmcli", "-t", "-e", "yes", "-f", "UUID,TYPE,NAME", "connection", "show"}, {"nmcli", "connection", "up", "uuid", "u-work"}}},
      {"VpnOffActiveOnly", QuickToggle::Vpn, false,
       {{"nmcli", "-t", "-e", "yes", "-f", "UUID,TYPE,NAME", "connection", "show", "--active"},
        {"nmcli", "connection", "down", "uuid", "u-work"}}},
      {"MobileDataOn", QuickToggle::MobileData, true, {{"nmcli", "connection", "up", "gsm"}}},
      {"MobileDataOff", QuickToggle::MobileData, false, {{"nmcli", "connection", "down", "gsm"}}},
      {"CaffeineOn", QuickToggle::Caffeine, true,
       {{"sh", "-c", "systemd-inhibit --what=idle --who=halvoris-caffeine --why='Caffeine mode' sleep infinity &"}}},
      {"CaffeineOff", QuickToggle::Caffeine, false, {{"pkill", "-f", "halvoris-caffeine"}}},
      {"RotationLockOn", QuickToggle::RotationLock, true,
       {dbus_set("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "RotationLock", "variant:boolean:true"),
        {"gsettings", "set", "org.gnome.settings-daemon.peripherals.touchscreen", "orientation-lock", "true"}}},
      {"RotationLockOff", QuickToggle::RotationLock, false,
       {dbus_set("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "RotationLock", "variant:boolean:false"),
        {"gsettings", "set", "org.gnome.settings-daemon.peripherals.touchscreen", "orientation-lock", "false"}}},
      {"AirplaneModeOnlyLogs", QuickToggle::AirplaneMode, true, {}},
  };
}

class ToggleCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ToggleCommands, RunsTheKindsCommands) {
  const auto& c = GetParam();
  FakeTools tools;
  for (const auto& t : kAllTools) tools.add(t);
  // The fake prints this listing whatever its arguments, so both forms of the VPN query get the
  // same answer.
  tools.set("nmcli", "out", kListing);

  auto result = run_toggle(tools.platform(), c.kind, c.on, options());

  // The outcome holds success first and then the resulting state, which on success is the
  // requested one.
  EXPECT_EQ(result, (ToggleOutcome{true, c.on}));
  // Commands left running in the background are started, not waited for: give them a moment.
  tools.wait_for_calls(c.calls.size(), 2s);
  // Comparing the whole list also catches extra, repeated or reordered commands, such as a second
  // gsettings write for dark mode.
  EXPECT_EQ(tools.calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToggleCommands, ::testing::ValuesIn(command_cases()),
                         [](const auto& info) { return info.param.name; });

// The same cases drive two tests, one without any tools and one where each tool is there but exits
// with 1. The last two fields apply only to the second test; the first works out its expectation
// from the kind.
struct FailureCase {
  std::string name;
  QuickToggle kind;
  bool on;
  bool ok_when_tools_fail;  // every tool exits with status 1
  std::optional<bool> state_when_tools_fail;  // when not simply the old state on failure
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ToggleFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ToggleFailures, MissingCommandsReportTheOldState) {
  const auto& c = GetParam();
  FakeTools tools;  // nothing on PATH
  auto result = run_toggle(tools.platform(), c.kind, c.on, options());
  // Airplane mode runs no command, so there is nothing to miss and it succeeds.
  if (c.kind == QuickToggle::AirplaneMode) {
    EXPECT_EQ(result, (ToggleOutcome{true, c.on}));
  } else if (c.kind == QuickToggle::DarkMode) {
    // Dark mode reports failure but keeps the requested state.
    EXPECT_EQ(result, (ToggleOutcome{false, c.on}));
  } else {
    // The old state is taken to be the opposite of the request: a failed switch on reports off,
    // and a failed switch off reports on.
    EXPECT_EQ(result, (ToggleOutcome{false, !c.on}));
  }
}

TEST_P(ToggleFailures, FailingCommandsReportTheOldState) {
  const auto& c = GetParam();
  FakeTools tools;
  for (const auto& t : kAllTools) {
    tools.add(t);
    tools.set(t, "rc", "1");
  }
  // The listing is well formed, so the VPN cases fail because of the exit status alone, not for
  // want of a connection to act on.
  tools.set("nmcli", "out", kListing);
  // The flashlight writes a file and uses no tool. With its directory in place it succeeds even
  // though every command fails.
  std::filesystem::create_directories(tools.root() / "sys/class/leds/white:flash");
  auto result = run_toggle(tools.platform(), c.kind, c.on, options());
  // An explicit state wins; otherwise success gives the requested state and failure its opposite.
  // LocationOn fails, so true turns into false. DarkModeOff also fails, where the rule would give
  // true, but its case sets false because the shell still applies the change.
  bool state = c.state_when_tools_fail.value_or(c.ok_when_tools_fail ? c.on : !c.on);
  EXPECT_EQ(result, (ToggleOutcome{c.ok_when_tools_fail, state}));
  // A helper started in the background must have run before its scratch directory goes.
  if (c.kind != QuickToggle::Flashlight && c.kind != QuickToggle::AirplaneMode) {
    // The two kinds left out call no tool, so waiting for a call from them would run out and fail
    // the test.
    EXPECT_TRUE(tools.wait_for_calls(1));
  }
}

// Success despite status 1 is expected where the status says little: a command started in the
// background is not waited for, and pkill exits with 1 when no process matched, which still leaves
// the feature off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleFailures,
    ::testing::Values(FailureCase{"FlashlightOn", QuickToggle::Flashlight, true, true},
                      FailureCase{"NightLightOnStartsInBackground", QuickToggle::NightLight, true, true},
                      FailureCase{"NightLightOffNothingToStop", QuickToggle::NightLight, false, true},
                      FailureCase{"DoNotDisturbOn", QuickToggle::DoNotDisturb, true, false},
                      FailureCase{"DarkModeOffStillAppliesToTheShell", QuickToggle::DarkMode, false, false, false},
                      FailureCase{"LocationOn", QuickToggle::Location, true, false},
                      FailureCase{"HotspotOn", QuickToggle::Hotspot, true, false},
                      FailureCase{"HotspotOffStatusSaysNothing", QuickToggle::Hotspot, false, true},
                      FailureCase{"VpnOnListingFails", QuickToggle::Vpn, true, false},
                      FailureCase{"VpnOffListingFails", QuickToggle::Vpn, false, false},
                      FailureCase{"MobileDataOn", QuickToggle::MobileData, true, false},
                      FailureCase{"CaffeineOnStartsInBackground", QuickToggle::Caffeine, true, true},
                      FailureCase{"CaffeineOffNothingToStop", QuickToggle::Caffeine, false, true},
                      FailureCase{"RotationLockOn", QuickToggle::RotationLock, true, false},
                      FailureCase{"AirplaneModeOn", QuickToggle::AirplaneMode, true, true}),
    [](const auto& info) { return info.param.name; });

// Both routes fail at first, one by its status and one by being absent. Adding gsettings alone
// then turns the result into success while dbus-send goes on failing.
TEST(RotationLock, EitherRouteTakingEffectIsEnough) {
  FakeTools tools{"dbus-send"};
  tools.set("dbus-send", "rc", "1");  // no screen saver service; gsettings is missing altogether
  EXPECT_EQ(run_toggle(tools.platform(), QuickToggle::RotationLock, true, options()), (ToggleOutcome{false, false}));
  tools.add("gsettings");
  EXPECT_EQ(run_toggle(tools.platform(), QuickToggle::RotationLock, true, options()), (ToggleOutcome{true, true}));
}

struct VpnCase {
  std::string name;
  bool on;
  std::string listing;
  std::vector<Argv> actions;  // the calls after the listing
  ToggleOutcome outcome;
};
void PrintTo(const VpnCase& c, std::ostream* os) { *os << c.name; }

class VpnToggle : public ::testing::TestWithParam<VpnCase> {};

// The listing command is checked in full by ToggleCommands, so here it is dropped and only the
// actions that follow are compared.
TEST_P(VpnToggle, ActsOnVpnConnectionsOnly) {
  const auto& c = GetParam();
  FakeTools tools{"nmcli"};
  tools.set("nmcli", "out", c.listing);
  EXPECT_EQ(run_toggle(tools.platform(), QuickToggle::Vpn, c.on, options()), c.outcome);
  auto calls = tools.calls();
  // Must come before the erase, which is undefined on an empty list.
  ASSERT_FALSE(calls.empty());
  calls.erase(calls.begin());
  EXPECT_EQ(calls, c.actions);
}

// WireGuard counts as a VPN beside the plain vpn type. Turning on starts only the first match and
// fails if there is none; turning off stops each match and succeeds with none, as the wanted state
// already holds. In the escaped case nmcli prints the name as a\:vpn\:b, and its colons must not
// disturb the UUID and type to their left.
INSTANTIATE_TEST_SUITE_P(
    Cases, VpnToggle,
    ::testing::Values(
        VpnCase{"NameHoldingVpnIsNotAVpn", true, "u1:802-11-wireless:novpn-cafe\n", {}, {false, false}},
        VpnCase{"EmptyListingStartsNothing", true, "", {}, {false, false}},
        VpnCase{"FirstVpnKindWins", true, "u1:wireguard:wg0\nu2:vpn:work\n", {{"nmcli", "connection", "up", "uuid", "u1"}}, {true, true}},
        VpnCase{"EscapedNameDoesNotShiftFields", true, "u3:vpn:a\\:vpn\\:b\n", {{"nmcli", "connection", "up", "uuid", "u3"}}, {true, true}},
        VpnCase{"OffTakesDownEveryActiveVpn", false, "u1:vpn:work\nu2:802-11-wireless:Home\nu3:wireguard:wg0\n",
                {{"nmcli", "connection", "down", "uuid", "u1"}, {"nmcli", "connection", "down", "uuid", "u3"}}, {true, false}},
        VpnCase{"OffWithNoActiveVpn", false, "u2:802-11-wireless:Home\n", {}, {true, false}}),
    [](const auto& info) { return info.param.name; });

TEST(Flashlight, WritesTheLedFile) {
  FakeTools tools;
  auto led = tools.root() / "sys/class/leds/white:flash/brightness";
  // Only the directory exists beforehand, so the first toggle creates the file. The later
  // comparison with "0" shows that the second write replaces the "1" instead of adding to it, and
  // that no line break is written.
  std::filesystem::create_directories(led.parent_path());
  EXPECT_EQ(run_toggle(tools.platform(), QuickToggle::Flashlight, true, options()), (ToggleOutcome{true, true}));
  EXPECT_EQ(testing::read_file(led), "1");
  EXPECT_EQ(run_toggle(tools.platform(), QuickToggle::Flashlight, false, options()), (ToggleOutcome{true, false}));
  EXPECT_EQ(testing::read_file(led), "0");
}

// Without an LED directory the request fails and the state must come back as off, not as the
// requested on.
TEST(Flashlight, NoLedReportsOff) {
  FakeTools tools;
  EXPECT_EQ(run_toggle(tools.platform(), QuickToggle::Flashlight, true, options()), (ToggleOutcome{false, false}));
}

// No expected password means that generation has to fail. The byte pattern may not be empty, since
// the source takes an index modulo its length.
struct PasswordCase {
  std::string name;
  std::vector<std::uint8_t> bytes;  // repeated to fill each request
  std::optional<std::string> expected;
};
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class HotspotPassword : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(HotspotPassword, RejectsBiasedBytes) {
  const auto& c = GetParam();
  RandomSource source = [&](std::span<std::uint8_t> out) -> std::expected<void, int> {
    // The pattern starts again at its first byte with each request, so results that need several
    // requests stay predictable only if the usable bytes give the same letter.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = c.bytes[i % c.bytes.size()];
    return {};
  };
  auto pw = generate_hotspot_password(source);
  if (c.expected)
    EXPECT_EQ(pw, *c.expected);
  else
    EXPECT_FALSE(pw);
}

// The alphabet has 36 characters, from a at 0 to 9 at 35, and a byte is reduced modulo 36: 36
// gives a, 71 and 251 give 9. Seven full rounds end at 252; the four values above would favour the
// first four letters, so they are skipped. In the second case only the 1 counts and gives b. The
// third has no usable byte, and generation must give up instead of asking for ever.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotspotPassword,
    ::testing::Values(PasswordCase{"ModuloOfAlphabet", {0, 35, 36, 71, 251}, "a9a99a9a99a9a99a"},
                      PasswordCase{"BytesFrom252Skipped", {252, 255, 1}, "bbbbbbbbbbbbbbbb"},
                      PasswordCase{"OnlyUnusableBytes", {252, 253, 254, 255}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// nmcli is present, so the failure can only come from the random source. The empty call list shows
// that no hotspot is started without a password.
TEST(HotspotPassword, NoRandomnessFailsTheToggle) {
  FakeTools tools{"nmcli"};
  auto o = options();
  o.random = [](std::span<std::uint8_t>) -> std::expected<void, int> { return std::unexpected(ENOSYS); };
  EXPECT_FALSE(generate_hotspot_password(o.random));
  EXPECT_EQ(run_toggle(tools.platform(), QuickToggle::Hotspot, true, o), (ToggleOutcome{false, false}));
  EXPECT_TRUE(tools.calls().empty());
}

// The value differs on each run, so only its length and its characters can be checked.
TEST(HotspotPassword, SystemRandomnessGivesAlphabetCharacters) {
  auto pw = generate_hotspot_password(system_random);
  ASSERT_TRUE(pw);
  EXPECT_EQ(pw->size(), kHotspotPasswordLength);
  EXPECT_TRUE(std::all_of(pw->begin(), pw->end(),
                          [](char ch) { return kPasswordAlphabet.find(ch) != std::string_view::npos; }));
}

TEST(ToggleWorkerThread, ReportsOutcomesInOrder) {
  FakeTools tools{"gsettings"};
  std::filesystem::create_directories(tools.root() / "sys/class/leds/white:flash");
  auto [tx, rx] = channel::make<std::pair<QuickToggle, ToggleOutcome>>();
  // The callback holds its own copy of the sender and passes each outcome through the channel,
  // which lets the test wait for it with a time limit.
  ToggleWorker worker(tools.platform(), [tx](QuickToggle k, ToggleOutcome o) { tx.send({k, o}); }, options());
  ASSERT_TRUE(worker.request(QuickToggle::Flashlight, true));
  ASSERT_TRUE(worker.request(QuickToggle::Location, true));
  ASSERT_TRUE(worker.request(QuickToggle::Vpn, true));  // no nmcli: fails, reports off
  std::vector<std::pair<QuickToggle, ToggleOutcome>> got;
  for (int i = 0; i < 3; ++i) {
    auto r = rx.recv_for(10s);
    ASSERT_TRUE(r);
    got.push_back(*r);
  }
  // The three kinds differ, so a swapped order would show. The failing VPN request still reports
  // an outcome, with the state opposite to the one requested.
  EXPECT_EQ(got, (std::vector<std::pair<QuickToggle, ToggleOutcome>>{{QuickToggle::Flashlight, {true, true}},
                                                                     {QuickToggle::Location, {true, true}},
                                                                     {QuickToggle::Vpn, {false, false}}}));
  // Read only after the flashlight's outcome has arrived, when the write is already done.
  EXPECT_EQ(testing::read_file(tools.root() / "sys/class/leds/white:flash/brightness"), "1");
}

}  // namespace
}  // namespace halvoris::system::toggles
