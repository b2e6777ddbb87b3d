// The adapter on a real accessibility bus: a private session bus, the AT-SPI bus launcher and registry,
// and a real assistive-technology client (pyatspi) that finds the application, walks its nodes and
// performs an action.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "a11y/atspi.hpp"
#include "a11y/bridge.hpp"

namespace ovk::a11y {
namespace {

using namespace std::chrono_literals;

const std::string kClient = std::string(OVK_TEST_FIXTURES) + "/../a11y/atspi_client.py";
constexpr const char* kPython = "/usr/bin/python3";

struct Finished {
  int status = -1;
  std::string out;
};

// Starts argv with stdout piped back; returns its pid and the pipe's read end.
pid_t spawn(const std::vector<std::string>& argv, int* out_fd) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return -1;
  std::vector<char*> args;
  std::vector<std::string> owned = argv;
  for (std::string& a : owned) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(p[1], 1);
    ::execv(args[0], args.data());
    _exit(127);
  }
  ::close(p[1]);
  *out_fd = p[0];
  return pid;
}

// Runs a command to its end, killing it after the deadline.
Finished run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline = 30s) {
  int fd = -1;
  const pid_t pid = spawn(argv, &fd);
  Finished r;
  if (pid < 0) return r;
  const auto end = std::chrono::steady_clock::now() + deadline;
  char buf[4096];
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= 0ms) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, std::size_t(n));
  }
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

bool available(const char* path) {
  return ::access(path, X_OK) == 0;
}

class AtspiBus : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p :
         {"/usr/bin/dbus-daemon", "/usr/bin/dbus-send", "/usr/libexec/at-spi-bus-launcher", kPython}) {
      if (!available(p)) GTEST_SKIP() << p << " missing";
    }
    // The launcher keeps its flag in the settings; they stay in memory, away from the user's.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // The accessibility bus's socket goes into a runtime directory of the test's own.
    runtime_ = ::testing::TempDir() + "ovk-atspi-XXXXXX";
    ASSERT_NE(::mkdtemp(runtime_.data()), nullptr);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_runtime_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // Services the bus starts come back to this process when their parents go.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int fd = -1;
    daemon_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, &fd);
    ASSERT_GT(daemon_, 0);
    std::string line;
    char c;
    pollfd pfd{fd, POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 5000) > 0 && ::read(fd, &c, 1) == 1)
      line += c;
    ::close(fd);
    ASSERT_NE(line.find('\n'), std::string::npos) << "no bus address";
    line.pop_back();
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_address_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
  }

  void TearDown() override {
    adapter_.reset();
    // The launcher, found by its bus name, takes its bus and the registry with it.
    if (daemon_ > 0) {
      const Finished who = run(
          {"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
           "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus"},
          5s);
      if (auto at = who.out.find("uint32 "); at != std::string::npos)
        ::kill(std::stoi(who.out.substr(at + 7)), SIGTERM);
      ::kill(daemon_, SIGTERM);
    }
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      const pid_t p = ::waitpid(-1, nullptr, WNOHANG);
      if (p < 0) break;
      if (p == 0) std::this_thread::sleep_for(20ms);
    }
    if (old_address_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", old_address_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ::unsetenv("GSETTINGS_BACKEND");
    if (old_runtime_) {
      ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    if (!runtime_.empty()) std::system(("rm -rf " + runtime_).c_str());
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  void enable(bool on) {
    const Finished r = run({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                            "string:IsEnabled", std::string("variant:boolean:") + (on ? "true" : "false")},
                           10s);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  void start_adapter() {
    Adapter::Handlers h;
    h.activation = [] { return initial_a11y_tree(); };
    h.action = [this](ActionRequest r) {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(r));
    };
    h.deactivation = [] {};
    adapter_ = make_atspi_adapter(std::move(h));
  }

  // Publishes until the adapter takes the tree (it is active once it builds).
  bool publish(const TreeUpdate& tree, std::chrono::milliseconds deadline = 10s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      bool built = false;
      adapter_->update_if_active([&] {
        built = true;
        return tree;
      });
      if (built) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  pid_t daemon_ = -1;
  std::optional<std::string> old_address_;
  std::optional<std::string> old_runtime_;
  std::string runtime_;
  std::unique_ptr<Adapter> adapter_;
  std::mutex mutex_;
  std::vector<ActionRequest> requests_;
};

TreeUpdate sample_tree() {
  TreeUpdate t;
  Node root;
  root.role = Role::Window;
  root.name = "sample-app";
  const NodeId button = node_id(0, NodeKind::Widget, 0);
  const NodeId label = node_id(0, NodeKind::Leaf, 0);
  root.children = {button, label};
  Node b;
  b.role = Role::Button;
  b.name = "OK";
  b.actions = {Action::Click, Action::Focus};
  b.toggled = false;
  b.bounds = Bounds{10, 20, 110, 70};
  Node l;
  l.role = Role::Label;
  l.name = "Hello";
  t.nodes = {{kRootId, root}, {button, b}, {label, l}};
  t.focus = button;
  return t;
}

TEST_F(AtspiBus, ClientFindsTheApplicationItsNodesAndActs) {
  enable(true);
  start_adapter();
  ASSERT_TRUE(publish(sample_tree())) << "adapter never activated";
  Finished r;
  const auto end = std::chrono::steady_clock::now() + 20s;
  do {
    r = run({kPython, kClient, "sample-app", "OK"}, 30s);
  } while (r.status != 0 && std::chrono::steady_clock::now() < end);
  ASSERT_EQ(r.status, 0) << r.out;
  // depth|role|name|states|actions: the application, its window, the button and the label.
  EXPECT_NE(r.out.find("0|75|sample-app|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1|69|sample-app|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2|43|OK|8,11,12,24,25,30|click,focus"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2|29|Hello|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("action:True"), std::string::npos) << r.out;
  std::lock_guard lock(mutex_);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].action, Action::Click);
  EXPECT_EQ(requests_[0].target, node_id(0, NodeKind::Widget, 0));
}

TEST_F(AtspiBus, StaysInactiveWhileAssistiveTechnologyIsOff) {
  start_adapter();
  EXPECT_FALSE(publish(sample_tree(), 1s));
  enable(true);
  EXPECT_TRUE(publish(sample_tree()));
  enable(false);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(publish(sample_tree(), 1s));
}

}  // namespace
}  // namespace ovk::a11y
