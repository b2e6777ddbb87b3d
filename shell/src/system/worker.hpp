#pragma once
// A worker that applies only the newest of the values sent to it. Its channel and thread come into
// being with the first value, so nothing runs before the first change; sending never waits.
#include <pthread.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "channel.hpp"

namespace halvoris::system {

// The next value to apply: waits for one, then takes whatever else is already queued and keeps the
// newest. None once the channel has no sender left.
template <class T>
[[nodiscard]] std::optional<T> next_newest(channel::Receiver<T>& rx) {
  auto v = rx.recv();
  if (!v) return std::nullopt;
  if (auto newer = rx.latest()) v = std::move(newer);
  return v;
}

template <class T>
class LazyWorker {
 public:
  using Body = std::function<void(channel::Receiver<T>)>;

  // `name` is the thread's name (at most 15 bytes); `body` runs on it with the receiving end.
  LazyWorker(std::string name, Body body) : name_(std::move(name)), body_(std::move(body)) {}
  LazyWorker(const LazyWorker&) = delete;
  LazyWorker& operator=(const LazyWorker&) = delete;

  // Starts the worker on first use and hands it the value. False when the thread could not be
  // started (the value is lost; the next send tries again).
  bool send(T value) {
    std::lock_guard lock(mutex_);
    if (!sender_) {
      auto [tx, rx] = channel::make<T>();
      try {
        std::thread t([name = name_, body = body_, rx = std::move(rx)]() mutable {
          pthread_setname_np(pthread_self(), name.c_str());
          body(std::move(rx));
        });
        t.detach();
      } catch (const std::system_error&) {
        return false;
      }
      sender_ = std::move(tx);
    }
    return sender_->send(std::move(value));
  }

 private:
  std::mutex mutex_;  // held by the sender for one send; only the loop thread sends in the shell
  std::string name_;
  Body body_;
  std::optional<channel::Sender<T>> sender_;
};

}  // namespace halvoris::system
