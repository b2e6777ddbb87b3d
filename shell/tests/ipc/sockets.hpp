#pragma once
// Real Unix sockets for the IPC tests: a peer that writes raw bytes, a recording stand-in for the
// compositor's socket, and a capture of the module's log lines.
#include <poll.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ipc/fd.hpp"

namespace halvoris::testing {

using namespace std::chrono_literals;

inline sockaddr_un unix_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// A connected client socket, or an empty one when the connect failed.
inline ipc::UniqueFd connect_to(const std::string& path) {
  ipc::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un addr = unix_address(path);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return {};
  return fd;
}

// Writes what it can; a listener that stops reading early may reset the connection, which is fine.
inline void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Everything the peer sends until it closes; stops at the deadline.
inline std::string read_until_eof(int fd, std::chrono::milliseconds deadline = 5s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::string out;
  char buf[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// True once the other end has closed (end of stream or a reset) before the deadline.
inline bool closed_by_peer(int fd, std::chrono::milliseconds deadline = 5s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  char buf[256];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return true;
  }
  return false;
}

// Listens at `path` and keeps, per accepted connection, every byte sent before its close.
class RecordingListener {
 public:
  explicit RecordingListener(std::string path) : path_(std::move(path)) {
    fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un addr = unix_address(path_);
    ok_ = ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
          ::listen(fd_.get(), 64) == 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  RecordingListener(const RecordingListener&) = delete;
  RecordingListener& operator=(const RecordingListener&) = delete;
  ~RecordingListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::unlink(path_.c_str());
  }

  [[nodiscard]] bool ok() const { return ok_; }

  // The connections' bytes once `count` of them have closed, or what there is at the deadline.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds deadline = 5s) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, deadline, [&] { return received_.size() >= count; });
    return received_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_.get(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ipc::UniqueFd conn(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!conn) continue;
      std::string bytes = read_until_eof(conn.get());
      {
        std::lock_guard lock(mutex_);
        received_.push_back(std::move(bytes));
      }
      arrived_.notify_all();
    }
  }

  std::string path_;
  ipc::UniqueFd fd_;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;  // guards received_; held by the serving thread and the test in turn
  std::condition_variable arrived_;
  std::vector<std::string> received_;
};

// Stands in for the "halvoris::ipc" logger while it lives, keeping "<level> <text>" lines.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
    sink_->set_pattern("%l %v");
    spdlog::drop("halvoris::ipc");
    auto logger = std::make_shared<spdlog::logger>("halvoris::ipc", sink_);
    logger->set_level(spdlog::level::info);
    spdlog::register_logger(logger);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture() { spdlog::drop("halvoris::ipc"); }

  [[nodiscard]] std::vector<std::string> lines() const {
    auto out = sink_->last_formatted();
    for (auto& l : out) {
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    }
    return out;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace halvoris::testing
