#pragma once
// A small callback event loop: file-descriptor sources and deadline timers over one epoll set.
// Timers live in the loop itself (their deadlines bound the wait), so a turn is exactly one epoll_wait.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace ovk::platform {

using Clock = std::chrono::steady_clock;

class EventLoop {
 public:
  using SourceId = std::uint64_t;
  using FdCallback = std::function<void(std::uint32_t events)>;
  // Returns the next deadline, or none to remove the timer.
  using TimerCallback = std::function<std::optional<Clock::time_point>(Clock::time_point now)>;

  static std::expected<std::unique_ptr<EventLoop>, std::string> try_new();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Level-triggered; `events` are EPOLLIN/EPOLLOUT bits.
  std::expected<SourceId, std::string> insert_fd(int fd, std::uint32_t events, FdCallback cb);
  std::expected<SourceId, std::string> insert_timer(Clock::time_point deadline, TimerCallback cb);
  // Safe to call from inside any callback, also for the running source.
  void remove(SourceId id);
  [[nodiscard]] bool contains(SourceId id) const;

  // Waits until a source is ready, a timer is due or `timeout` passes (none: no limit but the timers),
  // then runs the callbacks of every ready source and every due timer. A wait interrupted by a signal
  // resumes with the time that remains.
  std::expected<void, std::error_code> dispatch(std::optional<Clock::duration> timeout);

  [[nodiscard]] std::optional<Clock::time_point> next_deadline() const;

 private:
  EventLoop() = default;
  struct FdSource {
    int fd;
    FdCallback cb;
  };
  struct Timer {
    Clock::time_point deadline;
    TimerCallback cb;
  };
  int epoll_fd_ = -1;
  SourceId next_id_ = 1;
  std::map<SourceId, FdSource> fds_;
  std::map<SourceId, Timer> timers_;
};

// Milliseconds for epoll_wait, rounded up so a wait never ends before its deadline; -1 means no limit.
[[nodiscard]] int wait_millis(std::optional<Clock::duration> d);

}  // namespace ovk::platform
