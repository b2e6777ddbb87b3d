// Wi-Fi state read from a stand-in NetworkManager on a private bus, and nmcli's terse listing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <sdbus-c++/IProxy.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "system/dbus_service.hpp"
#include "system/network.hpp"
#include "support/test_env.hpp"

namespace halvoris::system::network {
namespace {

using namespace std::chrono_literals;

const std::string kMockIface = "org.freedesktop.DBus.Mock";
const std::string kNmPath = "/org/freedesktop/NetworkManager";
// Serves both as the interface name and as the bus name that proxies address and NameHasOwner asks
// about.
const std::string kNmIface = "org.freedesktop.NetworkManager";

void stop(pid_t pid) {
  // The ids start at -1 for a process that was never started, and kill with -1 would signal every
  // process the user may signal.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  // Waits for the exit and reaps the child, starting over when a signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// A bus of its own (a dbus-daemon standing in for the system bus) with the NetworkManager template of
// dbusmock on it. Both are stopped by process id.
class PrivateNetworkManager {
 public:
  // `parameters` is the template's JSON; an empty text starts the bus without NetworkManager.
  explicit PrivateNetworkManager(const std::string& parameters) {
    address_ = "unix:path=" + (dir_.path() / "bus").string();
    // With --nofork the daemon stays the process started here, so its id is the one to stop later.
    auto daemon = process::start({"dbus-daemon", {"--session", "--nofork", "--address=" + address_}, {}});
    // An early return leaves ready_ false, which the tests assert on; the destructor still runs
    // and stops whatever was started.
    if (!daemon) return;
    daemon_ = *daemon;
    // One deadline covers both the wait for the socket file and the connection attempts.
    auto end = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(dir_.path() / "bus") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    // The socket file appears at bind, a moment before the daemon listens: retry until it answers.
    while (!bus_ && std::chrono::steady_clock::now() < end) {
      try {
        bus_ = sdbus::createSessionBusConnectionWithAddress(address_);
      } catch (const std::exception&) {
        std::this_thread::sleep_for(20ms);
      }
    }
    if (!bus_) return;
    if (parameters.empty()) {
      ready_ = true;
      return;
    }
    // The template puts NetworkManager on the system bus, so the child's system bus address is
    // pointed at the private daemon.
    auto mock = process::start({"/usr/bin/python3",
                                {"-m", "dbusmock", "--template", "networkmanager", "-p", parameters, "-l",
                                 (dir_.path() / "mock.log").string()},
                                {{"DBUS_SYSTEM_BUS_ADDRESS", address_}}});
    if (!mock) return;
    mock_ = *mock;
    auto dbus = sdbus::createProxy(*bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // A started process does not own its name yet, so the bus is asked until it does. The extra 10
    // seconds come on top of the first deadline: at most about 20 from the daemon's start.
    while (std::chrono::steady_clock::now() < end + 10s) {
      bool owned = false;
      dbus->callMethod("NameHasOwner").onInterface("org.freedesktop.DBus").withArguments(kNmIface).storeResultsTo(owned);
      if (owned) {
        ready_ = true;
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  ~PrivateNetworkManager() {
    // The clients go before the bus they are connected to: first this connection, then the mock,
    // then the daemon. The scratch directory with the socket is a member, so it is removed after
    // this body has run.
    bus_.reset();
    stop(mock_);
    stop(daemon_);
  }

  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] const std::string& address() const { return address_; }

  // Adds a property the mock does not have yet; one that exists, such as WirelessEnabled, is
  // changed through update_property.
  void add_property(const std::string& path, const std::string& iface, const std::string& name,
                    const sdbus::Variant& value) {
    auto p = sdbus::createProxy(*bus_, kNmIface, path);
    p->callMethod("AddProperty").onInterface(kMockIface).withArguments(iface, name, value);
  }
  void update_property(const std::string& path, const std::string& iface, const std::string& name,
                       const sdbus::Variant& value) {
    auto p = sdbus::createProxy(*bus_, kNmIface, path);
    p->callMethod("UpdateProperties")
        .onInterface(kMockIface)
        .withArguments(iface, std::map<std::string, sdbus::Variant>{{name, value}});
  }
  void add_active_connection(const std::string& path, const std::string& id) {
    auto p = sdbus::createProxy(*bus_, kNmIface, kNmPath);
    // Empty, but the full type is needed: the D-Bus signature of the argument is built from it
    // even when there are no elements.
    std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>> methods;
    p->callMethod("AddObject")
        .onInterface(kMockIface)
        .withArguments(path, std::string("org.freedesktop.NetworkManager.Connection.Active"),
                       std::map<std::string, sdbus::Variant>{{"Id", sdbus::Variant(id)}}, methods);
  }

  // The poller's view, through the platform's DBUS_SYSTEM_BUS_ADDRESS.
  [[nodiscard]] WifiState read() const {
    testing::FakeEnv env({{"DBUS_SYSTEM_BUS_ADDRESS", address_}});
    platform::Platform p;
    p.env = env.env();
    // Opens a new connection for each read. If that fails the pointer is null, which read_wifi
    // answers with everything off.
    auto bus = open_system_bus(p);
    return read_wifi(bus.get());
  }

 private:
  testing::ScratchDir dir_;
  std::string address_;
  pid_t daemon_ = -1;
  pid_t mock_ = -1;
  std::unique_ptr<sdbus::IConnection> bus_;
  bool ready_ = false;
};

struct WifiCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  std::string name;
  std::string parameters;
  std::optional<std::string> primary_type;  // PrimaryConnectionType, when set
  bool primary_exists = false;              // PrimaryConnection points to an active connection with an Id
  bool primary_set = false;                 // PrimaryConnection is set at all
  // In order: the connection's name, whether Wi-Fi is enabled, whether it is connected.
  WifiState expected;
};
// Makes a failure show the case's name instead of the raw bytes of the struct.
void PrintTo(const WifiCase& c, std::ostream* os) { *os << c.name; }

const std::string kActive = "/org/freedesktop/NetworkManager/ActiveConnection/1";

class WifiFromNetworkManager : public ::testing::TestWithParam<WifiCase> {};

TEST_P(WifiFromNetworkManager, ReadsThePrimaryConnection) {
  const auto& c = GetParam();
  PrivateNetworkManager nm(c.parameters);
  ASSERT_TRUE(nm.ready());
  if (c.primary_type) nm.add_property(kNmPath, kNmIface, "PrimaryConnectionType", sdbus::Variant(*c.primary_type));
  if (c.primary_exists) nm.add_active_connection(kActive, "HomeNet");
  // Does not depend on the object existing: without add_active_connection the path leads nowhere,
  // which is the "PrimaryWithoutReadableId" case. The ObjectPath type matters, since a plain
  // string would have another D-Bus type.
  if (c.primary_set) nm.add_property(kNmPath, kNmIface, "PrimaryConnection", sdbus::Variant(sdbus::ObjectPath(kActive)));

  EXPECT_EQ(nm.read(), c.expected);
}

// Connected follows from the primary type and the Wi-Fi switch, not from the name: with type
// "802-11-wireless" and no readable Id the result is no name, enabled, connected. With
// "802-3-ethernet" the name is left out although HomeNet is readable, and with WirelessEnabled
// false all three are off.
INSTANTIATE_TEST_SUITE_P(
    Cases, WifiFromNetworkManager,
    ::testing::Values(
        WifiCase{"ConnectedWifiGivesItsName", "{}", "802-11-wireless", true, true, {"HomeNet", true, true}},
        WifiCase{"WifiDisabled", R"({"WirelessEnabled": false})", "802-11-wireless", true, true, {{}, false, false}},
        WifiCase{"WiredPrimaryWhileWifiIsOn", "{}", "802-3-ethernet", true, true, {{}, true, false}},
        WifiCase{"WifiTypeIsCaseSensitive", "{}", "802-11-Wireless", true, true, {{}, true, false}},
        WifiCase{"NoPrimaryConnectionType", "{}", std::nullopt, true, true, {{}, true, false}},
        WifiCase{"PrimaryWithoutReadableId", "{}", "802-11-wireless", false, true, {{}, true, true}},
        WifiCase{"NoPrimaryConnection", "{}", "802-11-wireless", false, false, {{}, true, true}},
        WifiCase{"NoNetworkManagerOnTheBus", "", std::nullopt, false, false, {{}, false, false}}),
    [](const auto& info) { return info.param.name; });

// Both samples share one bus connection, so the second shows that the state is read again and not
// remembered from the first.
TEST(WifiFromNetworkManager, AChangeShowsInTheNextSample) {
  PrivateNetworkManager nm("{}");
  ASSERT_TRUE(nm.ready());
  nm.add_property(kNmPath, kNmIface, "PrimaryConnectionType", sdbus::Variant(std::string("802-11-wireless")));
  nm.add_active_connection(kActive, "HomeNet");
  nm.add_property(kNmPath, kNmIface, "PrimaryConnection", sdbus::Variant(sdbus::ObjectPath(kActive)));

  testing::FakeEnv env({{"DBUS_SYSTEM_BUS_ADDRESS", nm.address()}});
  platform::Platform p;
  p.env = env.env();
  // Any command started through the platform fails, so the Wi-Fi values checked below can come
  // only from the bus.
  p.run = [](const process::Command&, std::chrono::milliseconds) -> std::expected<process::RunResult, process::SpawnError> {
    return std::unexpected(process::SpawnError{"not here"});
  };
  auto bus = open_system_bus(p);
  ASSERT_TRUE(bus);
  auto first = sample_system_status(bus.get(), p);
  EXPECT_EQ(first.active_connection, std::optional<std::string>("HomeNet"));
  EXPECT_TRUE(first.wifi_connected);

  // Only the switch changes; PrimaryConnection and its type still describe HomeNet, yet the name
  // and the connected flag must go too.
  nm.update_property(kNmPath, kNmIface, "WirelessEnabled", sdbus::Variant(false));
  auto second = sample_system_status(bus.get(), p);
  EXPECT_FALSE(second.wifi_enabled);
  EXPECT_FALSE(second.wifi_connected);
  EXPECT_FALSE(second.active_connection);
}

TEST(WifiWithoutBus, EverythingOff) {
  EXPECT_EQ(read_wifi(nullptr), WifiState{});
  // No socket exists at this path, so opening the bus must give an empty result and not throw.
  testing::FakeEnv env(std::map<std::string, std::string>{{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
  platform::Platform p;
  p.env = env.env();
  EXPECT_FALSE(open_system_bus(p));
}

struct TerseCase {
  std::string name;
  std::string out;
  std::vector<Connection> expected;
};
void PrintTo(const TerseCase& c, std::ostream* os) { *os << c.name; }

class TerseListing : public ::testing::TestWithParam<TerseCase> {};

TEST_P(TerseListing, Parses) { EXPECT_EQ(parse_connections(GetParam().out), GetParam().expected); }

// In "EscapedColonAndBackslash" the text after the type is office\: floor\\2, which unescapes to
// "office: floor\2", and the carriage return is dropped. Of the short lines, "garbage" has no
// fields to split and ":vpn:x" has an empty first field; the unterminated last line still counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerseListing,
    ::testing::Values(
        TerseCase{"Empty", "", {}},
        TerseCase{"Plain", "u1:vpn:work\nu2:802-11-wireless:Home\n",
                  {{"u1", "vpn", "work"}, {"u2", "802-11-wireless", "Home"}}},
        TerseCase{"EscapedColonAndBackslash", "u3:vpn:office\\: floor\\\\2\r\n", {{"u3", "vpn", "office: floor\\2"}}},
        TerseCase{"NameHoldingVpnIsNotAType", "u4:802-11-wireless:novpn-cafe\n", {{"u4", "802-11-wireless", "novpn-cafe"}}},
        TerseCase{"ShortLinesSkipped", "garbage\n:vpn:x\nu5:wireguard:wg0", {{"u5", "wireguard", "wg0"}}}),
    [](const auto& info) { return info.param.name; });

TEST(VpnType, ExactMatchOnly) {
  struct {
    std::string type;
    bool vpn;
  } cases[] = {{"vpn", true}, {"wireguard", true}, {"802-11-wireless", false}, {"openvpn", false}, {"VPN", false}, {"", false}};
  // The name "novpn" contains vpn in every case, so a test that looked at the name would wrongly
  // pass the plain Wi-Fi type. "openvpn" shows that part of a type is not enough.
  for (const auto& c : cases) EXPECT_EQ(is_vpn({"u", c.type, "novpn"}), c.vpn) << c.type;
}

}  // namespace
}  // namespace halvoris::system::network
