/*
 * Starts child processes through posix_spawn. Both start and run fill a SpawnSetup with the
 * redirections they need and hand it to spawn_with, which resolves the program, builds the
 * argument and environment arrays and spawns. The first returns the pid at once and leaves the
 * reaping to its caller; the second reads the child's output from a pipe until end of file or the
 * deadline and reaps the child itself.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

extern char** environ;

namespace halvoris::process {

const std::string& to_string(const SpawnError& e) { return e.message; }

std::string os_error(int err) {
  char buf[256];
  // This is the GNU strerror_r, which may return a fixed text and leave buf untouched, so only the
  // returned pointer is used.
  const char* text = strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

namespace {

// The regular-file test matters because a searchable directory also passes X_OK. Since stat
// follows links, a symlink to a program counts.
bool is_executable_file(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// A blocked signal mask and ignored signals survive exec, so both are reset explicitly. Copying is
// deleted because two owners would destroy the same spawn objects twice.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The caller's redirections must already be in setup: file actions run in the order they were
// added, and closing from 3 upward first would take away the pipe end that run duplicates onto 1.
std::expected<pid_t, SpawnError> spawn_with(const Command& cmd, std::optional<std::string_view> path_var,
                                            SpawnSetup& setup) {
  auto program = find_on_path(cmd.program, path_var);
  if (!program) return std::unexpected(SpawnError{os_error(ENOENT)});
  // Descriptors 0 to 2 are the caller's business; everything above is closed in the child whether or
  // not it was opened close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  std::vector<std::string> env = child_environment(cmd.env);
  // envp and argv hold raw pointers into env and args, so those vectors must be complete before
  // the pointers are taken and must outlive the spawn.
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string path = program->string();
  std::vector<std::string> args;
  args.reserve(cmd.args.size() + 1);
  args.push_back(cmd.program);
  for (const auto& a : cmd.args) args.push_back(a);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) return std::unexpected(SpawnError{os_error(rc)});
  return pid;
}

}  // namespace

std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  // The first of two inherited duplicates wins, while among the changes the last one does. Only
  // the first "=" splits an entry: A=b=c is the variable A with the value b=c.
  std::map<std::string, std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    vars.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  for (const auto& [name, value] : changes) {
    if (value)
      vars[name] = *value;
    else
      vars.erase(name);
  }
  std::vector<std::string> out;
  out.reserve(vars.size());
  for (auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

std::optional<std::filesystem::path> find_on_path(std::string_view program, std::optional<std::string_view> path_var) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) {
    std::filesystem::path p(program);
    if (is_executable_file(p)) return p;
    return std::nullopt;
  }
  std::string path;
  if (path_var) {
    path = std::string(*path_var);
  } else if (const char* v = std::getenv("PATH")) {
    path = v;
  } else {
    path = "/usr/local/bin:/usr/bin:/bin";
  }
  std::string_view rest(path);
  while (true) {
    auto colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty element means the current directory, so "/bin::/opt" tries /bin, then ".", then
    // /opt. A PATH that is set but empty therefore searches only the current directory.
    std::filesystem::path candidate = dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
    candidate /= std::string(program);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::expected<pid_t, SpawnError> start(const Command& cmd, std::optional<std::string_view> path_var) {
  SpawnSetup setup;
  if (cmd.streams == Streams::Null) {
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  }
  return spawn_with(cmd, path_var, setup);
}

std::expected<RunResult, SpawnError> run(const Command& cmd, std::chrono::milliseconds deadline,
                                         std::optional<std::string_view> path_var) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(SpawnError{os_error(errno)});
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 1);
  // The parent's write end is closed right after this, on failure too; while it stayed open, the
  // read below could never reach end of file.
  auto pid = spawn_with(cmd, path_var, setup);
  ::close(fds[1]);
  if (!pid) {
    ::close(fds[0]);
    return std::unexpected(pid.error());
  }

  RunResult result;
  const auto end = std::chrono::steady_clock::now() + deadline;
  char buf[4096];
  while (true) {
    // The remaining time is worked out anew on each turn, so a child that keeps printing cannot
    // stretch the deadline: 300 ms into a 500 ms limit, poll waits at most 200.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) continue;
    ssize_t got = ::read(fds[0], buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (got == 0) break;
    // Output past the limit is still read but dropped, so the child does not block on a full pipe.
    // With 1048000 bytes held, room is 576 and a read of 4096 adds only those.
    std::size_t room = kMaxOutput - result.out.size();
    result.out.append(buf, std::min<std::size_t>(room, static_cast<std::size_t>(got)));
  }
  ::close(fds[0]);
  // The kill must come before waitpid, which has no time limit of its own.
  if (result.timed_out) ::kill(*pid, SIGKILL);
  int status = 0;
  while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace halvoris::process
