/*
 * Reads the Wi-Fi state through a chain of D-Bus property lookups and parses nmcli's
 * colon-separated listing. Bus exceptions are turned into empty results here, so callers test a
 * value instead of catching. parse_connections relies on the column order that
 * list_connections_command asks for, so the two must change together.
 */
#include "system/network.hpp"

#include <sdbus-c++/IProxy.h>

#include <exception>

namespace halvoris::system::network {
namespace {

const std::string kNm = "org.freedesktop.NetworkManager";
const std::string kNmPath = "/org/freedesktop/NetworkManager";
const std::string kActiveIface = "org.freedesktop.NetworkManager.Connection.Active";

template <class T>
std::optional<T> as(const std::optional<sdbus::Variant>& v) {
  // The type is checked first because get throws on a mismatch; a property of an unexpected type
  // thus reads as absent.
  if (!v || !v->containsValueOfType<T>()) return std::nullopt;
  try {
    return v->get<T>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::unique_ptr<sdbus::IConnection> open_system_bus(const platform::Platform& platform) {
  try {
    // An empty variable counts as unset. Despite its name, the session call connects to whatever
    // address it is given.
    if (auto addr = platform.var("DBUS_SYSTEM_BUS_ADDRESS"); addr && !addr->empty())
      return sdbus::createSessionBusConnectionWithAddress(*addr);
    return sdbus::createSystemBusConnection();
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::optional<sdbus::Variant> nm_property(sdbus::IConnection& bus, const std::string& object_path,
                                          const std::string& interface, const std::string& property,
                                          std::chrono::milliseconds deadline) {
  try {
    auto proxy = sdbus::createProxy(bus, kNm, object_path);
    sdbus::Variant value;
    proxy->callMethod("Get")
        .onInterface("org.freedesktop.DBus.Properties")
        .withTimeout(std::chrono::duration_cast<std::chrono::microseconds>(deadline))
        .withArguments(interface, property)
        .storeResultsTo(value);
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

WifiState read_wifi(sdbus::IConnection* bus, std::chrono::milliseconds deadline) {
  WifiState s;
  if (!bus) return s;
  auto enabled = as<bool>(nm_property(*bus, kNmPath, kNm, "WirelessEnabled", deadline));
  if (!enabled || !*enabled) return s;
  s.wifi_enabled = true;
  auto type = as<std::string>(nm_property(*bus, kNmPath, kNm, "PrimaryConnectionType", deadline));
  // Only the primary connection counts: with a wired one as primary, Wi-Fi reads as enabled but
  // not connected, even if a wireless link is up too.
  if (!type || *type != "802-11-wireless") return s;
  s.wifi_connected = true;
  // This property is an object path, not a string, and the name is the Id of the object it points
  // to. If either lookup fails, wifi_connected stays true without a name.
  auto primary = as<sdbus::ObjectPath>(nm_property(*bus, kNmPath, kNm, "PrimaryConnection", deadline));
  if (!primary) return s;
  s.active_connection = as<std::string>(nm_property(*bus, *primary, kActiveIface, "Id", deadline));
  return s;
}

std::vector<std::string> split_terse(std::string_view line) {
  // Starting with one empty field keeps empty columns: "a::b" gives three fields, and an empty
  // line gives one.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // The character after a backslash is taken as it is, so "a\:b:c" gives "a:b" and "c"; a lone
    // backslash at the end is kept as text.
    if (c == '\\' && i + 1 < line.size()) {
      fields.back() += line[++i];
    } else if (c == ':') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<Connection> parse_connections(std::string_view out) {
  std::vector<Connection> list;
  while (!out.empty()) {
    auto nl = out.find('\n');
    auto line = out.substr(0, nl);
    out = nl == std::string_view::npos ? std::string_view{} : out.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto f = split_terse(line);
    // A colon inside a name arrives escaped and does not add a field, so another count means the
    // line has a different form.
    if (f.size() != 3 || f[0].empty()) continue;
    list.push_back(Connection{std::move(f[0]), std::move(f[1]), std::move(f[2])});
  }
  return list;
}

bool is_vpn(const Connection& c) { return c.type == "vpn" || c.type == "wireguard"; }

process::Command list_connections_command(bool active_only) {
  process::Command cmd{"nmcli", {"-t", "-e", "yes", "-f", "UUID,TYPE,NAME", "connection", "show"}, {}};
  if (active_only) cmd.args.push_back("--active");
  return cmd;
}

}  // namespace halvoris::system::network
