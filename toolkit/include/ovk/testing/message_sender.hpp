#pragma once
// A message sender for tests that run no loop: the test hands out `sender()` to the code under test and reads
// back what was sent, in sending order. Nothing is woken; the messages simply wait here until taken.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "ovk/message.hpp"
#include "ovk/message_sender.hpp"

namespace ovk::testing {

class SentMessages {
 public:
  SentMessages() : core_(std::make_shared<detail::ChannelCore<Message>>()) {}
  SentMessages(const SentMessages&) = delete;
  SentMessages& operator=(const SentMessages&) = delete;
  // Senders that outlive the recorder behave as after the loop has gone: their sends return false.
  ~SentMessages() {
    std::lock_guard lock(core_->mutex);
    core_->receiver_alive = false;
  }

  // Every copy records into this one recorder; any thread may send.
  [[nodiscard]] MessageSender sender() const { return MessageSender(Sender<Message>(core_)); }

  // What was sent so far, oldest first, left in place.
  [[nodiscard]] std::vector<Message> sent() const {
    std::lock_guard lock(core_->mutex);
    return {core_->queue.begin(), core_->queue.end()};
  }

  // What was sent so far, oldest first; the recorder is empty afterwards.
  std::vector<Message> take() {
    std::lock_guard lock(core_->mutex);
    std::vector<Message> out(std::make_move_iterator(core_->queue.begin()),
                             std::make_move_iterator(core_->queue.end()));
    core_->queue.clear();
    return out;
  }

  // The sent values of type T, oldest first, left in place; messages of other types are skipped.
  template <class T>
  [[nodiscard]] std::vector<T> sent_of() const {
    std::lock_guard lock(core_->mutex);
    std::vector<T> out;
    for (const auto& m : core_->queue)
      if (const T* v = m.get<T>()) out.push_back(*v);
    return out;
  }

  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(core_->mutex);
    return core_->queue.size();
  }

 private:
  std::shared_ptr<detail::ChannelCore<Message>> core_;
};

}  // namespace ovk::testing
