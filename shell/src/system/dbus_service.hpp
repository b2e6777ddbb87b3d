#pragma once
// The system-status poller: a background thread that samples Wi-Fi, Bluetooth, audio and the
// backlight at start and then every 15 seconds, and hands each sample to the loop over a channel.
// It never logs: every failure becomes a field's default.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <sdbus-c++/IConnection.h>

#include "channel.hpp"
#include "platform.hpp"

namespace halvoris::system {

struct SystemStatus {
  std::optional<std::string> active_connection;  // only with wifi_connected
  bool wifi_enabled = false;
  bool wifi_connected = false;  // implies wifi_enabled
  bool bluetooth_powered = false;
  bool bluetooth_connected = false;
  bool muted = false;
  std::uint8_t volume = 0;      // percent, above 100 when the platform reports more than full scale
  std::uint8_t brightness = 0;  // percent of the backlight's maximum
  bool operator==(const SystemStatus&) const = default;
};

struct PollOptions {
  // How long one platform tool may take before its fields take their defaults; a hung tool must not
  // stop the sampling.
  std::chrono::milliseconds tool_deadline{5000};
  std::chrono::milliseconds bus_deadline{2000};
  std::chrono::milliseconds period{15000};
};

struct BluetoothState {
  bool powered = false;
  bool connected = false;
  bool operator==(const BluetoothState&) const = default;
};

// "bluetoothctl show" holding "Powered: yes"; a first line of "bluetoothctl devices Connected" that is
// not blank.
[[nodiscard]] BluetoothState read_bluetooth(const platform::Platform& platform,
                                            std::chrono::milliseconds deadline);
[[nodiscard]] bool lists_a_device(std::string_view devices_output);

// One sample of every source, strictly one after the other.
[[nodiscard]] SystemStatus sample_system_status(sdbus::IConnection* bus, const platform::Platform& platform,
                                                const PollOptions& options = {});

// Takes one sample and sends it; false when the receiving end is gone.
bool poll_system_status(const channel::Sender<SystemStatus>& sender, sdbus::IConnection* bus,
                        const platform::Platform& platform, const PollOptions& options = {});

namespace dbus_service {

// Thread body: opens the system bus once (going on without it), samples at once and then `period`
// after the end of each sample, until a sample can no longer be delivered.
void system_poller(channel::Sender<SystemStatus> sender, platform::Platform platform, PollOptions options = {});

// Starts system_poller on the detached thread "system-poller"; the cause when it could not start
// (also logged as the shell reports it).
std::expected<void, std::string> start_system_poller(channel::Sender<SystemStatus> sender,
                                                     platform::Platform platform, PollOptions options = {});

}  // namespace dbus_service
}  // namespace halvoris::system
