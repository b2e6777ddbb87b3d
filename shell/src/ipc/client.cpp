#include "ipc/client.hpp"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "ipc/fd.hpp"
#include "ipc/logger.hpp"
#include "ipc/notice.hpp"
#include "ipc/text.hpp"
#include "process.hpp"

namespace halvoris::ipc {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A Unix socket address for `path`, or none when the path cannot name one (empty, holding a NUL byte,
// or longer than the 107 bytes sun_path leaves room for).
std::optional<sockaddr_un> unix_address(std::string_view path) {
  sockaddr_un addr{};
  if (path.empty() || path.find('\0') != std::string_view::npos || path.size() >= sizeof addr.sun_path) {
    return std::nullopt;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return addr;
}

// Bounds the next blocking connect or send on `fd` by what is left until `end`; false when nothing is.
bool arm_timeout(int fd, SteadyClock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - SteadyClock::now());
  if (left.count() <= 0) return false;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
  tv.tv_usec = static_cast<suseconds_t>(left.count() % 1'000'000);
  return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

}  // namespace

Notifier::Notifier(std::chrono::milliseconds deadline) : deadline_(deadline) {
  // The logging registry must outlive the shared notifier, whose destructor may still log.
  (void)spdlog::default_logger();
  try {
    worker_ = std::thread([this] { run(); });
    // Named from here, so the name is there as soon as the constructor returns.
    pthread_setname_np(worker_.native_handle(), "halvoris-notify");
    running_ = true;
  } catch (const std::system_error& e) {
    detail::logger()->error("Failed to spawn IPC notify thread: {}", e.what());
  }
}

Notifier::~Notifier() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

Notifier& Notifier::shared() {
  static Notifier notifier;
  return notifier;
}

void Notifier::send(std::string path, std::string json) {
  json += '\n';
  enqueue(Delivery{std::move(path), std::move(json), true});
}

void Notifier::notify_ready(std::string path) { enqueue(Delivery{std::move(path), std::string(1, '\x01'), false}); }

void Notifier::enqueue(Delivery d) {
  // Without a worker the notice is lost; the failed start was logged once.
  if (!running_) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(d));
  }
  changed_.notify_all();
}

bool Notifier::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return queue_.empty() && !busy_; });
}

void Notifier::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;  // closing, and everything delivered
    Delivery d = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    deliver(d);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void Notifier::deliver(const Delivery& d) const {
  auto log = detail::logger();
  const auto fail = [&](const std::string& e) {
    if (d.report_failures) {
      log->error("Failed to send IPC message to quarn: {}", e);
    } else {
      log->debug("Readiness notice to {} failed: {}", for_log(d.path), e);
    }
  };
  if (d.report_failures) log->debug("Sending to quarn: {}", for_log(d.bytes));

  // A path that cannot name a socket is a compositor that cannot be reached: silent, like a refusal.
  const auto addr = unix_address(d.path);
  if (!addr) return;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fail(process::os_error(errno));

  const auto end = SteadyClock::now() + deadline_;
  const auto ms = std::to_string(deadline_.count());
  // A blocking connect to a Unix socket waits only while the listener's backlog is full, and no longer
  // than the send timeout; so the deadline covers a compositor that is alive but not accepting.
  for (;;) {
    if (!arm_timeout(fd.get(), end)) return fail("connect timed out after " + ms + " ms");
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EINPROGRESS) return fail("connect timed out after " + ms + " ms");
    // Nobody listening, no such file, no permission: the compositor is not there to be told.
    log->debug("Compositor socket {} not reachable: {}", for_log(d.path), process::os_error(errno));
    return;
  }

  std::string_view rest = d.bytes;
  while (!rest.empty()) {
    if (!arm_timeout(fd.get(), end)) return fail("write timed out after " + ms + " ms");
    const ssize_t n = ::send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return fail("write timed out after " + ms + " ms");
      return fail(process::os_error(errno));
    }
    if (n == 0) return fail("failed to write whole buffer");
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void send(std::string_view path, std::string_view json) {
  Notifier::shared().send(std::string(path), std::string(json));
}

void activate_app_id(std::string_view path, std::string_view app_id) { send(path, activate_app_id_notice(app_id)); }

void close_app_id(std::string_view path, std::string_view app_id) { send(path, close_app_id_notice(app_id)); }

void set_theme(std::string_view path, bool dark) { send(path, set_theme_notice(dark)); }

void set_dock_zone(std::string_view path, std::uint32_t height) { send(path, set_dock_zone_notice(height)); }

void lock(std::string_view path) { send(path, lock_notice()); }

void notify_ready(std::string_view path) { Notifier::shared().notify_ready(std::string(path)); }

}  // namespace halvoris::ipc
