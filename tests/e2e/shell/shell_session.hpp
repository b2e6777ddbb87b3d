#pragma once
// The real halvoris on a headless sway, in a private home: its own HOME and XDG directories, fixture
// applications with small generated icons, fake platform tools first on PATH, and recording listeners
// where the compositor and the login manager would listen. Every wait has a deadline.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "sway.hpp"

namespace halvoris::e2e {

using namespace std::chrono_literals;

// A Unix stream socket that accepts connection after connection and keeps each one's bytes, as the
// compositor's socket or the login manager's would receive them. Nothing is written back.
class RecordingListener {
 public:
  struct Connection {
    std::string bytes;
    bool ended = false;  // the peer closed its side (false: the read deadline passed first)
  };

  // Binds `path` (an old file there is removed) and serves it on a thread of its own.
  explicit RecordingListener(std::filesystem::path path);
  RecordingListener(const RecordingListener&) = delete;
  RecordingListener& operator=(const RecordingListener&) = delete;
  ~RecordingListener();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] bool listening() const { return fd_ >= 0; }
  // The connections that have finished, in the order they were accepted.
  [[nodiscard]] std::vector<Connection> connections() const;
  // Each finished connection's bytes.
  [[nodiscard]] std::vector<std::string> texts() const;
  // True once `done` holds for the finished connections, before the deadline.
  bool wait_for(const std::function<bool(const std::vector<Connection>&)>& done,
                std::chrono::milliseconds deadline = 10s) const;
  // True once a finished connection carries exactly `bytes`.
  bool wait_for_text(const std::string& bytes, std::chrono::milliseconds deadline = 10s) const;

 private:
  void serve();

  std::filesystem::path path_;
  int fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<Connection> connections_;
  std::thread thread_;
};

// An application for $XDG_DATA_HOME/applications: "<id>.desktop" with an icon of one colour, written as a
// PNG into the user's hicolor theme under the icon's name.
struct FixtureApp {
  std::string id;  // without ".desktop"
  std::string name;
  std::string exec = "true";
  std::uint32_t colour = 0x3366ccff;  // RGBA
  std::string extra;                  // more lines for the [Desktop Entry] group
  // A whole PNG file to use as the icon instead of a square of `colour`, and the size folder of the
  // icon theme it goes in.
  std::string icon_png;
  int icon_size = 48;
};

// `count` distinct applications "app-0000" ... named "Application 0000" ...
[[nodiscard]] std::vector<FixtureApp> generated_apps(std::size_t count);

// Settings whose first `pages` home pages are full of the applications of `generated_apps`, in order: five
// columns of six rows each, the portrait grid.
[[nodiscard]] std::string full_home_pages(std::size_t pages);

// A whole PNG of w x h pixels in one RGBA colour.
[[nodiscard]] std::string solid_png(std::uint32_t w, std::uint32_t h, std::uint32_t rgba);

// The scratch tree of one shell session under `dir`: its home and XDG folders, the settings file (none: a
// first run), the fixture applications with their icons, and the fake tools linked into "bin".
void write_fixture(const std::filesystem::path& dir, const std::optional<std::string>& settings,
                   const std::vector<FixtureApp>& apps, const std::vector<std::string>& fake_tools);

// The shell's environment over the compositor's `client` one: every XDG folder inside `dir`, the fake
// tools first on PATH, the software canvas, and D-Bus addresses that lead nowhere.
[[nodiscard]] bench::Env fixture_env(bench::Env client, const std::filesystem::path& dir, const std::string& themes_dir);

// The toolkit's two ways of drawing: the software canvas on shared memory, or OpenGL ES through EGL
// (Mesa's software rasteriser on the bench, which has no GPU).
enum class Backend { Software, Gles };
// Sets `env` up for drawing with `backend`.
void use_backend(bench::Env& env, Backend backend);
// "Software" or "Gles", for test names.
[[nodiscard]] const char* name_of(Backend backend);
// True when the shell's log says it drew every surface with `backend` (no GLES surface fell back to
// shared memory).
[[nodiscard]] bool drawn_with(Backend backend, const std::string& log);
// How many times the software back-end's deadline a wait on `backend` gets: Mesa's rasteriser draws a
// whole phone screen in a few hundred milliseconds on a loaded machine, tens of times the software canvas.
[[nodiscard]] constexpr int patience(Backend backend) { return backend == Backend::Gles ? 3 : 1; }

class ShellSession {
 public:
  struct Options {
    int width = 1080;
    int height = 2340;
    bool input_devices = false;                  // sway's seat gets a keyboard, pointer and touch device
    std::optional<std::string> settings;         // halvoris.toml; none: no settings file (a first run)
    std::vector<FixtureApp> apps;                // fixture desktop entries
    std::vector<std::string> fake_tools = {"gsettings"};  // names linked to tests/fakes/fake-tool
    bool compositor_listener = true;             // record at $XDG_RUNTIME_DIR/quarn-$WAYLAND_DISPLAY.sock
    bool session_listener = false;               // record at LOGINMANAGER_SESSION_SOCK
    bool session_bus = false;                    // a private session bus (else the address leads nowhere)
    std::string themes_dir = HALVORIS_THEMES;    // OVK_THEMES_DIR
    std::string sway_config;                     // more lines for sway's configuration
    int outputs = 1;                             // sway's headless outputs at start (HEADLESS-1 ...)
    Backend backend = Backend::Software;
  };

  // What one start of the shell adds to the session's environment.
  struct Launch {
    std::vector<std::string> args;
    bench::Env env;                  // added or replacing
    std::vector<std::string> unset;  // removed from the session's environment
    std::vector<std::string> wrapper;  // a program the shell runs under (strace, perf), with its arguments
    std::string program;  // another build of the shell, for figures before and after a change; empty: this one
  };

  explicit ShellSession(Options options);
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;
  ~ShellSession();

  // Starts halvoris (after stopping one started before) with the session's environment.
  bench::Process& start(Launch launch = {});
  [[nodiscard]] bench::Process& shell() { return shell_; }
  [[nodiscard]] pid_t pid() const { return shell_.pid(); }
  // Standard output and error of the current run.
  [[nodiscard]] std::string log() const { return shell_.out() + shell_.err(); }
  bool wait_log(const std::string& needle, std::chrono::milliseconds deadline = 10s) const;
  // True once the shell's loop runs: its socket, made in the loop's start hook, is there.
  bool wait_running(std::chrono::milliseconds deadline = 10s) const;
  // For a shell started with its protocol log on (WAYLAND_DEBUG=client): true once it has committed
  // nothing for `still` (half a second unless said), so whatever moved has settled.
  bool wait_quiet(std::chrono::milliseconds deadline = 20s, std::chrono::milliseconds still = 500ms);
  // For a shell started with its protocol log on: true once it has committed a surface drawn at buffer
  // scale `scale`. A surface learns its output's scale only once it is shown, so on a scaled output the
  // first frame is drawn at scale 1 and looks, for a moment, like a home screen at rest.
  bool wait_drawn_at_scale(int scale, std::chrono::milliseconds deadline = 20s) const;

  // The shell's own socket, $XDG_RUNTIME_DIR/halvoris-$WAYLAND_DISPLAY.sock.
  [[nodiscard]] std::filesystem::path shell_socket() const;
  // Sends one request line (a line feed is added) once the shell's socket exists, then waits for the
  // shell to close the connection. False when the socket did not appear or the exchange failed.
  bool request(const std::string& line, std::chrono::milliseconds deadline = 5s) const;

  // Writes the settings file (its directory made when missing), for the next start.
  void write_settings(const std::string& text) const;
  // SIGTERM, then the exit status (none when the shell did not end before the deadline).
  std::optional<int> terminate(std::chrono::milliseconds deadline = 10s);
  // The exit status of a shell that ends by itself.
  std::optional<int> wait_exit(std::chrono::milliseconds deadline = 10s) { return shell_.wait(deadline); }

  // sway 1.7 draws the older of two surfaces on one layer above the newer, so the session's background
  // client, started before the shell, hides the shell's main surface on the background layer. Setting
  // the background again starts a new client beneath it, once the shell's main surface exists (the
  // shell makes it when it learns of the output, after its socket is up); call once the shell runs,
  // before screenshots of the home screen. False when sway refused, or when the shell painted nothing.
  bool put_background_beneath_shell() const;

  // A screenshot under HALVORIS_E2E_OUT/<name>.png, of every output or of the one named; its path, or
  // empty when grim failed.
  std::string screenshot(const std::string& name, const std::string& output = {}) const;

  [[nodiscard]] RecordingListener& compositor() { return *compositor_; }
  [[nodiscard]] RecordingListener& login_manager() { return *login_manager_; }
  [[nodiscard]] const bench::Sway& sway() const { return sway_; }
  // What the fake tools recorded, one line a call: the name, then each argument after a tab.
  [[nodiscard]] std::string fake_tool_log() const;
  // Waits until the fake tool log holds `needle`.
  bool wait_fake_tool(const std::string& needle, std::chrono::milliseconds deadline = 10s) const;

  [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }
  [[nodiscard]] std::filesystem::path home() const { return dir_ / "home"; }
  [[nodiscard]] std::filesystem::path config_home() const { return dir_ / "config"; }
  [[nodiscard]] std::filesystem::path data_home() const { return dir_ / "data"; }
  [[nodiscard]] std::filesystem::path settings_path() const { return config_home() / "tolvo" / "halvoris.toml"; }
  [[nodiscard]] std::filesystem::path fake_dir() const { return dir_ / "fakes"; }
  // The environment every start gets (before its Launch); a test may change it between starts.
  bench::Env env;

 private:
  Options options_;
  std::filesystem::path dir_;
  bench::Sway sway_;
  std::unique_ptr<RecordingListener> compositor_;
  std::unique_ptr<RecordingListener> login_manager_;
  bench::Process bus_;
  bench::Process shell_;
};

// sway paints its empty output in this colour in every session, one no theme uses, so a probe can tell
// the shell's pixels from the compositor's.
inline constexpr std::uint32_t kSwayBackground = 0xff00ffff;  // RGBA

// True when most of a screenshot is covered by some surface: a 16-pixel grid of samples, most of them
// not sway's background colour. A screenshot that cannot be read shows nothing.
[[nodiscard]] bool shows_a_surface(const std::string& png_path);

// Bytes read from /proc/<pid>/stat and /proc/<pid>/status of a running process.
struct ProcessUsage {
  double cpu_seconds = 0;  // utime + stime
  std::uint64_t rss_kib = 0;
  std::uint64_t anon_kib = 0;  // RssAnon: the heap and other private memory, no files or shared buffers
  std::uint64_t shm_kib = 0;   // RssShmem: the surfaces' shared-memory buffers
};
[[nodiscard]] std::optional<ProcessUsage> usage_of(pid_t pid);
// CPU seconds of each thread of a running process, by its name (threads of one name summed).
[[nodiscard]] std::map<std::string, double> thread_cpu_of(pid_t pid);
// The number of descriptors a running process has open (entries of /proc/<pid>/fd).
[[nodiscard]] std::size_t open_descriptors_of(pid_t pid);

}  // namespace halvoris::e2e
