#pragma once
// Asking the login manager to suspend, restart or power off: a framed request on its control socket,
// and the login1 manager through busctl when that socket cannot be reached.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "message.hpp"
#include "platform.hpp"
#include "process.hpp"

namespace halvoris::powermenu {

using message::PowerAction;

inline constexpr std::string_view kDefaultSocket = "/run/loginmanager/ctrl.sock";

// How long the loop thread may spend handing the request over. A local socket connects or fails at
// once; the deadline only bounds a login manager that stops reading.
inline constexpr std::chrono::milliseconds kSendDeadline{250};

// "Suspend", "Reboot" or "PowerOff"; none for the actions the login manager has no request for.
[[nodiscard]] std::optional<std::string_view> request_name(PowerAction action);

// The bytes on the socket: the request text's length as a native-endian unsigned 32-bit integer, then
// the text {"type":"<name>"}.
[[nodiscard]] std::string request_frame(std::string_view name);

// LOGINMANAGER_SOCK when set (an empty value included), else kDefaultSocket.
[[nodiscard]] std::string socket_path(const platform::Platform& platform);

// busctl call --system org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.login1.Manager
// <name> b false
[[nodiscard]] process::Command busctl_command(std::string_view name);

struct SendError {
  bool connected = false;  // the connection stood; the write failed
  std::string message;
};

// Connects without blocking, writes the whole frame within `deadline` and closes. Nothing is read.
[[nodiscard]] std::expected<void, SendError> send_request(const std::string& path, std::string_view frame,
                                                          std::chrono::milliseconds deadline = kSendDeadline);

using Transport = std::function<std::expected<void, SendError>(const std::string& path, std::string_view frame)>;

// Suspend, Reboot or PowerOff through the login manager; any other action does nothing. When the
// socket cannot be connected, busctl is started through the platform instead; a write that fails after
// connecting is dropped silently. Never fails outward.
void perform(PowerAction action, const platform::Platform& platform);

// `perform` over another transport, for tests of the delivery failures.
void perform_via(PowerAction action, const platform::Platform& platform, const Transport& transport);

}  // namespace halvoris::powermenu
