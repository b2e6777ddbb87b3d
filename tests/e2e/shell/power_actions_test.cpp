// Suspend chosen in the power menu of the real shell, with the login manager's control socket a real
// listening Unix socket that accepts each connection and closes it at once: the shell connects each
// time, its write of the request fails, and it never asks logind through busctl as well. A send made
// right after connecting lands in the socket before the listener even accepts, so the shell runs with a
// preload that holds what it sends there until the login manager has closed the connection: each write
// then fails for real, and the preload says so. Once nothing listens there, the same choice does start
// busctl, so the fake tool would have seen the calls before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "screen_probe.hpp"
#include "shell_session.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using halvoris::e2e::ShellSession;

using bench::count;

// A login manager that takes every connection and closes it unread.
class ClosingListener {
 public:
  explicit ClosingListener(fs::path path) : path_(std::move(path)) {
    fs::remove(path_);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0)
      return;
    thread_ = std::thread([this] { serve(); });
  }
  ClosingListener(const ClosingListener&) = delete;
  ClosingListener& operator=(const ClosingListener&) = delete;
  ~ClosingListener() { stop(); }

  [[nodiscard]] bool listening() const { return thread_.joinable(); }
  [[nodiscard]] int accepted() const { return accepted_; }
  // Stops accepting and removes the socket: a connection to the path then fails.
  void stop() {
    if (thread_.joinable()) {
      [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
      thread_.join();
    }
    for (int* fd : {&fd_, &stop_[0], &stop_[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    std::error_code ec;
    fs::remove(path_, ec);
  }

 private:
  void serve() {
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      if (p[1].revents) return;
      const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      ::close(conn);
      ++accepted_;
    }
  }

  fs::path path_;
  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

TEST(PowerActionsOnSway, ALoginManagerThatClosesAtOnceGetsNoBusctlBesideIt) {
  constexpr int kW = 720, kH = 1440;
  ShellSession s({.width = kW,
                  .height = kH,
                  .input_devices = true,
                  .settings = "[shell]\ntheme = \"light\"\n",
                  .fake_tools = {"gsettings", "busctl"}});
  ClosingListener login_manager(s.dir() / "ctrl.sock");
  ASSERT_TRUE(login_manager.listening());
  auto pointer = bench::VirtualPointer::create(s.sway().client_env(), kW, kH);
  ASSERT_TRUE(pointer) << pointer.error();
  const fs::path sends = s.dir() / "sends.log";
  s.start({.env = {{"QUARN_MOBILE", "1"},
                   {"LOGINMANAGER_SOCK", (s.dir() / "ctrl.sock").string()},
                   {"SPDLOG_LEVEL", "halvoris::app=debug"},
                   {"LD_PRELOAD", bench::preload_with(OVK_SEND_AFTER_HANGUP)},
                   {"OVK_SEND_AFTER_HANGUP_PEER", (s.dir() / "ctrl.sock").string()},
                   {"OVK_SEND_AFTER_HANGUP_LOG", sends.string()}}});
  ASSERT_TRUE(s.wait_running(20s)) << s.log();

  // The menu's rows stand in the middle of the screen; Suspend is the third of five, at the centre.
  auto suspend = [&](const std::string& name) {
    const std::size_t before = count(s.log(), "Handling PowerMenuAction");
    ASSERT_TRUE(s.request(R"({"action":"show_power_menu"})"));
    ASSERT_TRUE(halvoris::e2e::wait_screen(s, name, [&](const bench::Png& p) {
      const auto q = p.at(kW / 2, 100);
      return q.r < 70 && q.g < 70 && q.b < 70;
    })) << s.log();
    ASSERT_TRUE(pointer->move_to(kW / 2, kH / 2));
    ASSERT_TRUE(pointer->click());
    ASSERT_TRUE(pointer->move_to(10, 10));
    const auto end = bench::deadline_in(10s);
    while (count(s.log(), "Handling PowerMenuAction") == before && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(20ms);
    ASSERT_GT(count(s.log(), "Handling PowerMenuAction"), before) << s.log();
  };

  constexpr int kTimes = 10;
  for (int i = 0; i < kTimes; ++i) {
    SCOPED_TRACE(i);
    suspend("power-suspend-" + std::to_string(i));
    if (HasFatalFailure()) return;
    const auto end = bench::deadline_in(10s);
    while (login_manager.accepted() <= i && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(login_manager.accepted(), i + 1) << "the shell did not connect\n" << s.log();
    const auto sent = bench::deadline_in(10s);
    while (count(bench::read_file(sends.string()), "\n") <= std::size_t(i) && std::chrono::steady_clock::now() < sent)
      std::this_thread::sleep_for(10ms);
  }
  // EPIPE: each write came after the login manager had closed the connection.
  std::string every_write_failed;
  for (int i = 0; i < kTimes; ++i) every_write_failed += "failed 32\n";
  ASSERT_EQ(bench::read_file(sends.string()), every_write_failed) << "the writes did not all fail\n" << s.log();

  // Nothing listens any more: connecting fails, and busctl stands in.
  login_manager.stop();
  suspend("power-suspend-unreachable");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(s.wait_fake_tool("busctl\tcall\t--system\torg.freedesktop.login1\t/org/freedesktop/login1\t"
                               "org.freedesktop.login1.Manager\tSuspend\tb\tfalse\n"))
      << s.fake_tool_log() << s.log();
  EXPECT_EQ(count(s.fake_tool_log(), "busctl\t"), 1u)
      << "busctl ran beside a login manager that had taken the connection\n" << s.fake_tool_log();
}

}  // namespace
