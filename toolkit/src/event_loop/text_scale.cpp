#include "event_loop/text_scale.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "event_loop/channel_source.hpp"
#include "ovk/render/length.hpp"
#include "ovk/unique_fd.hpp"
#include "platform/channel.hpp"
#include "utf8.hpp"

namespace ovk::event_loop {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Optional sign, digits with an optional fraction (at least one digit in all), optional exponent.
bool decimal_shape(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t n = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    n += digits();
  }
  if (n == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// The PATH lookup happens before the child starts: the child may only make system calls.
std::optional<std::string> find_program(std::string_view program) {
  if (program.find('/') != std::string_view::npos) return std::string(program);
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

struct Child {
  pid_t pid = -1;
  UniqueFd out;  // the read end of its standard output
};

enum class Stdin { Null, Inherit };

// What the child needs before it execs, laid out by the parent so that the child only reads it.
struct ChildSetup {
  char* const* argv;
  int stdin_fd;  // -1: keep ours
  int stdout_fd;
  int stderr_fd;
  pid_t parent;
};

// The child's first and only code before exec. It runs on its own stack inside our memory (the parent
// thread waits until the exec), so it makes system calls only and writes nothing of ours. The
// sanitizers stay out: their bookkeeping would be written into the parent's memory.
__attribute__((no_sanitize("address", "undefined"))) int child_main(void* arg) {
  const auto* setup = static_cast<const ChildSetup*>(arg);
  // Handlers of this process must not run here: they would act on the parent's state. Back to the
  // default before anything is unblocked; SIGPIPE too, which the loop ignores.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa {};
    if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &sa) != 0) continue;
    if (sa.sa_handler == SIG_DFL || (sa.sa_handler == SIG_IGN && sig != SIGPIPE)) continue;
    sa.sa_handler = SIG_DFL;
    sa.sa_flags = 0;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != setup->parent) ::_exit(127);
  if (setup->stdin_fd >= 0 && ::dup2(setup->stdin_fd, 0) < 0) ::_exit(127);
  if (::dup2(setup->stdout_fd, 1) < 0 || ::dup2(setup->stderr_fd, 2) < 0) ::_exit(127);
  ::execv(setup->argv[0], setup->argv);
  ::_exit(127);
}

// Starts `path` with `args`, standard output piped to us and standard error discarded. The child gets an
// empty signal mask, default handlers and the default SIGPIPE back (the loop ignores it), and dies with
// this process so that a monitor never outlives the program that follows it.
//
// The child shares our memory until it execs instead of getting a copy of it, as a fork would make:
// copying the page tables of a program that has just mapped its fonts and its first frame's buffers,
// and the copy-on-write faults the loop thread then takes, cost more than the rest of start-up's work
// on this thread.
std::optional<Child> start_child(const std::string& path, const std::vector<std::string>& args, Stdin in) {
  UniqueFd devnull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (devnull.get() < 0) return std::nullopt;
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd rd(p[0]), wr(p[1]);
  std::vector<char*> argv;
  std::vector<std::string> owned;
  owned.push_back(path);
  owned.insert(owned.end(), args.begin(), args.end());
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  const ChildSetup setup{argv.data(), in == Stdin::Null ? devnull.get() : -1, wr.get(), devnull.get(), ::getpid()};

  constexpr std::size_t kStack = 256 * 1024;
  void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return std::nullopt;
  // No handler may run in the child before it has put them back to the default: everything is blocked
  // around the clone, and the child unblocks.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::clone(child_main, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD,
                            const_cast<ChildSetup*>(&setup));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::munmap(stack, kStack);
  if (pid < 0) return std::nullopt;
  return Child{pid, std::move(rd)};
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;
    }
  }
}

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void on_text_scale(AppData& data, float v) {
  if (std::fabs(v - render::text_scale()) < std::numeric_limits<float>::epsilon()) return;
  render::set_text_scale(std::clamp(v, 0.5f, 3.0f));
  data.view_flag = true;
  data.overlays_flag = true;
  auto mark = [](SurfaceState& s) {
    s.dirty = true;
    s.needs_relayout = true;
  };
  mark(data.main);
  for (auto& [id, s] : data.overlays) mark(s);
}

std::expected<Sender<float>, std::string> start_text_scale(AppData& data) {
  AppData* d = &data;
  // A watcher that ended never comes back: its source goes with it.
  return watched_channel<float>(*data.loop, "text-scale", [d](platform::Receiver<float>& rx) {
    for (float v : rx.drain()) on_text_scale(*d, v);
  });
}

std::optional<float> parse_scale_text(std::string_view text) {
  if (const std::size_t cut = text.find_last_of(" :"); cut != std::string_view::npos) {
    text.remove_prefix(cut + 1);
  }
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (!decimal_shape(text)) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  float v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

LineOutcome handle_monitor_line(std::string_view line, const std::function<bool(float)>& send) {
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  if (!utf8::valid(line)) return LineOutcome::Stop;
  const std::optional<float> v = parse_scale_text(line);
  if (!v) return LineOutcome::Continue;
  return send(*v) ? LineOutcome::Continue : LineOutcome::Stop;
}

void read_monitor_lines(int fd, const std::function<bool(float)>& send) {
  std::string pending;
  char buf[8192];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      const std::string_view line(pending.data() + start, nl + 1 - start);
      if (handle_monitor_line(line, send) == LineOutcome::Stop) return;
    }
    pending.erase(0, start);
  }
  // A last line without its line end still counts.
  if (!pending.empty()) handle_monitor_line(pending, send);
}

void text_scale_watcher(Sender<float> sender, std::string_view program) {
  const std::optional<std::string> path = find_program(program);
  if (!path) return;
  const std::vector<std::string> key = {"org.gnome.desktop.interface", "text-scaling-factor"};
  auto args = [&](const char* verb) {
    std::vector<std::string> a = {verb};
    a.insert(a.end(), key.begin(), key.end());
    return a;
  };

  if (std::optional<Child> get = start_child(*path, args("get"), Stdin::Null)) {
    const std::string out = read_all(get->out.get());
    reap(get->pid);
    if (utf8::valid(out)) {
      if (std::optional<float> v = parse_scale_text(out)) (void)sender.send(*v);
    }
  }

  std::optional<Child> monitor = start_child(*path, args("monitor"), Stdin::Inherit);
  if (!monitor) return;
  read_monitor_lines(monitor->out.get(), [&](float v) { return sender.send(v); });
  // Killed when still running, and reaped either way so that no zombie stays behind.
  if (::waitpid(monitor->pid, nullptr, WNOHANG) == 0) {
    ::kill(monitor->pid, SIGKILL);
    reap(monitor->pid);
  }
}

void spawn_text_scale_watcher(Sender<float> sender) {
  try {
    std::thread t([s = std::move(sender)]() mutable {
      pthread_setname_np(pthread_self(), "ovk-text-scale");
      text_scale_watcher(std::move(s));
    });
    t.detach();
  } catch (const std::system_error&) {
    // The scale simply stays 1.0.
  }
}

}  // namespace ovk::event_loop
