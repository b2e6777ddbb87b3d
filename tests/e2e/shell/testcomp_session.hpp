#pragma once
// The real halvoris on the test compositor instead of sway: the one place where open windows are real
// (sway 1.7 has no foreign toplevel list), where a test presses a chosen surface of the shell and reads
// back the pixels the shell committed on it. The home, XDG directories, fixture applications and fake
// tools are laid out as for the sway session. Close requests that the shell sends to the compositor's
// socket are recorded and handed on to the compositor, as a real one would carry them out.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_probe.hpp"
#include "process.hpp"
#include "shell_session.hpp"
#include "testcomp_client.hpp"

namespace halvoris::e2e {

// One test application window (ovk-test-window) on the test compositor.
struct TestWindow {
  std::string app_id;
  std::uint32_t colour = 0x808080;  // RGB of its buffer
  bool refuse_close = false;
};

class ShellOnTestComp {
 public:
  struct Options {
    int width = 720;
    int height = 1440;
    std::optional<std::string> settings;  // halvoris.toml; none: the first-run defaults
    std::vector<FixtureApp> apps;
    std::vector<std::string> fake_tools = {"gsettings", "systemctl"};
    bench::Env env;  // more for the shell's environment
    bool record_requests = false;  // the compositor logs every request (a lot, for a whole shell)
    bool touch = false;            // the seat has a touch device besides its pointer
    Backend backend = Backend::Software;
    std::string program = HALVORIS_BIN;  // another build of the shell, for a measuring tool to compare
  };

  explicit ShellOnTestComp(Options options);
  ShellOnTestComp(const ShellOnTestComp&) = delete;
  ShellOnTestComp& operator=(const ShellOnTestComp&) = delete;
  ~ShellOnTestComp();

  // Starts halvoris; true once its socket is there (its loop runs).
  bool start(std::chrono::milliseconds deadline = 20s);
  [[nodiscard]] bench::Process& shell() { return shell_; }
  [[nodiscard]] std::string log() const { return shell_.out() + shell_.err(); }
  [[nodiscard]] std::string compositor_log() const { return comp_.log(); }
  bool wait_log(const std::string& needle, std::chrono::milliseconds deadline = 10s) const;

  // Opens a test window and waits until it shows its buffer; false when it did not.
  bool open_window(const TestWindow& w, std::chrono::milliseconds deadline = 10s);
  // The window's process (its stdout says "close refused" or "closed").
  [[nodiscard]] bench::Process* window(const std::string& app_id);
  // True once the window's process has ended.
  bool wait_window_gone(const std::string& app_id, std::chrono::milliseconds deadline = 10s);

  // One JSON request line to the shell's socket, as the compositor sends them.
  bool send(const std::string& json) const;
  // A line to the test compositor; then waits for its reply line starting with `reply` (none: no wait).
  bool command(const std::string& line, const std::string& reply = {}, std::chrono::milliseconds deadline = 5s);

  // The surface's last committed buffer as HALVORIS_E2E_OUT/<name>.png, read back; none when it has none.
  std::optional<bench::Png> snapshot(const std::string& selector, const std::string& name, bool app = false);
  // Snapshots until `seen` holds for one of them; the last one stays on disk. None when it never did.
  std::optional<bench::Png> wait_snapshot(const std::string& selector, const std::string& name,
                                          const std::function<bool(const bench::Png&)>& seen,
                                          std::chrono::milliseconds deadline = 10s, bool app = false);
  [[nodiscard]] static std::string out_path(const std::string& name);
  // Opens the power menu (its snapshots named `shot`) and presses its first row, "log out", which asks
  // for the end-session dialog. False when the menu never showed or the press failed.
  bool press_log_out(const std::string& shot);

  // Every notice the shell sent to the compositor's socket.
  [[nodiscard]] const RecordingListener& compositor() const { return *compositor_socket_; }
  // The close_app_id notices the shell sent, app ids in order; each was handed on to the compositor.
  [[nodiscard]] std::vector<std::string> close_requests() const;
  bool wait_close_requests(std::size_t count, std::chrono::milliseconds deadline = 10s) const;

  [[nodiscard]] std::string fake_tool_log() const;
  bool wait_fake_tool(const std::string& needle, std::chrono::milliseconds deadline = 10s) const;
  [[nodiscard]] std::filesystem::path settings_path() const { return dir_ / "config" / "tolvo" / "halvoris.toml"; }
  [[nodiscard]] std::filesystem::path session_file() const { return dir_ / "state" / "halvoris" / "session.json"; }

 private:
  void forward_closes();

  Options options_;
  std::filesystem::path dir_;
  bench::TestComp comp_;
  std::mutex comp_mutex_;  // one writer at a time on the compositor's standard input
  std::unique_ptr<RecordingListener> compositor_socket_;
  bench::Env env_;
  bench::Process shell_;
  std::vector<std::pair<std::string, bench::Process>> windows_;
  mutable std::mutex closes_mutex_;  // guards closes_; the forwarder thread and the test take turns
  std::vector<std::string> closes_;
  std::atomic<bool> stopping_{false};
  std::thread forwarder_;
};

}  // namespace halvoris::e2e
