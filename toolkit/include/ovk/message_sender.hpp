#pragma once
// The sending end of the loop's channels. Any thread may send; a send never blocks and wakes the loop.
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "ovk/message.hpp"

namespace ovk {

namespace detail {

template <class T>
struct ChannelCore {
  std::mutex mutex;  // held by a sender while it pushes and by the loop thread while it drains
  std::deque<T> queue;
  int wake_fd = -1;            // eventfd; closed by the receiver only after receiver_alive is cleared
  bool receiver_alive = true;  // false once the loop has dropped the channel
  bool senders_gone = false;   // true once every sender copy has been dropped

  void wake() {
    if (wake_fd < 0) return;  // a recorder for tests has no loop to wake
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd, &one, sizeof one);
  }
};

// Shared by all copies of one sender, so the last copy to go tells the receiver.
template <class T>
struct SenderHandle {
  explicit SenderHandle(std::shared_ptr<ChannelCore<T>> c) : core(std::move(c)) {}
  SenderHandle(const SenderHandle&) = delete;
  SenderHandle& operator=(const SenderHandle&) = delete;
  std::shared_ptr<ChannelCore<T>> core;
  ~SenderHandle() {
    std::lock_guard lock(core->mutex);
    core->senders_gone = true;
    if (core->receiver_alive) core->wake();
  }
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core)
      : handle_(std::make_shared<detail::SenderHandle<T>>(std::move(core))) {}

  // False only when the loop and its channel no longer exist.
  bool send(T value) const {
    if (!handle_) return false;
    auto& core = *handle_->core;
    std::lock_guard lock(core.mutex);
    if (!core.receiver_alive) return false;
    core.queue.push_back(std::move(value));
    core.wake();
    return true;
  }

 private:
  std::shared_ptr<detail::SenderHandle<T>> handle_;
};

class MessageSender : public Sender<Message> {
 public:
  using Sender<Message>::Sender;
  using Sender<Message>::send;
  MessageSender(Sender<Message> s) : Sender<Message>(std::move(s)) {}  // NOLINT: implicit on purpose
  template <class T>
  bool send_value(T value) const {
    return send(Message::of(std::move(value)));
  }
};

}  // namespace ovk
