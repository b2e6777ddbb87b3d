/*
 * Builds one status snapshot after another from the system bus and command-line tools and sends
 * each over a channel from a detached thread. The sources are asked in sequence, so their waiting
 * times add up within a sample. The bus connection is opened on the poller thread and reused for
 * each sample; a null one is passed along and leaves the Wi-Fi fields at their defaults.
 */
#include "system/dbus_service.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "system/audio.hpp"
#include "system/brightness.hpp"
#include "system/logging.hpp"
#include "system/network.hpp"

namespace halvoris::system {

bool lists_a_device(std::string_view out) {
  // Without a newline the whole text is the line. Output that begins with a newline counts as no
  // device, whatever follows.
  auto line = out.substr(0, out.find('\n'));
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') return true;
  return false;
}

BluetoothState read_bluetooth(const platform::Platform& platform, std::chrono::milliseconds deadline) {
  BluetoothState s;
  auto show = platform.run(process::Command{"bluetoothctl", {"show"}, {}}, deadline);
  // Returning here also skips the second command, so a hung tool costs one deadline instead of
  // two.
  if (!show || show->timed_out) return s;
  s.powered = show->out.find("Powered: yes") != std::string::npos;
  auto devices = platform.run(process::Command{"bluetoothctl", {"devices", "Connected"}, {}}, deadline);
  // A failed listing clears only this field; powered keeps what the first command told.
  s.connected = devices && !devices->timed_out && lists_a_device(devices->out);
  return s;
}

SystemStatus sample_system_status(sdbus::IConnection* bus, const platform::Platform& platform,
                                  const PollOptions& options) {
  SystemStatus s;
  // The deadline holds for each bus call, not for the whole reading: four calls at the default 2
  // seconds can take about 8.
  auto wifi = network::read_wifi(bus, options.bus_deadline);
  s.active_connection = std::move(wifi.active_connection);
  s.wifi_enabled = wifi.wifi_enabled;
  s.wifi_connected = wifi.wifi_connected;
  auto bt = read_bluetooth(platform, options.tool_deadline);
  s.bluetooth_powered = bt.powered;
  s.bluetooth_connected = bt.connected;
  auto a = audio::read_audio(platform, options.tool_deadline);
  s.muted = a.muted;
  s.volume = a.volume;
  s.brightness = brightness::read_brightness_percent(platform, options.tool_deadline);
  return s;
}

bool poll_system_status(const channel::Sender<SystemStatus>& sender, sdbus::IConnection* bus,
                        const platform::Platform& platform, const PollOptions& options) {
  return sender.send(sample_system_status(bus, platform, options));
}

namespace dbus_service {

void system_poller(channel::Sender<SystemStatus> sender, platform::Platform platform, PollOptions options) {
  auto bus = network::open_system_bus(platform);
  while (poll_system_status(sender, bus.get(), platform, options)) std::this_thread::sleep_for(options.period);
}

std::expected<void, std::string> start_system_poller(channel::Sender<SystemStatus> sender,
                                                     platform::Platform platform, PollOptions options) {
  try {
    // The thread outlives this call, so the lambda owns its captures; mutable lets it move them on
    // into system_poller.
    std::thread t([sender = std::move(sender), platform = std::move(platform), options]() mutable {
      pthread_setname_np(pthread_self(), "system-poller");
      system_poller(std::move(sender), std::move(platform), options);
    });
    t.detach();
    return {};
  } catch (const std::system_error& e) {
    std::string cause = process::os_error(e.code().value());
    logger("halvoris::system::dbus_service")->error("Failed to spawn system poller thread: {}", cause);
    return std::unexpected(cause);
  }
}

}  // namespace dbus_service
}  // namespace halvoris::system
