#pragma once
// Unbounded first-in first-out channels between the shell's threads. Workers block in recv() until a
// value arrives or every sender is gone. The loop reads its ends without blocking when it polls, and it
// polls only when something wakes it: an end it reads is given a wake-up (wake_with) that every send
// calls once the value is queued, so a result reaches the screen when it arrives, not at the next touch.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace halvoris::channel {

namespace detail {
template <class T>
struct Core {
  std::mutex mutex;  // held by whichever end touches the queue or the counts
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::function<void()> wake;  // set by the receiving end; called by each send after the value is queued
};
}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::Core<T>> core) : core_(std::move(core)) { attach(); }
  Sender(const Sender& o) : core_(o.core_) { attach(); }
  Sender(Sender&& o) noexcept : core_(std::move(o.core_)) {}
  Sender& operator=(Sender o) {
    std::swap(core_, o.core_);
    return *this;
  }
  ~Sender() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    if (--core_->senders == 0) core_->arrived.notify_all();
  }

  // False when the receiving end is gone (the value is dropped) or this sender is empty.
  bool send(T value) const {
    if (!core_) return false;
    std::function<void()> wake;
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->receiver_alive) return false;
      core_->queue.push_back(std::move(value));
      core_->arrived.notify_one();
      wake = core_->wake;
    }
    // Outside the lock: the receiver may take the value before the wake-up lands, which costs it one
    // look at an empty queue, never a value it does not see.
    if (wake) wake();
    return true;
  }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  std::shared_ptr<detail::Core<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::Core<T>> core) : core_(std::move(core)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    close();
    core_ = std::move(o.core_);
    return *this;
  }
  ~Receiver() { close(); }

  // Every later send calls `wake` (on the sending thread) once its value is queued; an empty function
  // stops that. The loop uses it to be woken by the ends it drains.
  void wake_with(std::function<void()> wake) {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->wake = std::move(wake);
  }

  // Everything queued now, oldest first; never blocks.
  [[nodiscard]] std::vector<T> drain() {
    std::vector<T> out;
    if (!core_) return out;
    std::lock_guard lock(core_->mutex);
    out.reserve(core_->queue.size());
    for (auto& v : core_->queue) out.push_back(std::move(v));
    core_->queue.clear();
    return out;
  }

  // The next value; none once the queue is empty and no sender is left.
  [[nodiscard]] std::optional<T> recv() {
    if (!core_) return std::nullopt;
    std::unique_lock lock(core_->mutex);
    core_->arrived.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
    if (core_->queue.empty()) return std::nullopt;
    T v = std::move(core_->queue.front());
    core_->queue.pop_front();
    return v;
  }

  // As recv, but gives up after `timeout`; `closed` tells a timeout from the end of the channel.
  [[nodiscard]] std::optional<T> recv_for(std::chrono::milliseconds timeout, bool* closed = nullptr) {
    if (closed) *closed = false;
    if (!core_) {
      if (closed) *closed = true;
      return std::nullopt;
    }
    std::unique_lock lock(core_->mutex);
    core_->arrived.wait_for(lock, timeout, [&] { return !core_->queue.empty() || core_->senders == 0; });
    if (core_->queue.empty()) {
      if (closed) *closed = core_->senders == 0;
      return std::nullopt;
    }
    T v = std::move(core_->queue.front());
    core_->queue.pop_front();
    return v;
  }

  // The newest of what is queued now, dropping the older ones; never blocks.
  [[nodiscard]] std::optional<T> latest() {
    auto all = drain();
    if (all.empty()) return std::nullopt;
    return std::move(all.back());
  }

 private:
  void close() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->receiver_alive = false;
    core_->queue.clear();
    core_->wake = nullptr;  // it may hold the loop's sender, which must not outlive the loop
  }
  std::shared_ptr<detail::Core<T>> core_;
};

template <class T>
[[nodiscard]] std::pair<Sender<T>, Receiver<T>> make() {
  auto core = std::make_shared<detail::Core<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace halvoris::channel
