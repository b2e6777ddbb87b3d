#pragma once
// The receiving end of a loop channel (the sending end is ovk::Sender in the public headers).
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <expected>
#include <memory>
#include <string>

#include "ovk/message_sender.hpp"

namespace ovk::platform {

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    close();
    core_ = std::move(o.core_);
    return *this;
  }
  ~Receiver() { close(); }

  [[nodiscard]] int fd() const { return core_ ? core_->wake_fd : -1; }

  // Everything sent so far, in sending order; also clears the wake-up.
  std::deque<T> drain() {
    std::deque<T> out;
    if (!core_) return out;
    std::uint64_t count;
    [[maybe_unused]] auto n = ::read(core_->wake_fd, &count, sizeof count);
    std::lock_guard lock(core_->mutex);
    out.swap(core_->queue);
    return out;
  }

  // True once every sender is gone and nothing is left to take.
  [[nodiscard]] bool closed() const {
    if (!core_) return true;
    std::lock_guard lock(core_->mutex);
    return core_->senders_gone && core_->queue.empty();
  }

 private:
  void close() {
    if (!core_) return;
    auto core = std::move(core_);  // keeps the core alive while its mutex is held
    std::lock_guard lock(core->mutex);
    core->receiver_alive = false;
    ::close(core->wake_fd);
    core->wake_fd = -1;
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;
};

// Fails only when no eventfd can be made.
template <class T>
std::expected<Channel<T>, std::string> make_channel() {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  auto core = std::make_shared<detail::ChannelCore<T>>();
  core->wake_fd = fd;
  return Channel<T>{Sender<T>(core), Receiver<T>(core)};
}

}  // namespace ovk::platform
