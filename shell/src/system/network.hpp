#pragma once
// NetworkManager as the shell reads it: Wi-Fi state over the system bus for the status poller, and the
// connection listing of nmcli's terse output for the VPN toggle.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/Types.h>

#include "platform.hpp"

namespace halvoris::system::network {

inline constexpr std::chrono::milliseconds kBusDeadline{2000};

// The system bus: at DBUS_SYSTEM_BUS_ADDRESS of the platform's environment when that is set, else the
// well-known one. None when it cannot be reached.
[[nodiscard]] std::unique_ptr<sdbus::IConnection> open_system_bus(const platform::Platform& platform);

// One property of a NetworkManager object through org.freedesktop.DBus.Properties.Get; none on any
// failure (no reply within `deadline` counts as one).
[[nodiscard]] std::optional<sdbus::Variant> nm_property(sdbus::IConnection& bus, const std::string& object_path,
                                                        const std::string& interface, const std::string& property,
                                                        std::chrono::milliseconds deadline = kBusDeadline);

struct WifiState {
  std::optional<std::string> active_connection;
  bool wifi_enabled = false;
  bool wifi_connected = false;
  bool operator==(const WifiState&) const = default;
};

// Whether wireless is on and the primary connection is Wi-Fi, with its name; all off without a bus.
[[nodiscard]] WifiState read_wifi(sdbus::IConnection* bus, std::chrono::milliseconds deadline = kBusDeadline);

struct Connection {
  std::string uuid;
  std::string type;
  std::string name;
  bool operator==(const Connection&) const = default;
};

// The fields of one line of `nmcli -t -e yes`: split at ":" not escaped, with "\:" and "\\" undone.
[[nodiscard]] std::vector<std::string> split_terse(std::string_view line);

// Lines of `nmcli -t -e yes -f UUID,TYPE,NAME connection show`; lines without three fields are skipped.
[[nodiscard]] std::vector<Connection> parse_connections(std::string_view out);

// VPN profiles are told by their type alone, never by their name.
[[nodiscard]] bool is_vpn(const Connection& c);

// The command that lists connections (all profiles, or the active ones) in that form.
[[nodiscard]] process::Command list_connections_command(bool active_only);

}  // namespace halvoris::system::network
