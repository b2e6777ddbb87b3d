#pragma once
// A child process for tests: started in its own process group, its output in files, every wait bounded.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::string>;

// A folder or file the bench made for one of its processes, removed with all it holds when its owner
// goes: many runs would otherwise leave thousands of them behind. Empty: it owns nothing.
class OwnedPath {
 public:
  OwnedPath() = default;
  explicit OwnedPath(std::string path) : path_(std::move(path)) {}
  OwnedPath(const OwnedPath&) = delete;
  OwnedPath& operator=(const OwnedPath&) = delete;
  OwnedPath(OwnedPath&& o) noexcept : path_(std::exchange(o.path_, {})) {}
  OwnedPath& operator=(OwnedPath&& o) noexcept;
  ~OwnedPath() { remove(); }

  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  void remove() noexcept;
  std::string path_;
};

class Process {
 public:
  struct Options {
    std::vector<std::string> argv;
    Env env;  // added to (or replacing in) the test's own environment
    std::vector<std::string> unset;
    bool clean_env = false;   // start from an empty environment instead (but for the sanitizers' set-up)
    bool stdin_pipe = false;  // keep a pipe to the child's standard input
    std::string log_dir;      // where stdout/stderr files go (default: a temporary directory of its own,
                              // removed with the Process)
  };

  static Process start(Options o);
  Process() = default;
  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  ~Process();

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] std::string out() const;
  [[nodiscard]] std::string err() const;
  [[nodiscard]] const std::string& out_path() const { return out_path_; }
  [[nodiscard]] const std::string& err_path() const { return err_path_; }

  // True once `needle` appears in stdout (or stderr) before the deadline.
  bool wait_out(const std::string& needle, std::chrono::milliseconds deadline = 10s) const;
  bool wait_err(const std::string& needle, std::chrono::milliseconds deadline = 10s) const;
  void write_stdin(const std::string& text);

  void signal(int sig);
  // The exit status (or 128+signal), none when the deadline passed.
  std::optional<int> wait(std::chrono::milliseconds deadline = 10s);
  // Ends the whole process group and reaps the child.
  void stop();

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::optional<int> status_;
  std::string out_path_;
  std::string err_path_;
  OwnedPath log_dir_;  // the temporary directory it made, if any: the files above are in it
};

// Runs a command to its end and returns its exit status and stdout.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};
RunResult run(Process::Options o, std::chrono::milliseconds deadline = 30s);

std::string read_file(const std::string& path);
// What the file holds from byte `from` on (nothing when it is shorter or missing), and its size now (0
// when missing): a test watching a growing log reads only what came since its last look.
std::string read_file_from(const std::string& path, std::uintmax_t from);
std::uintmax_t file_size_now(const std::string& path);
std::string make_temp_dir(const std::string& prefix);
// Orphaned grandchildren come back to the test, which reaps them.
void become_subreaper();

// How many times `needle` stands in `text` (a log, mostly), overlapping ones counted.
[[nodiscard]] std::size_t count(std::string_view text, std::string_view needle);

}  // namespace bench
