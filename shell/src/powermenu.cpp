#include "powermenu.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "log.hpp"
#include "ovk/unique_fd.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace halvoris::powermenu {

namespace {

std::shared_ptr<spdlog::logger> logger() {
  return halvoris::log::get("halvoris::powermenu");
}

using SteadyClock = std::chrono::steady_clock;

// Waits until the socket takes more bytes or the deadline passes; false on the deadline or an error.
bool wait_writable(int fd, SteadyClock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && (p.revents & POLLOUT);
  }
}

}  // namespace

std::optional<std::string_view> request_name(PowerAction action) {
  switch (action) {
    case PowerAction::Suspend: return "Suspend";
    case PowerAction::Reboot: return "Reboot";
    case PowerAction::PowerOff: return "PowerOff";
    case PowerAction::Lock:
    case PowerAction::LogOut:
    case PowerAction::Cancel: break;
  }
  return std::nullopt;
}

std::string request_frame(std::string_view name) {
  std::string text = "{\"type\":\"";
  text += name;
  text += "\"}";
  const auto len = static_cast<std::uint32_t>(text.size());
  std::string frame(sizeof len, '\0');
  std::memcpy(frame.data(), &len, sizeof len);
  return frame + text;
}

std::string socket_path(const platform::Platform& platform) {
  if (auto v = platform.var("LOGINMANAGER_SOCK")) return *v;
  return std::string(kDefaultSocket);
}

process::Command busctl_command(std::string_view name) {
  return process::Command{
      .program = "busctl",
      .args = {"call", "--system", "org.freedesktop.login1", "/org/freedesktop/login1",
               "org.freedesktop.login1.Manager", std::string(name), "b", "false"},
  };
}

std::expected<void, SendError> send_request(const std::string& path, std::string_view frame,
                                            std::chrono::milliseconds deadline_after) {
  const auto deadline = SteadyClock::now() + deadline_after;
  ovk::UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return std::unexpected(SendError{false, process::os_error(errno)});

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return std::unexpected(SendError{false, process::os_error(ENAMETOOLONG)});
  std::memcpy(addr.sun_path, path.data(), path.size());
  const auto addr_len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);

  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), addr_len) < 0) {
    // A local socket answers at once; EAGAIN (a full backlog) cannot be waited out, so it is a failure.
    if (errno != EINPROGRESS && errno != EINTR) return std::unexpected(SendError{false, process::os_error(errno)});
    if (!wait_writable(sock.get(), deadline)) return std::unexpected(SendError{false, process::os_error(ETIMEDOUT)});
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err != 0) return std::unexpected(SendError{false, process::os_error(err)});
  }

  std::size_t done = 0;
  while (done < frame.size()) {
    ssize_t n = ::send(sock.get(), frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return std::unexpected(SendError{true, "failed to write whole buffer"});
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_writable(sock.get(), deadline)) return std::unexpected(SendError{true, process::os_error(ETIMEDOUT)});
    } else {
      return std::unexpected(SendError{true, process::os_error(errno)});
    }
  }
  return {};
}

void perform_via(PowerAction action, const platform::Platform& platform, const Transport& transport) {
  const auto name = request_name(action);
  if (!name) return;
  auto sent = transport(socket_path(platform), request_frame(*name));
  // Once the login manager has taken the connection it may have taken the request as well, however the
  // writes ended: asking logind too could carry the action out twice, or a second one after the first.
  // Only a login manager that cannot be reached at all is stood in for.
  if (sent || sent.error().connected) return;
  if (!platform.spawn) return;
  if (auto child = platform.spawn(busctl_command(*name)); !child) {
    logger()->error("Failed to invoke logind {}: {}", *name, process::to_string(child.error()));
  }
}

void perform(PowerAction action, const platform::Platform& platform) {
  perform_via(action, platform, [](const std::string& path, std::string_view frame) {
    return send_request(path, frame);
  });
}

}  // namespace halvoris::powermenu
