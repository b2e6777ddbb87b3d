/*
 * Lays out a temporary home, starts a test compositor and a recording socket, then runs the shell
 * against them and lets a test watch its logs, windows and pixels. The constructor brings up all
 * but the shell, which waits for start(). Requests to the shell go through its own socket, while
 * clicks, snapshots and closes go to the compositor as text lines through command(), which the
 * test and the forwarder thread share under one mutex. The waits report a passed deadline by their
 * return value.
 */
#include "testcomp_session.hpp"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "sanitizer.hpp"
#include "unix_socket.hpp"

namespace halvoris::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Every global the shell binds on sway, plus the foreign toplevel list and cursor shapes.
const std::vector<std::string> kGlobals = {
    "wl_compositor:5", "wl_shm:1",        "wl_subcompositor:1",    "wl_seat:7",
    "wl_output:4",     "xdg_wm_base:3",   "wl_data_device_manager:3", "zwlr_layer_shell_v1:4",
    "ext_foreign_toplevel_list_v1:1",     "wp_cursor_shape_manager_v1:1",
};

// The app id of a {"action":"close_app_id","app_id":"..."} notice (ids without escapes, as the tests
// use); none for any other notice.
std::optional<std::string> close_app_id_of(const std::string& notice) {
  // Plain substring search, no JSON parser: a space after a colon would already prevent a match.
  // From {"action":"close_app_id","app_id":"notes"} the text between the key and the next quote is
  // taken, giving notes.
  if (notice.find(R"("action":"close_app_id")") == std::string::npos) return std::nullopt;
  const std::string key = R"("app_id":")";
  const auto at = notice.find(key);
  if (at == std::string::npos) return std::nullopt;
  const auto end = notice.find('"', at + key.size());
  if (end == std::string::npos) return std::nullopt;
  return notice.substr(at + key.size(), end - at - key.size());
}

}  // namespace

ShellOnTestComp::ShellOnTestComp(Options options)
    : options_(std::move(options)), dir_(bench::make_temp_dir("halvoris-tc")) {
  bench::become_subreaper();
  // The compositor comes first because the shell's environment and the listener's path below are
  // built from its socket name and runtime directory.
  comp_ =
      bench::TestComp::start({.globals = kGlobals,
                              .size = std::to_string(options_.width) + "x" + std::to_string(options_.height),
                              .seat_caps = options_.touch ? 5u : 1u,  // a pointer, and touch when asked
                              .quiet = !options_.record_requests});
  write_fixture(dir_, options_.settings, options_.apps, options_.fake_tools);

  env_ = fixture_env(comp_.client_env(), dir_, HALVORIS_THEMES);
  use_backend(env_, options_.backend);
  // Applied last, so a test's own variables win over those of the fixture and the backend.
  for (const auto& [k, v] : options_.env) env_[k] = v;

  // Listening starts before the shell can run, so its first notice already finds the socket.
  compositor_socket_ = std::make_unique<RecordingListener>(fs::path(comp_.runtime_dir()) /
                                                           ("quarn-" + comp_.socket() + ".sock"));
  forwarder_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "close-forwarder");
    forward_closes();
  });
}

ShellOnTestComp::~ShellOnTestComp() {
  // The shell stops while its compositor and socket still exist. The forwarder must be joined
  // before the listener is reset, since its loop dereferences that pointer.
  shell_.stop();
  stopping_ = true;
  if (forwarder_.joinable()) forwarder_.join();
  for (auto& [id, p] : windows_) p.stop();
  compositor_socket_.reset();
  comp_.stop();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void ShellOnTestComp::forward_closes() {
  // Carries over between polls: after a first pass over three connections the next begins at index
  // 3, so no notice is forwarded twice.
  std::size_t seen = 0;
  while (!stopping_) {
    const auto connections = compositor_socket_->connections();
    for (; seen < connections.size(); ++seen) {
      const auto id = close_app_id_of(connections[seen].bytes);
      if (!id) continue;
      {
        // Recorded before it is forwarded, so a test that sees the window end also finds the id in
        // the list. The lock is dropped before command(), which may wait seconds for a reply.
        std::lock_guard lock(closes_mutex_);
        closes_.push_back(*id);
      }
      command("close-app " + *id, "close-app " + *id + " ");
    }
    std::this_thread::sleep_for(10ms);
  }
}

bool ShellOnTestComp::start(std::chrono::milliseconds deadline) {
  shell_ = bench::Process::start(
      {.argv = {options_.program}, .env = env_, .clean_env = true, .log_dir = dir_.string()});
  const fs::path socket = fs::path(comp_.runtime_dir()) / ("halvoris-" + comp_.socket() + ".sock");
  for (const auto end = bench::deadline_in(deadline); Clock::now() < end;) {
    struct stat st{};
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

bool ShellOnTestComp::press_log_out(const std::string& shot) {
  if (!send(R"({"action":"show_power_menu"})")) return false;
  // The rows' labels and icons are light on the dimmed screen; the topmost light band is row 1.
  const auto light = [](bench::Rgba p) { return p.r > 200 && p.g > 200 && p.b > 200; };
  // Set inside the predicate below. It stays -1 through rejected snapshots, and the first hit ends
  // the wait, so it belongs to the picture returned.
  int top = -1;
  auto menu = wait_snapshot("ovk-overlay", shot, [&](const bench::Png& png) {
    // The menu's own surface, black at 80 % over the screen: until it is mapped, the newest overlay may
    // be another one (the desktop's dock).
    const bench::Rgba q = png.at(png.width / 2, png.height / 6);
    // Turns away strips and bright surfaces: at 720 pixels wide, anything under 180 high fails, as
    // does a probe point with a channel above 70.
    if (png.height < png.width / 4 || q.r > 70 || q.g > 70 || q.b > 70) return false;
    for (std::uint32_t y = 0; y < png.height && top < 0; ++y)
      for (std::uint32_t x = 0; x < png.width; ++x)
        if (light(png.at(x, y))) {
          top = static_cast<int>(y);
          break;
        }
    return top >= 0;
  });
  if (!menu) return false;
  // The bounds start crossed, so the first light pixel sets both. With light from x 300 to 420 in
  // the 24 rows from top 500, the click lands at 360, 510.
  int x0 = static_cast<int>(menu->width), x1 = -1;
  for (int y = top; y < top + 24 && y < static_cast<int>(menu->height); ++y)
    for (int x = 0; x < static_cast<int>(menu->width); ++x)
      if (light(menu->at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
  if (x1 < x0) return false;
  return command("pointer-click-layer ovk-overlay " + std::to_string((x0 + x1) / 2) + " " + std::to_string(top + 10),
                 "pointer ");
}

bool ShellOnTestComp::wait_log(const std::string& needle, std::chrono::milliseconds deadline) const {
  for (const auto end = bench::deadline_in(deadline); Clock::now() < end;) {
    if (log().find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

bool ShellOnTestComp::open_window(const TestWindow& w, std::chrono::milliseconds deadline) {
  char colour[8];
  // The mask keeps six hex digits, which fit the buffer with their terminator.
  std::snprintf(colour, sizeof colour, "%06x", w.colour & 0xffffff);
  std::vector<std::string> argv{OVK_TEST_WINDOW, "--app-id", w.app_id, "--colour", colour};
  if (w.refuse_close) argv.push_back("--refuse-close");
  // Stored before the wait, so the destructor also stops a window that never mapped.
  windows_.emplace_back(w.app_id, bench::Process::start({.argv = argv, .env = comp_.client_env(), .log_dir = dir_.string()}));
  return windows_.back().second.wait_out("mapped", deadline);
}

// Finds the first window opened under this id. The pointer may dangle after another open_window(),
// because the vector can reallocate.
bench::Process* ShellOnTestComp::window(const std::string& app_id) {
  for (auto& [id, p] : windows_)
    if (id == app_id) return &p;
  return nullptr;
}

bool ShellOnTestComp::wait_window_gone(const std::string& app_id, std::chrono::milliseconds deadline) {
  bench::Process* p = window(app_id);
  return p && p->wait(deadline).has_value();
}

bool ShellOnTestComp::send(const std::string& json) const {
  const std::string path = comp_.runtime_dir() + "/halvoris-" + comp_.socket() + ".sock";
  return bench::send_line(path, json);
}

bool ShellOnTestComp::command(const std::string& line, const std::string& reply, std::chrono::milliseconds deadline) {
  std::lock_guard lock(comp_mutex_);
  // Old replies stay in the log, so a new one shows as a higher count: with two "pointer " matches
  // before, the wait needs a third. The lock is held until then, so the other thread's reply is
  // not taken for this one.
  const std::size_t before = reply.empty() ? 0 : bench::count(comp_.log(), reply);
  comp_.command(line);
  if (reply.empty()) return true;
  for (const auto end = bench::deadline_in(deadline); Clock::now() < end;) {
    if (bench::count(comp_.log(), reply) > before) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

std::string ShellOnTestComp::out_path(const std::string& name) {
  fs::create_directories(HALVORIS_E2E_OUT);
  return std::string(HALVORIS_E2E_OUT) + "/" + name + ".png";
}

std::optional<bench::Png> ShellOnTestComp::snapshot(const std::string& selector, const std::string& name, bool app) {
  const std::string path = out_path(name);
  std::error_code ec;
  // Without this, a failed snapshot could return the picture of an earlier call.
  fs::remove(path, ec);
  // Both "snapshot PATH WxH" and "snapshot-failed PATH WHY" hold the path and a space.
  if (!command((app ? "snapshot-app " : "snapshot-layer ") + selector + " " + path, " " + path + " ")) return std::nullopt;
  return bench::read_png(path);
}

std::optional<bench::Png> ShellOnTestComp::wait_snapshot(const std::string& selector, const std::string& name,
                                                         const std::function<bool(const bench::Png&)>& seen,
                                                         std::chrono::milliseconds deadline, bool app) {
  // The deadline is checked between attempts, so a slow snapshot can overrun it.
  for (const auto end = bench::deadline_in(deadline); Clock::now() < end;) {
    if (auto png = snapshot(selector, name, app); png && png->width > 0 && seen(*png)) return png;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

std::vector<std::string> ShellOnTestComp::close_requests() const {
  std::lock_guard lock(closes_mutex_);
  return closes_;
}

bool ShellOnTestComp::wait_close_requests(std::size_t count, std::chrono::milliseconds deadline) const {
  // Counts all closes since construction, not those since this call.
  for (const auto end = bench::deadline_in(deadline); Clock::now() < end;) {
    if (close_requests().size() >= count) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string ShellOnTestComp::fake_tool_log() const { return bench::read_file((dir_ / "fake-tool.log").string()); }

bool ShellOnTestComp::wait_fake_tool(const std::string& needle, std::chrono::milliseconds deadline) const {
  for (const auto end = bench::deadline_in(deadline); Clock::now() < end;) {
    if (fake_tool_log().find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

}  // namespace halvoris::e2e
