/*
 * Runs programs under test with fork and exec, their output going to files. Process::start()
 * prepares environment and arguments before forking and returns a Process that owns the child, its
 * stdin pipe and, when no folder was given, a temporary log folder. The output waits reread the
 * files until the text appears, while wait() polls waitpid and caches the status. stop(), which
 * the destructor also calls, uses that cached status to tell whether the child still has to be
 * ended.
 */
#include "process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "sanitizer.hpp"

extern char** environ;

namespace bench {

std::string read_file(const std::string& path) { return read_file_from(path, 0); }

std::string read_file_from(const std::string& path, std::uintmax_t from) {
  std::ifstream f(path, std::ios::binary);
  // Seeking fails on a file that did not open, so the one check below covers both; seeking past
  // the end succeeds and the read then yields nothing.
  f.seekg(static_cast<std::streamoff>(from));
  if (!f) return {};
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::uintmax_t file_size_now(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

OwnedPath& OwnedPath::operator=(OwnedPath&& o) noexcept {
  if (this != &o) {
    remove();
    path_ = std::exchange(o.path_, {});
  }
  return *this;
}

void OwnedPath::remove() noexcept {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

std::string make_temp_dir(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

namespace {
// The variables route_sanitizer_reports sets for every child.
bool is_sanitizer_setup(const std::string& name) {
  return name == "ASAN_OPTIONS" || name == "UBSAN_OPTIONS" || name == "LSAN_OPTIONS" ||
         (kSanitized && name == "LD_PRELOAD");
}
}  // namespace

void become_subreaper() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::size_t count(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  // Moving on by one character, not by the needle's length, counts overlaps: "aa" stands twice in
  // "aaa".
  for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

Process Process::start(Options o) {
  Process p;
  std::string dir = o.log_dir;
  if (dir.empty()) {
    dir = make_temp_dir("ovk-proc");
    p.log_dir_ = OwnedPath(dir);
  }
  // The counter keeps file names apart when several processes of one test share a log_dir.
  static int counter = 0;
  std::string base = dir + "/" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  p.out_path_ = base + ".out";
  p.err_path_ = base + ".err";

  Env env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    std::string name = kv.substr(0, eq);
    // The sanitizers' set-up (where reports go, the leak suppressions, the preload that keeps the GL
    // stack mapped) holds in a clean environment too: a program started without it would report where
    // no test looks, or report what is not its own.
    if (o.clean_env && !is_sanitizer_setup(name)) continue;
    env[std::move(name)] = kv.substr(eq + 1);
  }
  // Order matters: inherited variables, then removals, then additions, so a name in both `unset`
  // and `env` ends up set.
  for (auto& u : o.unset) env.erase(u);
  for (auto& [k, v] : o.env) env[k] = v;
  std::vector<std::string> env_strings;
  for (auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  // These arrays point into env_strings and o.argv, so they are filled only once those have
  // stopped growing.
  std::vector<char*> envp, argv;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& s : o.argv) argv.push_back(s.data());
  argv.push_back(nullptr);

  int in_pipe[2] = {-1, -1};
  // Close-on-exec drops the child's spare pipe ends, or its own copy of the write end would keep
  // it from seeing end of file. The dup2 copy on descriptor 0 does not inherit the flag.
  if (o.stdin_pipe && pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    int out = open(p.out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(p.err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    if (o.stdin_pipe) {
      dup2(in_pipe[0], 0);
    } else {
      int nul = open("/dev/null", O_RDONLY);
      dup2(nul, 0);
    }
    // A blocked mask and ignored signals survive exec, so both are reset for the new program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // Parent and child both set the group, since either may run first and stop() needs it to exist.
  setpgid(pid, pid);
  p.pid_ = pid;
  if (o.stdin_pipe) {
    close(in_pipe[0]);
    p.stdin_fd_ = in_pipe[1];
  }
  return p;
}

Process::Process(Process&& o) noexcept {
  *this = std::move(o);
}
Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    // The old child is stopped before the assignment of log_dir_ below removes the folder holding
    // its files.
    stop();
    pid_ = std::exchange(o.pid_, -1);
    stdin_fd_ = std::exchange(o.stdin_fd_, -1);
    status_ = o.status_;
    out_path_ = o.out_path_;
    err_path_ = o.err_path_;
    log_dir_ = std::move(o.log_dir_);
  }
  return *this;
}
Process::~Process() {
  stop();
}

std::string Process::out() const {
  return read_file(out_path_);
}
std::string Process::err() const {
  return read_file(err_path_);
}

namespace {
bool wait_in(const std::string& path, const std::string& needle, std::chrono::milliseconds deadline) {
  auto end = deadline_in(deadline);
  while (std::chrono::steady_clock::now() < end) {
    if (read_file(path).find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last look catches text that arrived during the final sleep.
  return read_file(path).find(needle) != std::string::npos;
}
}  // namespace

bool Process::wait_out(const std::string& needle, std::chrono::milliseconds d) const {
  return wait_in(out_path_, needle, d);
}
bool Process::wait_err(const std::string& needle, std::chrono::milliseconds d) const {
  return wait_in(err_path_, needle, d);
}

void Process::write_stdin(const std::string& text) {
  if (stdin_fd_ < 0) return;
  [[maybe_unused]] auto n = ::write(stdin_fd_, text.data(), text.size());
}

void Process::signal(int sig) {
  // Once reaped, the pid may belong to another process, so nothing is sent.
  if (pid_ > 0 && !status_) kill(pid_, sig);
}

std::optional<int> Process::wait(std::chrono::milliseconds deadline) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  auto end = deadline_in(deadline);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // A child ended by SIGKILL (9) gives 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (r < 0) return std::nullopt;
    // Checked after waitpid, so even a zero deadline polls once.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

void Process::stop() {
  if (stdin_fd_ >= 0) {
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
  if (pid_ <= 0) return;
  if (!status_) {
    // The negative pid addresses the whole group. The wait below reaps the child and caches its
    // status; SIGKILL follows only if that times out.
    kill(-pid_, SIGTERM);
    if (!wait(3s)) {
      kill(-pid_, SIGKILL);
      wait(3s);
    }
  }
  kill(-pid_, SIGKILL);  // whatever is left of its group
  pid_ = -1;
}

RunResult run(Process::Options o, std::chrono::milliseconds deadline) {
  Process p = Process::start(std::move(o));
  RunResult r;
  auto st = p.wait(deadline);
  r.status = st.value_or(-1);
  // Output is read before `p` goes out of scope, which ends a child that overran the deadline
  // (status -1) and removes its temporary folder.
  r.out = p.out();
  r.err = p.err();
  return r;
}

}  // namespace bench
