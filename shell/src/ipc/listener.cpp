#include "ipc/listener.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

#include "config/utf8.hpp"
#include "ipc/logger.hpp"
#include "ipc/request.hpp"
#include "ipc/text.hpp"
#include "process.hpp"

namespace halvoris::ipc {

namespace {

using SteadyClock = std::chrono::steady_clock;

sockaddr_un address_of(std::string_view path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return addr;
}

// True when a socket stands at `path` but nobody listens on it: what an earlier run leaves behind.
// The probe never waits: a live listener answers a non-blocking connect at once, or says its backlog
// is full, and both count as alive.
bool is_dead_socket(const sockaddr_un& addr) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe) return false;
  int rc = ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  while (rc < 0 && errno == EINTR) rc = ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  return rc < 0 && errno == ECONNREFUSED;
}

// Whoever else can write the directory could swap the socket for one of their own, unless the sticky
// bit keeps them to their own entries. The sticky bit does not hold against the directory's owner, so
// it counts only in a directory of the shell's user or of root.
bool others_cannot_replace_entries(const struct stat& dir) {
  if ((dir.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return (dir.st_mode & S_ISVTX) != 0 && (dir.st_uid == ::geteuid() || dir.st_uid == 0);
}

bool peer_allowed(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid() || cred.uid == 0;
}

// The connection's first line, line feed included, or all it sent before closing; none on a read
// error, past the deadline, or once more than the cap has come without a line feed.
std::optional<std::string> read_line(int fd, const ListenerOptions& options) {
  const auto end = SteadyClock::now() + options.receive_deadline;
  std::string line;
  char buf[8192];
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - SteadyClock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return line;
    std::string_view got(buf, static_cast<std::size_t>(n));
    const auto lf = got.find('\n');
    if (lf != std::string_view::npos) got = got.substr(0, lf + 1);
    if (line.size() + got.size() > options.line_cap) return std::nullopt;
    line.append(got);
    if (lf != std::string_view::npos) return line;
  }
}

}  // namespace

std::string socket_path(std::string_view runtime_dir, std::string_view display) {
  return std::string(runtime_dir) + "/halvoris-" + std::string(display) + ".sock";
}

std::optional<std::string> compositor_socket_path(const std::optional<std::string>& runtime_dir,
                                                  const std::optional<std::string>& display) {
  if (!runtime_dir || !display) return std::nullopt;
  if (!config::utf8::is_valid(*runtime_dir) || !config::utf8::is_valid(*display)) return std::nullopt;
  if (display->find('/') != std::string::npos) return std::nullopt;
  return *runtime_dir + "/quarn-" + *display + ".sock";
}

std::expected<UniqueFd, BindError> bind_listener(std::string_view runtime_dir, std::string_view display) {
  const std::string path = socket_path(runtime_dir, display);
  const auto error = [&](std::string message) { return std::unexpected(BindError{path, std::move(message)}); };

  // A display naming a directory would put the socket somewhere other than the runtime directory.
  if (display.find('/') != std::string_view::npos) return error("WAYLAND_DISPLAY must not contain \"/\"");
  if (path.find('\0') != std::string::npos) return error("paths must not contain interior null bytes");
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return error("path must be shorter than SUN_LEN");

  struct stat dir {};
  if (::stat(std::string(runtime_dir).c_str(), &dir) != 0) return error(process::os_error(errno));
  if (!S_ISDIR(dir.st_mode)) return error(process::os_error(ENOTDIR));
  if (!others_cannot_replace_entries(dir)) return error("runtime directory is writable by others");

  const sockaddr_un addr = address_of(path);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && is_dead_socket(addr)) {
    (void)::unlink(path.c_str());
  }

  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return error(process::os_error(errno));
  // On Linux the socket file takes the socket's own mode at bind, so no other user ever sees a moment
  // where it is open to them; the chmod after bind makes sure where that does not hold.
  (void)::fchmod(fd.get(), S_IRUSR | S_IWUSR);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return error(process::os_error(errno));
  }
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd.get(), INT_MAX) != 0) {
    const int err = errno;
    (void)::unlink(path.c_str());
    return error(process::os_error(err));
  }
  return fd;
}

void listener_thread(UniqueFd listener, Sink sink, ListenerOptions options) {
  for (;;) {
    const int c = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      // A peer that gave up before it was taken costs nothing; anything else ends the listener.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    UniqueFd conn(c);
    if (!peer_allowed(conn.get())) {
      detail::logger()->debug("IPC connection from another user refused");
      continue;
    }
    const auto line = read_line(conn.get(), options);
    if (!line) continue;
    auto request = parse_request(*line);
    if (!request) continue;
    if (!sink(std::move(request->message))) {
      detail::logger()->error("Failed to dispatch IPC action '{}': sending on a closed channel", request->action);
    }
  }
}

bool start_listener(const std::optional<std::string>& runtime_dir, const std::optional<std::string>& display,
                    Sink sink, ListenerOptions options) {
  if (!runtime_dir || !display) return false;
  if (!config::utf8::is_valid(*runtime_dir) || !config::utf8::is_valid(*display)) return false;
  auto listener = bind_listener(*runtime_dir, *display);
  if (!listener) {
    detail::logger()->error("Failed to bind IPC socket {}: {}", for_log(listener.error().path, 256),
                            listener.error().message);
    return false;
  }
  try {
    std::thread t([fd = std::move(*listener), sink = std::move(sink), options]() mutable {
      listener_thread(std::move(fd), std::move(sink), options);
    });
    pthread_setname_np(t.native_handle(), "halvoris-ipc");
    t.detach();
  } catch (const std::system_error& e) {
    // The socket closes with the lambda that failed to start; its file stays, as a failed start leaves it.
    detail::logger()->error("Failed to spawn IPC listener thread: {}", e.what());
    return false;
  }
  return true;
}

}  // namespace halvoris::ipc
