// The shell's own home screen with 300 applications: building the main view from the state, and
// building, laying out and painting it on the software canvas at 1080 × 2340; and the shell itself
// started on the bench's headless sway, timed from the process start to the readiness byte it sends
// after its first frame, with its resident memory then.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "config.hpp"
#include "draw/layout.hpp"
#include "homescreen/view/geometry.hpp"
#include "ovk/render/canvas.hpp"
#include "ovk/render/length.hpp"
#include "state.hpp"

#if defined(HOME_BENCH_SWAY)
#include "process.hpp"
#include "sway.hpp"
#endif

namespace {

namespace fs = std::filesystem;
// Measures the home screen from generated files in two ways: through a shell object in this
// process and, when HOME_BENCH_SWAY is defined, as a program it starts. Fixture writes the
// entries, icons and settings, and vars_map() names their directories for both, by way of env() in
// the first case and the child's environment in the second. The in-process benchmarks build the
// view once before timing; the other has its socket listening before it starts the shell.
constexpr std::size_t kApps = 300;

// 300 desktop entries with small SVG icons of their own colour, under `data/applications` and
// `icons/`, and a settings file placing them on pages of the grid for w × h with four in the dock.
struct Fixture {
  fs::path root;

  Fixture(std::uint32_t w, std::uint32_t h) {
    root = fs::temp_directory_path() / ("halvoris-home-bench-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(w) + "x" + std::to_string(h));
    fs::remove_all(root);
    fs::create_directories(root / "data" / "applications");
    fs::create_directories(root / "icons");
    fs::create_directories(root / "config" / "tolvo");
    fs::create_directories(root / "home");
    fs::create_directories(root / "state");
    fs::create_directories(root / "cache");
    for (std::size_t i = 0; i < kApps; ++i) {
      const std::string id = "bench" + std::to_string(i);
      const auto icon = root / "icons" / (id + ".svg");
      // Hues advance by 37 degrees: icon 10 gets 370 % 360 = 10. As 37 and 360 share no factor,
      // the 300 colours all differ.
      std::ofstream(icon) << "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
                          << "<rect x='2' y='2' width='44' height='44' rx='10' fill='hsl(" << (i * 37) % 360
                          << ",70%,50%)'/><circle cx='24' cy='24' r='10' fill='white'/></svg>\n";
      std::ofstream(root / "data" / "applications" / (id + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=App " << i << "\nExec=true\nIcon=" << icon.string() << "\n";
    }
    config(w, h).save(env()).value();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  [[nodiscard]] halvoris::config::ShellConfig config(std::uint32_t w, std::uint32_t h) const {
    auto cfg = halvoris::config::ShellConfig::first_run();
    cfg.dock.items.clear();
    cfg.mobile.pages.clear();
    for (std::size_t i = 0; i < 4; ++i)
      cfg.dock.items.push_back(halvoris::config::DockItem::app("bench" + std::to_string(i) + ".desktop"));
    const auto m = halvoris::homescreen::view::grid_metrics(w, h, w > h, 1.0f);
    const std::size_t per_page = std::size_t(m.columns) * m.rows;
    // Apps 0 to 3 are in the dock, and the rest fill the pages row by row. On a grid of 4 columns
    // and 6 rows, for example, app 30 has k = 26, so it takes slot 2 of the second page: column 2,
    // row 0. k = 0 opens the first page, so back() has one to return from the start.
    for (std::size_t i = 4; i < kApps; ++i) {
      const std::size_t k = i - 4;
      if (k % per_page == 0) cfg.mobile.pages.emplace_back();
      const auto slot = static_cast<std::uint32_t>(k % per_page);
      cfg.mobile.pages.back().items.push_back(halvoris::config::GridItem::app(
          "bench" + std::to_string(i) + ".desktop", {slot % m.columns, slot / m.columns}));
    }
    return cfg;
  }

  [[nodiscard]] halvoris::config::xdg::Environment env() const {
    auto vars = vars_map();
    // The callbacks hold their own copies of the strings and do not refer to the Fixture object,
    // though the directories they name go when it does. A name outside the list gives nullopt; the
    // real environment is not asked.
    return halvoris::config::xdg::Environment{
        [vars](std::string_view name) -> std::optional<std::string> {
          for (const auto& [k, v] : vars)
            if (k == name) return v;
          return std::nullopt;
        },
        [home = (root / "home").string()] { return std::optional<std::string>(home); },
        "/",
    };
  }

  // XDG_DATA_DIRS names a directory the constructor does not make. Under the XDG rules an unset
  // variable would mean /usr/local/share and /usr/share, and so the machine's own applications.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> vars_map() const {
    return {{"HOME", (root / "home").string()},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_DATA_DIRS", (root / "nodata").string()},
            {"XDG_STATE_HOME", (root / "state").string()},
            {"XDG_CACHE_HOME", (root / "cache").string()}};
  }
};

// The shell's state for the fixture at w × h, with its icons in the cache at the grid's size.
std::unique_ptr<halvoris::Halvoris> shell_state(const Fixture& f, std::uint32_t w, std::uint32_t h) {
  ovk::render::set_ui_scale(1.0f);
  halvoris::state::Options options;
  options.platform.env = f.env();
  options.start_workers = false;
  auto s = halvoris::Halvoris::create(f.config(w, h), std::move(options));
  // The size is set first, so the view below is built for w × h.
  s->resized(w, h);
  (void)s->view();  // loads every icon the first page and the dock show
  return s;
}

void BM_HomeViewBuild(benchmark::State& state) {
  // Declared before the shell and so destroyed after it, which keeps the icon files in place while
  // the shell exists.
  Fixture f(1080, 2340);
  auto s = shell_state(f, 1080, 2340);
  state.counters["apps"] = double(s->launcher.apps.size());
  for (auto _ : state) {
    ovk::Element view = s->view();
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_HomeViewBuild)->Unit(benchmark::kMicrosecond);

void BM_HomeViewFrame(benchmark::State& state) {
  Fixture f(1080, 2340);
  auto s = shell_state(f, 1080, 2340);
  ovk::render::Canvas canvas{ovk::render::SoftwareCanvas(1080, 2340)};
  ovk::draw::SurfaceLayout layout;
  // Each frame creates its context from the layout the previous one committed, and the commit uses
  // up the context, so a new one is needed every time.
  auto frame = [&] {
    const ovk::Element view = s->view();
    auto ctx = ovk::draw::layout::LayoutCtx::create(layout, std::nullopt, std::nullopt, std::nullopt, false);
    ovk::draw::layout::paint_element(view, canvas, ovk::Rect{0, 0, 1080, 2340}, ctx, 0);
    std::move(ctx).commit(layout, std::nullopt, std::nullopt, std::nullopt);
  };
  frame();  // glyphs and image preparation are first-frame costs
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(canvas.software()->pixels().data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HomeViewFrame)->Unit(benchmark::kMillisecond);

#if defined(HOME_BENCH_SWAY)

using Clock = std::chrono::steady_clock;

std::optional<long> status_kb(pid_t pid, const std::string& field) {
  // A line such as "VmRSS: 51200 kB" gives 51200, since stol skips the blanks and stops at the
  // unit. A process that has gone has no file, and the result is nullopt.
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return std::nullopt;
}

// A listening stream socket standing in for the login manager's readiness socket.
class ReadyListener {
 public:
  // The path is unlinked first because bind fails on one that exists. If the socket cannot be set
  // up, fd_ stays -1 and wait() returns false at once.
  explicit ReadyListener(std::string path) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd_, 4) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ReadyListener() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  // True once a connection delivered the byte 0x01 before the deadline.
  bool wait(Clock::time_point deadline) {
    while (fd_ >= 0 && Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      // The cast drops fractions, so 0.4 ms left becomes 0 and poll would return immediately; the
      // floor of 1 makes it sleep. A timeout or an interrupted call goes back to the deadline
      // test.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      pollfd q{c, POLLIN, 0};
      char byte = 0;
      // read runs only once poll has reported the connection ready, so a silent client holds the
      // loop for two seconds at most, a limit separate from the deadline. A close without data or
      // a different byte counts as no answer, and the loop waits for another connection.
      const bool got = ::poll(&q, 1, 2000) > 0 && ::read(c, &byte, 1) == 1 && byte == 0x01;
      ::close(c);
      if (got) return true;
    }
    return false;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

void BM_ShellFirstFrame(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
  bench::become_subreaper();
  Fixture f(w, h);
  auto sway = bench::Sway::start({.width = int(w), .height = int(h)});
  bench::Env env = sway.client_env();
  for (const auto& [k, v] : f.vars_map()) env[k] = v;
  env["OVK_FORCE_SOFTWARE"] = "1";
  env["OVK_THEMES_DIR"] = OVK_SOURCE_DIR "/themes";
  env["NO_COLOR"] = "1";
  env["QUARN_MOBILE"] = "1";
  const std::string ready = (f.root / "ready.sock").string();
  env["LOGINMANAGER_SESSION_SOCK"] = ready;
  double rss_kb = 0;
  for (auto _ : state) {
    // Listening starts before the shell does, so its connection cannot come too early. A new
    // listener each time also discards connections left in the last one's queue.
    ReadyListener listener(ready);
    const auto start = Clock::now();
    // libwayland prefers an inherited WAYLAND_SOCKET to WAYLAND_DISPLAY, so it is removed to let
    // the display name decide.
    auto shell = bench::Process::start({.argv = {HALVORIS_BIN}, .env = env, .unset = {"WAYLAND_SOCKET"}});
    const bool seen = listener.wait(start + std::chrono::seconds(20));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!seen) {
      state.SkipWithError(("no first frame: " + shell.err()).c_str());
      break;
    }
    // Read before stop(), while /proc still lists the process; the counter ends up with the last
    // successful run's figure.
    rss_kb = double(status_kb(shell.pid(), "VmRSS").value_or(0));
    state.SetIterationTime(elapsed);
    shell.stop();
  }
  state.counters["rss_MB"] = rss_kb / 1024;
}
// With manual time only the value passed to SetIterationTime counts, which leaves out the fixture,
// the start of sway and the shell's shutdown.
BENCHMARK(BM_ShellFirstFrame)
    ->Args({720, 1440})
    ->Args({1080, 2340})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

#endif

}  // namespace
