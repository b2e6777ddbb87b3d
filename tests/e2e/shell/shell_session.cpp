#include "shell_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spng.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "png_probe.hpp"
#include "protocol_log.hpp"
#include "sanitizer.hpp"

namespace halvoris::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

int remaining_ms(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::optional<sockaddr_un> address_of(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  if (p.size() >= sizeof(addr.sun_path)) return std::nullopt;
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return addr;
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  f << text;
}

}  // namespace

void write_fixture(const fs::path& dir, const std::optional<std::string>& settings,
                   const std::vector<FixtureApp>& apps, const std::vector<std::string>& fake_tools) {
  for (const char* d : {"home", "config", "data", "state", "cache", "bin", "fakes", "system-data"})
    fs::create_directories(dir / d);
  if (settings) write_text(dir / "config" / "tolvo" / "halvoris.toml", *settings);
  for (const FixtureApp& app : apps) {
    std::string text = "[Desktop Entry]\nType=Application\nName=" + app.name + "\nExec=" + app.exec +
                       "\nIcon=" + app.id + "\n" + app.extra;
    if (text.back() != '\n') text += '\n';
    write_text(dir / "data/applications" / (app.id + ".desktop"), text);
    const std::string size = std::to_string(app.icon_size);
    write_text(dir / "data/icons/hicolor" / (size + "x" + size) / "apps" / (app.id + ".png"),
               app.icon_png.empty() ? solid_png(48, 48, app.colour) : app.icon_png);
  }
  for (const std::string& tool : fake_tools) {
    std::error_code ec;
    fs::create_symlink(fs::path(HALVORIS_FAKES) / "fake-tool", dir / "bin" / tool, ec);
    if (ec) throw std::runtime_error("cannot link fake " + tool + ": " + ec.message());
  }
}

bench::Env fixture_env(bench::Env client, const fs::path& dir, const std::string& themes_dir) {
  bench::Env env = std::move(client);
  env["HOME"] = (dir / "home").string();
  env["XDG_CONFIG_HOME"] = (dir / "config").string();
  env["XDG_DATA_HOME"] = (dir / "data").string();
  env["XDG_STATE_HOME"] = (dir / "state").string();
  env["XDG_CACHE_HOME"] = (dir / "cache").string();
  // System applications and icons of this machine stay out of the shell's view.
  env["XDG_DATA_DIRS"] = (dir / "system-data").string();
  env["PATH"] = (dir / "bin").string() + ":/usr/local/bin:/usr/bin:/bin";
  env["FAKE_TOOL_LOG"] = (dir / "fake-tool.log").string();
  env["FAKE_TOOL_DIR"] = (dir / "fakes").string();
  env["OVK_THEMES_DIR"] = themes_dir;
  env["OVK_FORCE_SOFTWARE"] = "1";
  env["NO_COLOR"] = "1";
  env["LANG"] = "C.UTF-8";
  // Without a private bus the addresses lead nowhere, so the bus threads give up at once instead of
  // finding the machine's buses.
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (dir / "no-session-bus").string();
  env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + (dir / "no-system-bus").string();
  return env;
}

void use_backend(bench::Env& env, Backend backend) {
  if (backend == Backend::Software) {
    env["OVK_FORCE_SOFTWARE"] = "1";
    return;
  }
  env.erase("OVK_FORCE_SOFTWARE");
  env["LIBGL_ALWAYS_SOFTWARE"] = "1";
}

const char* name_of(Backend backend) { return backend == Backend::Software ? "Software" : "Gles"; }

bool drawn_with(Backend backend, const std::string& log) {
  if (backend == Backend::Software) return log.find("[ovk] render backend: SOFTWARE") != std::string::npos;
  return log.find("[ovk] render backend: GLES") != std::string::npos && log.find("using SHM") == std::string::npos;
}

// ---- RecordingListener ----

RecordingListener::RecordingListener(fs::path path) : path_(std::move(path)) {
  std::error_code ec;
  fs::remove(path_, ec);
  auto addr = address_of(path_);
  if (!addr) throw std::runtime_error("socket path too long: " + path_.string());
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0 ||
      ::listen(fd_, 64) != 0 || ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    const std::string e = std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw std::runtime_error("cannot listen at " + path_.string() + ": " + e);
  }
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "recording-sock");
    serve();
  });
}

RecordingListener::~RecordingListener() {
  if (stop_pipe_[1] >= 0) {
    char b = 1;
    [[maybe_unused]] auto n = ::write(stop_pipe_[1], &b, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int fd : {fd_, stop_pipe_[0], stop_pipe_[1]})
    if (fd >= 0) ::close(fd);
  std::error_code ec;
  fs::remove(path_, ec);
}

void RecordingListener::serve() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    Fd conn(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (conn.get() < 0) continue;
    // One peer at a time, as the shell sends one notice per connection; a peer that never closes
    // its side is cut off after a while so the next one is heard.
    Connection c;
    const auto end = bench::deadline_in(5s);
    for (;;) {
      pollfd p[2] = {{conn.get(), POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      int r = ::poll(p, 2, remaining_ms(end));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || p[1].revents) break;
      char buf[4096];
      ssize_t n = ::read(conn.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        c.ended = n == 0;
        break;
      }
      c.bytes.append(buf, static_cast<std::size_t>(n));
    }
    std::lock_guard lock(mutex_);
    connections_.push_back(std::move(c));
  }
}

std::vector<RecordingListener::Connection> RecordingListener::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::vector<std::string> RecordingListener::texts() const {
  std::vector<std::string> out;
  for (auto& c : connections()) out.push_back(c.bytes);
  return out;
}

bool RecordingListener::wait_for(const std::function<bool(const std::vector<Connection>&)>& done,
                                 std::chrono::milliseconds deadline) const {
  const auto end = bench::deadline_in(deadline);
  for (;;) {
    if (done(connections())) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

bool RecordingListener::wait_for_text(const std::string& bytes, std::chrono::milliseconds deadline) const {
  return wait_for(
      [&](const std::vector<Connection>& cs) {
        for (auto& c : cs)
          if (c.bytes == bytes) return true;
        return false;
      },
      deadline);
}

// ---- fixtures ----

std::vector<FixtureApp> generated_apps(std::size_t count) {
  std::vector<FixtureApp> apps;
  apps.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char n[24];
    std::snprintf(n, sizeof n, "%04zu", i);
    // Colours spread over the hue circle so neighbouring icons differ.
    const auto r = static_cast<std::uint32_t>((i * 53) % 256), g = static_cast<std::uint32_t>((i * 97) % 256),
               b = static_cast<std::uint32_t>((i * 151) % 256);
    apps.push_back({.id = std::string("app-") + n,
                    .name = std::string("Application ") + n,
                    .exec = "true",
                    .colour = (r << 24) | (g << 16) | (b << 8) | 0xff});
  }
  return apps;
}

std::string full_home_pages(std::size_t pages) {
  std::string t;
  std::size_t app = 0;
  for (std::size_t page = 0; page < pages; ++page) {
    t += "\n[[mobile.pages]]\n";
    for (std::uint32_t row = 0; row < 6; ++row)
      for (std::uint32_t col = 0; col < 5; ++col) {
        char id[24];
        std::snprintf(id, sizeof id, "app-%04zu", app++);
        t += "\n[[mobile.pages.items]]\ntype = \"app\"\napp_id = \"" + std::string(id) + ".desktop\"\ncell = [" +
             std::to_string(col) + ", " + std::to_string(row) + "]\n";
      }
  }
  return t;
}

std::string solid_png(std::uint32_t w, std::uint32_t h, std::uint32_t rgba) {
  std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<std::uint8_t>(rgba >> 24);
    pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
    pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
    pixels[i + 3] = static_cast<std::uint8_t>(rgba);
  }
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = w;
  ihdr.height = h;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  if (spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
    return {};
  std::size_t len = 0;
  int err = 0;
  std::unique_ptr<void, decltype(&std::free)> buf(spng_get_png_buffer(ctx.get(), &len, &err), std::free);
  if (!buf || err != 0) return {};
  return std::string(static_cast<const char*>(buf.get()), len);
}

// ---- ShellSession ----

namespace {
bench::Sway::Options sway_options(const ShellSession::Options& o) {
  char bg[64];
  std::snprintf(bg, sizeof bg, "output * bg #%06x solid_color\n", kSwayBackground >> 8);
  bench::Sway::Options s{.width = o.width, .height = o.height, .extra_config = bg + o.sway_config, .outputs = o.outputs};
#ifdef OVK_INPUT_PRELOAD
  if (o.input_devices) s.preload = OVK_INPUT_PRELOAD;
#endif
  return s;
}
}  // namespace

ShellSession::ShellSession(Options options)
    : options_(std::move(options)),
      dir_(bench::make_temp_dir("halvoris-e2e")),
      sway_(bench::Sway::start(sway_options(options_))) {
  write_fixture(dir_, options_.settings, options_.apps, options_.fake_tools);

  // swaybg paints the background a moment after sway is up; probes made before it would see sway's
  // default grey instead.
  {
    const std::string shot = (dir_ / "sway-background.png").string();
    bool painted = false;
    for (auto end = bench::deadline_in(10s); !painted && Clock::now() < end;) {
      if (sway_.screenshot(shot)) {
        auto png = bench::read_png(shot);
        painted = png && png->width > 0 && !shows_a_surface(shot) &&
                  bench::near(png->at(png->width / 2, png->height / 2),
                              {static_cast<std::uint8_t>(kSwayBackground >> 24),
                               static_cast<std::uint8_t>(kSwayBackground >> 16),
                               static_cast<std::uint8_t>(kSwayBackground >> 8), 255},
                              12);
      }
      if (!painted) std::this_thread::sleep_for(50ms);
    }
    if (!painted) throw std::runtime_error("sway's background never showed");
  }

  const bench::Env client = sway_.client_env();
  env = fixture_env(client, dir_, options_.themes_dir);
  use_backend(env, options_.backend);
  if (options_.session_bus) {
    bus_ = bench::Process::start({.argv = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"},
                                  .log_dir = dir_.string()});
    if (!bus_.wait_out("\n", 10s)) throw std::runtime_error("the private session bus did not start");
    std::string address = bus_.out();
    env["DBUS_SESSION_BUS_ADDRESS"] = address.substr(0, address.find('\n'));
  }

  const fs::path runtime = client.at("XDG_RUNTIME_DIR");
  if (options_.compositor_listener)
    compositor_ = std::make_unique<RecordingListener>(runtime / ("quarn-" + client.at("WAYLAND_DISPLAY") + ".sock"));
  if (options_.session_listener) {
    login_manager_ = std::make_unique<RecordingListener>(dir_ / "login-manager.sock");
    env["LOGINMANAGER_SESSION_SOCK"] = login_manager_->path().string();
  }
}

ShellSession::~ShellSession() {
  shell_.stop();
  compositor_.reset();
  login_manager_.reset();
  bus_.stop();
  sway_.stop();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

bench::Process& ShellSession::start(Launch launch) {
  shell_.stop();
  // A socket left by the run before would pass for this run's.
  std::error_code ec;
  fs::remove(shell_socket(), ec);
  bench::Env e = env;
  for (const auto& u : launch.unset) e.erase(u);
  for (const auto& [k, v] : launch.env) e[k] = v;
  std::vector<std::string> argv = launch.wrapper;
  argv.push_back(launch.program.empty() ? std::string(HALVORIS_BIN) : launch.program);
  argv.insert(argv.end(), launch.args.begin(), launch.args.end());
  shell_ = bench::Process::start({.argv = argv, .env = e, .clean_env = true, .log_dir = dir_.string()});
  return shell_;
}

bool ShellSession::wait_log(const std::string& needle, std::chrono::milliseconds deadline) const {
  const auto end = bench::deadline_in(deadline);
  for (;;) {
    if (log().find(needle) != std::string::npos) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

bool ShellSession::wait_running(std::chrono::milliseconds deadline) const {
  const auto end = bench::deadline_in(deadline);
  const fs::path path = shell_socket();
  for (;;) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

bool ShellSession::wait_quiet(std::chrono::milliseconds deadline, std::chrono::milliseconds still) {
  const auto end = bench::deadline_in(deadline);
  std::size_t last = commits_in(shell_.err());
  auto since = Clock::now();
  while (Clock::now() < end) {
    std::this_thread::sleep_for(50ms);
    const std::size_t now = commits_in(shell_.err());
    if (now != last) {
      last = now;
      since = Clock::now();
    } else if (now != 0 && Clock::now() - since >= still) {
      return true;
    }
  }
  return false;
}

bool ShellSession::wait_drawn_at_scale(int scale, std::chrono::milliseconds deadline) const {
  const std::string wanted = std::to_string(scale);
  const auto end = bench::deadline_in(deadline);
  do {
    std::vector<std::string> scaled;  // surfaces given the scale, waiting for their commit
    for (const ProtocolEvent& e : protocol_events(shell_.err())) {
      if (!e.request) continue;
      if (e.name == "set_buffer_scale" && e.args == wanted) scaled.push_back(e.object);
      if (e.name == "commit" && std::find(scaled.begin(), scaled.end(), e.object) != scaled.end()) return true;
    }
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < end);
  return false;
}

void ShellSession::write_settings(const std::string& text) const { write_text(settings_path(), text); }

fs::path ShellSession::shell_socket() const {
  const auto client = sway_.client_env();
  return fs::path(client.at("XDG_RUNTIME_DIR")) / ("halvoris-" + client.at("WAYLAND_DISPLAY") + ".sock");
}

bool ShellSession::request(const std::string& line, std::chrono::milliseconds deadline) const {
  const auto end = bench::deadline_in(deadline);
  const fs::path path = shell_socket();
  auto addr = address_of(path);
  if (!addr) return false;
  // The socket exists once the shell's loop has started; until then a connect is refused.
  for (;;) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) == 0) {
      const std::string bytes = line + "\n";
      std::size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = ::send(fd.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
      }
      ::shutdown(fd.get(), SHUT_WR);
      // The shell closes the connection once the request is taken; it never writes back.
      for (;;) {
        pollfd p{fd.get(), POLLIN, 0};
        int r = ::poll(&p, 1, remaining_ms(end));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[64];
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0 && errno != EINTR) return true;  // reset by the peer: closed too
      }
    }
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

std::optional<int> ShellSession::terminate(std::chrono::milliseconds deadline) {
  shell_.signal(SIGTERM);
  return shell_.wait(deadline);
}

bool ShellSession::put_background_beneath_shell() const {
  // The toolkit names its render back-end at the first paint, which the main surface gets once sway has
  // configured it: a background client started before then could be older and lie above it for good.
  if (!wait_log("[ovk] render backend: ", 20s)) return false;
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%06x", kSwayBackground >> 8);
  return sway_.swaymsg({"output", "*", "bg", colour, "solid_color"}).status == 0;
}

std::string ShellSession::screenshot(const std::string& name, const std::string& output) const {
  fs::create_directories(HALVORIS_E2E_OUT);
  const std::string path = std::string(HALVORIS_E2E_OUT) + "/" + name + ".png";
  return sway_.screenshot(path, output) ? path : std::string{};
}

std::string ShellSession::fake_tool_log() const { return bench::read_file((dir_ / "fake-tool.log").string()); }

bool ShellSession::wait_fake_tool(const std::string& needle, std::chrono::milliseconds deadline) const {
  const auto end = bench::deadline_in(deadline);
  for (;;) {
    if (fake_tool_log().find(needle) != std::string::npos) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

bool shows_a_surface(const std::string& png_path) {
  auto png = bench::read_png(png_path);
  if (!png) return false;
  std::size_t lit = 0, samples = 0;
  for (std::uint32_t y = 0; y < png->height; y += 16) {
    for (std::uint32_t x = 0; x < png->width; x += 16) {
      const bench::Rgba p = png->at(x, y);
      const bench::Rgba sway{static_cast<std::uint8_t>(kSwayBackground >> 24),
                             static_cast<std::uint8_t>(kSwayBackground >> 16),
                             static_cast<std::uint8_t>(kSwayBackground >> 8), 255};
      lit += !bench::near(p, sway, 12);
      ++samples;
    }
  }
  return samples > 0 && lit * 2 > samples;
}

namespace {
// utime + stime of one /proc stat line, in seconds.
std::optional<double> cpu_of_stat(const std::string& stat) {
  // The command name is in parentheses and may hold spaces; the fields after it are plain.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  std::uint64_t utime = 0, stime = 0;
  // Fields 3 onwards; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}
}  // namespace

std::optional<ProcessUsage> usage_of(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  auto cpu = cpu_of_stat(bench::read_file(base + "/stat"));
  if (!cpu) return std::nullopt;
  ProcessUsage u;
  u.cpu_seconds = *cpu;
  std::istringstream status(bench::read_file(base + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) u.rss_kib = std::stoull(line.substr(6));
    if (line.rfind("RssAnon:", 0) == 0) u.anon_kib = std::stoull(line.substr(8));
    if (line.rfind("RssShmem:", 0) == 0) u.shm_kib = std::stoull(line.substr(9));
  }
  return u;
}

std::map<std::string, double> thread_cpu_of(pid_t pid) {
  std::map<std::string, double> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::string name = bench::read_file((task.path() / "comm").string());
    while (!name.empty() && name.back() == '\n') name.pop_back();
    if (auto cpu = cpu_of_stat(bench::read_file((task.path() / "stat").string()))) out[name] += *cpu;
  }
  return out;
}

std::size_t open_descriptors_of(pid_t pid) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    ++n;
  }
  return n;
}

}  // namespace halvoris::e2e
