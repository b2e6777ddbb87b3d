#include "ipc/listener.hpp"

#include <fcntl.h>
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
#include <vector>

#include "config/utf8.hpp"
#include "ipc/connections.hpp"
#include "ipc/logger.hpp"
#include "ipc/request.hpp"
#include "ipc/text.hpp"
#include "process.hpp"

namespace halvoris::ipc {

namespace {

using SteadyClock = Connections::Clock;

// One read takes at most this much; a connection's request grows as needed, up to the cap.
constexpr std::size_t kReadSize = 8192;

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

// Hands the request's message to the loop; a request the socket does not take is dropped silently.
void deliver(std::string_view bytes, const Sink& sink) {
  auto request = parse_request(bytes);
  if (!request) return;
  if (!sink(std::move(request->message))) {
    detail::logger()->error("Failed to dispatch IPC action '{}': sending on a closed channel", request->action);
  }
}

// Reads once from an open connection without waiting and hands on its request once it is complete;
// the connection closes after its message has been sent.
void serve_ready(int fd, Connections& open, const Sink& sink) {
  char buf[kReadSize];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  std::optional<Connections::Done> done;
  if (n < 0) {
    open.drop(fd);
  } else if (n == 0) {
    done = open.end_of_stream(fd);
  } else {
    done = open.receive(fd, std::string_view(buf, static_cast<std::size_t>(n)));
  }
  if (done) deliver(done->request, sink);
}

enum class Accepted { Connection, NoneWaiting, Failed };

// One accept on the listening socket that poll found ready (`revents`). A peer of another user is
// closed on before any of its bytes is read; any other is read at once, as most peers have written
// their line by then.
Accepted accept_one(int listener, short revents, Connections& open, const Sink& sink) {
  const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) {
    // A peer that gave up before it was taken costs nothing. Nothing to take from a socket that has
    // hung up means it is shut down and never will have; any other error ends the listener too.
    if (errno == EINTR || errno == ECONNABORTED) return Accepted::Connection;
    if (errno == EAGAIN && (revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) return Accepted::NoneWaiting;
    return Accepted::Failed;
  }
  UniqueFd conn(c);
  if (!peer_allowed(conn.get())) {
    detail::logger()->debug("IPC connection from another user refused");
    return Accepted::Connection;
  }
  open.add(std::move(conn), SteadyClock::now());
  serve_ready(c, open, sink);
  return Accepted::Connection;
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
  // Poll decides when to accept; a non-blocking accept cannot then stall the open connections.
  const int flags = ::fcntl(listener.get(), F_GETFL);
  if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) < 0) return;
  Connections open({options.line_cap, options.receive_deadline, options.max_connections});
  std::vector<pollfd> fds;
  for (;;) {
    fds.assign(1, pollfd{listener.get(), POLLIN, 0});
    for (int fd : open.descriptors()) fds.push_back(pollfd{fd, POLLIN, 0});
    const auto left = open.time_left(SteadyClock::now());
    const int timeout = left ? static_cast<int>(std::min<long long>(left->count(), INT_MAX)) : -1;
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Oldest first, so that requests completed in the same turn reach the loop in the order their
    // connections were accepted.
    for (auto it = fds.begin() + 1; it != fds.end(); ++it) {
      if (it->revents != 0) serve_ready(it->fd, open, sink);
    }
    open.expire(SteadyClock::now());
    // At most a full set of new connections a turn, so that a flood of them cannot starve the open
    // ones of their reads.
    for (std::size_t n = 0; fds.front().revents != 0 && n < options.max_connections; ++n) {
      const Accepted a = accept_one(listener.get(), fds.front().revents, open, sink);
      if (a == Accepted::Failed) return;
      if (a == Accepted::NoneWaiting) break;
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
