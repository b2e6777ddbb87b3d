/*
 * Runs the monitor as a child process and turns its output into messages until the stream ends or
 * the receiver stops taking them. start puts watch on a detached thread; watch spawns the child,
 * blocks in read on its pipe, and feeds the bytes to one LineSplitter, which keeps an unfinished
 * line from one read to the next. Lines that are valid UTF-8 go to send. Leaving the read loop
 * leads to closing the pipe and then reaping the child, so no zombie stays behind.
 */
#include "system/color_scheme_watcher.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include <spdlog/spdlog.h>

#include "log.hpp"

#include "config/utf8.hpp"
#include "process.hpp"


namespace halvoris::system::color_scheme_watcher {
namespace {

constexpr std::size_t kReadBuffer = 8192;
// Repeated read failures end the watcher instead of spinning on them.
constexpr int kMaxReadFailures = 20;
// How long an ended monitor gets to exit before it is killed.
constexpr auto kExitWait = std::chrono::seconds(2);

std::shared_ptr<spdlog::logger> logger() {
  return halvoris::log::get("halvoris::system::color_scheme_watcher");
}


struct Monitor {
  pid_t pid = -1;
  int out = -1;  // read end of the monitor's standard output
};

std::expected<Monitor, std::string> spawn_monitor(const Options& o) {
  auto program = process::find_on_path(o.program, o.path);
  if (!program) return std::unexpected(process::os_error(ENOENT));
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(process::os_error(errno));

  // The actions run in the order they are added: the pipe must be on descriptor 1 before
  // everything from 3 up is closed, the original pipe ends included.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A child inherits the calling thread's signal mask and ignored signals. The empty mask keeps
  // SIGTERM deliverable for reap, and the default SIGPIPE lets a write to the closed pipe end the
  // child.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env = process::child_environment(o.env);
  // The pointers refer into env and args, so neither vector may change before posix_spawn returns.
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {o.program, "monitor", "org.gnome.desktop.interface", "color-scheme"};
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program->c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  // The parent's write end is closed by now on either outcome; left open, it would keep read from
  // ever reporting the end of the output.
  if (rc != 0) {
    ::close(fds[0]);
    return std::unexpected(process::os_error(rc));
  }
  return Monitor{pid, fds[0]};
}

// Waits for the monitor within a deadline, then kills it: a monitor that never exits must not hold
// the thread for ever.
void reap(pid_t pid, bool terminate) {
  if (terminate) ::kill(pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + kExitWait;
  int status = 0;
  while (true) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // An error other than EINTR, such as ECHILD, means there is no child left to wait for.
    if (r == pid || (r < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

namespace {

constexpr std::size_t kKept = kMaxLineBytes + 1;

// A line as it is handed on: cut at a whole character when it ran past the bound, and without the "\r"
// of a "\r\n" ending.
std::string finished_line(std::string& kept, bool line_feed) {
  // This branch leaves kept filled, so the callers clear pending_ afterwards.
  if (kept.size() > kMaxLineBytes) return std::string(config::utf8::cut(kept, kMaxLineBytes));
  if (line_feed && !kept.empty() && kept.back() == '\r') kept.pop_back();
  return std::exchange(kept, {});
}

}  // namespace

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const auto nl = bytes.find('\n');
    const std::string_view part = bytes.substr(0, nl);
    // With 1020 bytes held and 10 arriving, 5 are appended, which makes 1025; the rest of that
    // line is dropped while the search for its "\n" goes on.
    if (pending_.size() < kKept) pending_.append(part.substr(0, kKept - pending_.size()));
    // The unfinished part waits in pending_: "a\nb" gives "a", and a following "c\n" gives "bc".
    if (nl == std::string_view::npos) break;
    lines.push_back(finished_line(pending_, true));
    pending_.clear();
    bytes.remove_prefix(nl + 1);
  }
  return lines;
}

std::optional<std::string> LineSplitter::finish() {
  if (pending_.empty()) return std::nullopt;
  std::string line = finished_line(pending_, false);
  pending_.clear();
  return line;
}

bool line_is_dark(std::string_view line) { return line.find("prefer-dark") != std::string_view::npos; }

void watch(std::function<bool(Message)> send, const Options& options) {
  auto monitor = spawn_monitor(options);
  if (!monitor) {
    logger()->warn("color-scheme watcher: could not spawn gsettings monitor: {}", monitor.error());
    return;
  }
  LineSplitter splitter;
  bool loop_gone = false;
  auto forward = [&](const std::string& line) {
    if (loop_gone || !config::utf8::is_valid(line)) return;
    if (!send(message::ColorSchemeChanged{line_is_dark(line)})) loop_gone = true;
  };
  char buf[kReadBuffer];
  int failures = 0;
  while (!loop_gone) {
    ssize_t n = ::read(monitor->out, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Only consecutive failures count, since a successful read resets the counter; with 50 ms
      // between tries, the watcher gives up after about one second.
      if (++failures >= kMaxReadFailures) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    failures = 0;
    if (n == 0) {
      if (auto rest = splitter.finish()) forward(*rest);
      break;
    }
    for (const auto& line : splitter.feed(std::string_view(buf, static_cast<std::size_t>(n)))) forward(line);
  }
  ::close(monitor->out);
  // After a plain end of output the child is expected to exit by itself. A refused message or
  // failed reads can leave it running, so then it is sent SIGTERM first.
  reap(monitor->pid, loop_gone || failures > 0);
}

bool start(std::function<bool(Message)> send, Options options) {
  try {
    std::thread t([send = std::move(send), options = std::move(options)] { watch(send, options); });
    // Linux keeps 15 bytes of a thread name.
    pthread_setname_np(t.native_handle(), std::string("color-scheme-watcher").substr(0, 15).c_str());
    t.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace halvoris::system::color_scheme_watcher
