#pragma once
// Notices to the compositor's socket and the readiness byte to the login manager. Each goes over a
// connection of its own, written in full and closed; nothing is read back. The caller is the loop thread,
// which must never wait on a connect: every send is queued to one worker thread, "halvoris-notify", that
// delivers in order, with a deadline on the connect and on the write.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace halvoris::ipc {

// How long one delivery may take, connect and write together.
inline constexpr std::chrono::milliseconds kDeliveryDeadline{500};

class Notifier {
 public:
  explicit Notifier(std::chrono::milliseconds deadline = kDeliveryDeadline);
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  // Delivers what is still queued (each within its deadline), then ends the worker.
  ~Notifier();

  // Queues `json` and a line feed for the socket at `path`. A socket nobody listens on, or a path that
  // cannot be one, drops the notice silently; a deadline or a failed write logs one ERROR.
  void send(std::string path, std::string json);
  // Queues the single byte 0x01 for the socket at `path`; every failure is silent.
  void notify_ready(std::string path);

  // Waits until everything queued so far has been delivered or dropped; false when `timeout` ran out.
  bool wait_idle(std::chrono::milliseconds timeout);

  // The process's notifier, started at first use.
  static Notifier& shared();

 private:
  struct Delivery {
    std::string path;
    std::string bytes;
    bool report_failures = true;
  };
  void enqueue(Delivery d);
  void run();
  void deliver(const Delivery& d) const;

  std::chrono::milliseconds deadline_;
  std::mutex mutex_;  // guards queue_, busy_ and closing_; held by callers and the worker in turn
  std::condition_variable changed_;
  std::deque<Delivery> queue_;
  bool busy_ = false;
  bool closing_ = false;
  bool running_ = false;
  std::thread worker_;
};

// Sends `json` and a line feed to the compositor's socket at `path` through the shared notifier.
void send(std::string_view path, std::string_view json);
// Raise the window of `app_id`.
void activate_app_id(std::string_view path, std::string_view app_id);
// Ask the window of `app_id` to close.
void close_app_id(std::string_view path, std::string_view app_id);
// Tell the compositor the applied light or dark mode.
void set_theme(std::string_view path, bool dark);
// Tell the compositor the height of the band the desktop dock reserves (0 clears it).
void set_dock_zone(std::string_view path, std::uint32_t height);
// Ask the compositor to lock the screen.
void lock(std::string_view path);
// The shell's readiness byte to the login manager's session socket at `path`.
void notify_ready(std::string_view path);

}  // namespace halvoris::ipc
