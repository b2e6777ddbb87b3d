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
#include "missing_dependency.hpp"

namespace ovk::a11y {
namespace {

using namespace std::chrono_literals;

// Runs the adapter against child processes and judges it from two sides: the lines a Python client
// prints, and the action requests the adapter hands back. spawn starts each child; run collects
// one to its end, while Running follows one whose output is read between two published trees. The
// fixture changes environment variables of the whole process, which the children inherit, and
// TearDown puts them back. Tests that expect a live tree call enable, start_adapter and publish in
// that order before they start a client. Requests are stored in requests_ under mutex_, which a
// test also takes to read them.
const std::string kClient = std::string(OVK_TEST_FIXTURES) + "/../a11y/atspi_client.py";
const std::string kSteps = std::string(OVK_TEST_FIXTURES) + "/../a11y/atspi_steps.py";
constexpr const char* kPython = "/usr/bin/python3";

struct Finished {
  // Stays -1 if the process could not be started. Otherwise it is the exit code, or 128 plus the
  // signal number when a signal ended the process.
  int status = -1;
  std::string out;
};

// Starts argv with stdout piped back; returns its pid and the pipe's read end.
pid_t spawn(const std::vector<std::string>& argv, int* out_fd) {
  int p[2];
  // The originals close at exec, but the copy dup2 puts on descriptor 1 does not carry the flag,
  // so the child keeps just its stdout. Other children started meanwhile do not hold the write end
  // open either, which would keep the reader from seeing the end.
  if (::pipe2(p, O_CLOEXEC) != 0) return -1;
  std::vector<char*> args;
  // execv takes pointers to writable characters, so they point into a copy. The copy is complete
  // before the first pointer is taken, and nothing resizes it afterwards.
  std::vector<std::string> owned = argv;
  for (std::string& a : owned) args.push_back(a.data());
  args.push_back(nullptr);
  // The argument arrays are built before the fork, so the child allocates nothing and goes
  // straight to exec. execv does not search PATH, hence the full paths in argv[0].
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(p[1], 1);
    ::execv(args[0], args.data());
    // Reached only if exec failed. _exit skips the exit handlers and stream buffers copied from
    // the test process; run then reports status 127.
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
  // One deadline for the whole run: each poll gets only the time that is left, so a process that
  // keeps printing cannot extend it.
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
    // A timeout or an interrupted poll goes back to the top, where the deadline decides whether to
    // go on.
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // Zero means that the last write end was closed, normally because the process ended.
    if (n <= 0) break;
    r.out.append(buf, std::size_t(n));
  }
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A process killed at the deadline gives 128 + 9 = 137, so it cannot be mistaken for a success.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// A client left running while the test changes the tree: its output is read as it comes.
struct Running {
  pid_t pid = -1;
  int fd = -1;
  // Everything read so far, never trimmed: a later wait can match text that arrived during an
  // earlier one, and the test can search the whole output at the end.
  std::string out;
  bool wait_for(const std::string& needle, std::chrono::milliseconds deadline = 30s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    char buf[4096];
    // Searches the collected text before reading, so a needle that is already there returns at
    // once, and one split over two reads is still found.
    while (out.find(needle) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      // The output ended without the needle. What was read stays in out for the failure message.
      if (n <= 0) return false;
      out.append(buf, std::size_t(n));
    }
    return true;
  }
  // Reads to the end of its output and reaps it.
  int finish(std::chrono::milliseconds deadline = 30s) {
    wait_for(std::string(1, '\0'), deadline);  // never printed: reads until the end or the deadline
    ::kill(pid, SIGKILL);
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

bool available(const char* path) {
  return ::access(path, X_OK) == 0;
}

class AtspiBus : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked before any setting is changed.
    for (const char* p :
         {"/usr/bin/dbus-daemon", "/usr/bin/dbus-send", "/usr/libexec/at-spi-bus-launcher", kPython}) {
      if (!available(p)) OVK_MISSING_DEPENDENCY() << p << " missing";
    }
    // The launcher keeps its flag in the settings; they stay in memory, away from the user's.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // The accessibility bus's socket goes into a runtime directory of the test's own.
    runtime_ = ::testing::TempDir() + "ovk-atspi-XXXXXX";
    // mkdtemp replaces the six X's in place, so runtime_ then holds the real name of the
    // directory.
    ASSERT_NE(::mkdtemp(runtime_.data()), nullptr);
    // An optional tells a variable that was unset from one that was empty, so TearDown can restore
    // either state.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_runtime_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // Services the bus starts come back to this process when their parents go.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int fd = -1;
    // Started after the settings backend and the runtime directory are set, since the services it
    // launches inherit its environment. With --nofork the returned pid stays that of the daemon,
    // which TearDown signals; --print-address=1 writes the address to the pipe.
    daemon_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, &fd);
    ASSERT_GT(daemon_, 0);
    std::string line;
    char c;
    pollfd pfd{fd, POLLIN, 0};
    // Reads byte by byte up to the newline. The five seconds apply to each byte, and an early end
    // of the output leaves line without a newline, which the assertion below catches.
    while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 5000) > 0 && ::read(fd, &c, 1) == 1)
      line += c;
    ::close(fd);
    ASSERT_NE(line.find('\n'), std::string::npos) << "no bus address";
    // Drops the newline, which is not part of the address.
    line.pop_back();
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_address_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
  }

  void TearDown() override {
    // Goes first, while the buses still run. The action handler uses mutex_ and requests_, which
    // are declared after adapter_ and so would be destroyed before it if it were left to the
    // destructor.
    adapter_.reset();
    // The launcher, found by its bus name, takes its bus and the registry with it.
    if (daemon_ > 0) {
      // Asked before the daemon gets its signal, because the daemon itself answers this call.
      const Finished who = run(
          {"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
           "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus"},
          5s);
      // The reply holds the pid as "uint32 1234"; skipping 7 characters leaves the number, and
      // stoi stops at the line's end. If nobody owns the name there is no such text, and only the
      // daemon is signalled.
      if (auto at = who.out.find("uint32 "); at != std::string::npos)
        ::kill(std::stoi(who.out.substr(at + 7)), SIGTERM);
      ::kill(daemon_, SIGTERM);
    }
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      // Waits for any child, including orphaned services adopted through the subreaper setting.
      // The loop ends early once waitpid reports that no child is left, and after five seconds in
      // any case.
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
    // Removed after the wait above, when the processes that keep sockets in it have had time to
    // end.
    if (!runtime_.empty()) std::system(("rm -rf " + runtime_).c_str());
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  void enable(bool on) {
    // Calling the launcher by its bus name lets the daemon start it on demand, so no test starts
    // it by hand.
    const Finished r = run({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                            "string:IsEnabled", std::string("variant:boolean:") + (on ? "true" : "false")},
                           10s);
    // With --print-reply dbus-send waits for the answer, so the property has been set, or the call
    // has failed, by the time the status is checked.
    ASSERT_EQ(r.status, 0) << r.out;
  }

  void start_adapter() {
    Adapter::Handlers h;
    h.activation = [] { return initial_a11y_tree(); };
    // The lock lets requests arrive on a thread other than the test's.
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
      // Set only when the adapter calls the builder, which is how the test learns that it was
      // active. The builder refers to this local, so it has to run before update_if_active
      // returns.
      bool built = false;
      adapter_->update_if_active([&] {
        built = true;
        return tree;
      });
      if (built) return true;
      // Turning accessibility on reaches the adapter with some delay, hence the retries. A test
      // that expects false spends the full deadline here.
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Remains -1 if SetUp stops before the daemon starts; TearDown then sends no signals.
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
  // The root comes first, and the ids in its children match the entries that follow.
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
  // The client may run before the application can be found on the bus, so the whole run is
  // repeated until it succeeds or 20 seconds have passed.
  do {
    r = run({kPython, kClient, "sample-app", "OK"}, 30s);
  } while (r.status != 0 && std::chrono::steady_clock::now() < end);
  ASSERT_EQ(r.status, 0) << r.out;
  // depth|role|name|states|actions: the application, its window, the button and the label.
  EXPECT_NE(r.out.find("0|75|sample-app|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1|69|sample-app|"), std::string::npos) << r.out;
  // The bars on both sides make the state list exact: one state more or fewer fails the match.
  EXPECT_NE(r.out.find("2|43|OK|8,11,12,24,25,30|click,focus"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2|29|Hello|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("action:True"), std::string::npos) << r.out;
  std::lock_guard lock(mutex_);
  // Exactly one, so an earlier attempt that failed must not have clicked already.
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
  // Gives the change time to reach the adapter; publish returns true on the first build, so a
  // single early try would fail the check below.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(publish(sample_tree(), 1s));
}

// Published one after the other while a client listens: every kind of change the events tell.
struct Trees {
  NodeId button = node_id(0, NodeKind::Widget, 0);
  NodeId slider = node_id(0, NodeKind::Widget, 1);
  NodeId field = node_id(0, NodeKind::Widget, 2);
  NodeId run = node_id(0, NodeKind::TextRun, 2);
  NodeId label = node_id(0, NodeKind::Leaf, 0);
  // A different id from label, so the swap is seen as one child removed and another added, not as
  // a renamed node.
  NodeId other_label = node_id(0, NodeKind::Leaf, 1);

  TreeUpdate make(bool after) const {
    TreeUpdate t;
    Node root;
    root.role = Role::Window;
    root.name = "event-app";
    // The swapped label is the fourth child, which gives the index 3 in the expected
    // children-changed events.
    root.children = {button, slider, field, after ? other_label : label};
    Node b;
    b.role = Role::Button;
    b.name = "OK";
    b.actions = {Action::Click, Action::Focus};
    b.toggled = after;
    // Comes back in the click request of the last test.
    b.identity = "m|1|2:OK";
    Node s;
    s.role = Role::Slider;
    s.name = "Volume";
    s.actions = {Action::Focus, Action::Increment, Action::Decrement, Action::SetValue};
    s.min_numeric_value = 0.0;
    s.max_numeric_value = 1.0;
    s.numeric_value = after ? 0.75 : 0.5;
    Node f;
    f.role = Role::TextInput;
    f.name = "Field";
    f.actions = {Action::Focus, Action::SetValue};
    // "helo" and "hello" share "hel" in front and "o" behind, so the difference is one "l"
    // inserted at 3.
    f.value = after ? "hello" : "helo";
    f.children = {run};
    // Both ends are equal, which makes it a caret: after the last character, at 4 and then at 5.
    f.text_selection = TextSelection{{run, after ? 5u : 4u}, {run, after ? 5u : 4u}};
    Node r;
    r.role = Role::TextRun;
    r.value = f.value;
    Node l;
    l.role = Role::Label;
    l.name = after ? "Goodbye" : "Hello";
    t.nodes = {{kRootId, root}, {button, b}, {slider, s},
               {field, f},      {run, r},    {after ? other_label : label, l}};
    t.focus = after ? field : button;
    return t;
  }
};

TEST_F(AtspiBus, ChangesReachAListeningClientAsEvents) {
  enable(true);
  start_adapter();
  const Trees trees;
  ASSERT_TRUE(publish(trees.make(false))) << "adapter never activated";
  int fd = -1;
  Running client;
  client.pid = spawn({kPython, kSteps, "event-app",
                      "listen=object:state-changed,object:children-changed,object:property-change,"
                      "object:text-changed,object:text-caret-moved,focus:",
                      "pump=6"},
                     &fd);
  client.fd = fd;
  // The second tree may be published only once the client listens, or its events would be missed.
  ASSERT_TRUE(client.wait_for("listening|")) << client.out;
  ASSERT_TRUE(publish(trees.make(true)));
  // Off again: nothing published from now on reaches the client.
  ASSERT_TRUE(client.wait_for("event|focus:|")) << client.out;
  enable(false);
  std::this_thread::sleep_for(500ms);
  TreeUpdate late = trees.make(false);
  // A name found nowhere else, so a single search of the output shows whether this tree leaked
  // out.
  late.nodes[0].second.name = "published while off";
  EXPECT_FALSE(publish(late, 1s));
  ASSERT_EQ(client.finish(), 0) << client.out;
  const std::string& out = client.out;
  // event|type|source name|source role|detail1|detail2|data
  for (const char* want : {
           "event|object:state-changed:pressed|OK|43|1|0|0",
           "event|object:property-change:accessible-value|Volume|51|0|0|value:0.75",
           "event|object:text-changed:insert|Field|79|3|1|l",
           "event|object:text-caret-moved|Field|79|5|0|0",
           "event|object:children-changed:remove|event-app|69|3|0|ref:",
           "event|object:children-changed:add|event-app|69|3|0|ref:Goodbye",
           "event|object:state-changed:focused|OK|43|0|0|0",
           "event|object:state-changed:focused|Field|79|1|0|0",
           "event|focus:|Field|79|0|0|0",
       }) {
    // Each wanted text is a prefix of a line, searched on its own; this loop does not check the
    // order.
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  }
  // One inserted letter must not be told as the old text deleted and the new text inserted.
  EXPECT_EQ(out.find("text-changed:delete"), std::string::npos) << out;
  EXPECT_EQ(out.find("published while off"), std::string::npos) << out;
  // The focus leaves the button before it reaches the field.
  EXPECT_LT(out.find("focused|OK|43|0"), out.find("focused|Field|79|1")) << out;
}

TEST_F(AtspiBus, RequestsCarryTheIdentityTheNodeWasPublishedWith) {
  enable(true);
  start_adapter();
  const Trees trees;
  ASSERT_TRUE(publish(trees.make(false))) << "adapter never activated";
  const Finished r = run({kPython, kSteps, "event-app", "do=OK=click", "focus=Field", "value=Volume=0.25",
                          "settext=Field=new text"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::lock_guard lock(mutex_);
  // One request for each of the four steps, in the order given to the client.
  ASSERT_EQ(requests_.size(), 4u) << r.out;
  EXPECT_EQ(requests_[0].action, Action::Click);
  EXPECT_EQ(requests_[0].identity, "m|1|2:OK");
  EXPECT_EQ(requests_[1].action, Action::Focus);
  EXPECT_EQ(requests_[1].target, trees.field);
  EXPECT_EQ(requests_[2].action, Action::SetValue);
  // 0.25 is exact in binary, so comparing for equality works. The variant also has to hold a
  // double here and a string in the next request.
  EXPECT_EQ(requests_[2].data, (std::variant<std::monostate, std::string, double>{0.25}));
  EXPECT_EQ(requests_[3].data, (std::variant<std::monostate, std::string, double>{std::string("new text")}));
}

}  // namespace
}  // namespace ovk::a11y
