/*
 * Waits on one epoll descriptor and calls back for ready descriptors and expired timers. Both
 * kinds of source draw their ids from one counter, so remove and contains need not be told which
 * kind an id is. dispatch bounds its wait by the timeout and the earliest deadline, then runs
 * descriptor callbacks before timers.
 */
#include "platform/event_loop.hpp"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace ovk::platform {

int wait_millis(std::optional<Clock::duration> d) {
  if (!d) return -1;
  if (*d <= Clock::duration::zero()) return 0;
  // 1.2 ms becomes 2; cut down to 1, the wait could end with the timer not yet due.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(*d).count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

std::expected<std::unique_ptr<EventLoop>, std::string> EventLoop::try_new() {
  std::unique_ptr<EventLoop> loop(new EventLoop());
  loop->epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (loop->epoll_fd_ < 0) return std::unexpected(std::string(std::strerror(errno)));
  return loop;
}

EventLoop::~EventLoop() {
  // Negative when epoll_create1 failed in try_new. The descriptors registered with the loop are
  // not closed here.
  if (epoll_fd_ >= 0) close(epoll_fd_);
}

std::expected<EventLoop::SourceId, std::string> EventLoop::insert_fd(int fd, std::uint32_t events,
                                                                     FdCallback cb) {
  SourceId id = next_id_++;
  epoll_event ev{};
  ev.events = events;
  // The event carries the id, not the fd. Ids are not handed out twice, so an event left over from
  // a removed source finds no entry, even if its fd number is in use again.
  ev.data.u64 = id;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0)
    return std::unexpected(std::string(std::strerror(errno)));
  // Stored only once epoll has accepted the fd, so a failed insert leaves no source behind.
  fds_.emplace(id, FdSource{fd, std::move(cb)});
  return id;
}

std::expected<EventLoop::SourceId, std::string> EventLoop::insert_timer(Clock::time_point deadline,
                                                                        TimerCallback cb) {
  SourceId id = next_id_++;
  timers_.emplace(id, Timer{deadline, std::move(cb)});
  return id;
}

void EventLoop::remove(SourceId id) {
  if (auto it = fds_.find(id); it != fds_.end()) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    fds_.erase(it);
    return;
  }
  timers_.erase(id);
}

bool EventLoop::contains(SourceId id) const {
  return fds_.contains(id) || timers_.contains(id);
}

std::optional<Clock::time_point> EventLoop::next_deadline() const {
  std::optional<Clock::time_point> best;
  // The map is ordered by id, not by deadline, so every timer is looked at.
  for (const auto& [id, t] : timers_) {
    if (!best || t.deadline < *best) best = t.deadline;
  }
  return best;
}

std::expected<void, std::error_code> EventLoop::dispatch(std::optional<Clock::duration> timeout) {
  const auto start = Clock::now();
  std::optional<Clock::time_point> limit;
  if (timeout) limit = start + *timeout;
  // The limit is a fixed point in time, which lets a wait resumed after a signal use only what
  // remains.
  if (auto t = next_deadline(); t && (!limit || *t < *limit)) limit = *t;

  // At most 32 events are taken in a turn; with level triggering, sources still ready are reported
  // again in the next one.
  epoll_event events[32];
  int n = 0;
  for (;;) {
    std::optional<Clock::duration> left;
    if (limit) left = *limit - Clock::now();
    n = epoll_wait(epoll_fd_, events, 32, wait_millis(left));
    if (n >= 0) break;
    if (errno != EINTR) return std::unexpected(std::error_code(errno, std::system_category()));
    if (limit && Clock::now() >= *limit) {
      // No events were filled in, but the timers below must still run.
      n = 0;
      break;
    }
  }

  for (int i = 0; i < n; ++i) {
    // Looked up again each time: an earlier callback may have removed this source.
    auto it = fds_.find(events[i].data.u64);
    if (it == fds_.end()) continue;
    FdCallback cb = it->second.cb;  // a copy, so the callback may remove its own source
    cb(events[i].events);
  }

  const auto now = Clock::now();
  // Due ids are collected first because callbacks may insert or remove timers, which must not
  // disturb the walk over the map. A timer added by a callback waits for the next dispatch, even
  // if already due.
  std::vector<SourceId> due;
  for (const auto& [id, t] : timers_) {
    if (t.deadline <= now) due.push_back(id);
  }
  for (SourceId id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    TimerCallback cb = it->second.cb;
    std::optional<Clock::time_point> next = cb(Clock::now());
    // The callback may have removed its own timer, so the old iterator cannot be used; in that
    // case the returned deadline is dropped.
    it = timers_.find(id);
    if (it == timers_.end()) continue;
    if (next) {
      it->second.deadline = *next;
    } else {
      timers_.erase(it);
    }
  }
  return {};
}

}  // namespace ovk::platform
