#pragma once
// A Unix stream socket that records what one peer writes: stands in for the login manager's control
// socket and the like. Every wait has a deadline; the accepting thread is joined by the destructor.
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace halvoris::testing {

class FrameListener {
 public:
  explicit FrameListener(std::filesystem::path path, std::chrono::milliseconds wait = std::chrono::seconds(5))
      : path_(std::move(path)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    ::unlink(path_.c_str());
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 4) == 0) {
      thread_ = std::thread([this, wait] { serve(wait); });
    }
  }
  FrameListener(const FrameListener&) = delete;
  FrameListener& operator=(const FrameListener&) = delete;
  ~FrameListener() {
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::unlink(path_.c_str());
  }

  // The bytes of the first connection once its peer closed; none when nobody connected in time.
  [[nodiscard]] std::optional<std::string> received() {
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  static bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r > 0) return true;
      if (r == 0) return false;
    }
  }

  void serve(std::chrono::milliseconds wait) {
    pthread_setname_np(pthread_self(), "test-listener");
    const auto deadline = std::chrono::steady_clock::now() + wait;
    if (!wait_readable(fd_, deadline)) return;
    int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return;
    std::string got;
    char buf[256];
    while (wait_readable(conn, deadline)) {
      ssize_t n = ::read(conn, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(conn);
    bytes_ = std::move(got);
  }

  std::filesystem::path path_;
  int fd_ = -1;
  std::thread thread_;
  std::optional<std::string> bytes_;  // written by the serving thread, read after joining it
};

}  // namespace halvoris::testing
