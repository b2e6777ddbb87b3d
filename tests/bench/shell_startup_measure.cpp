// Measures the real shell on headless sway: the time from process start to the readiness byte (sent
// right after the first frame) with generated applications, the resident memory after the first frame,
// and the CPU the shell takes while nothing moves. It prints figures; it judges nothing.
//
//   build/tests/e2e/shell/halvoris-startup-measure [--apps N] [--runs N] [--idle-seconds N] [--log]
//       [--pages N] [--gles] [--wrap 'PROGRAM ARGS'] [--memory] [--icons DIR] [WxH ...]
//
// Defaults: 300 applications, 5 runs per size, 20 s idle, sizes 720x1440 and 1080x2340, the first-run
// settings (an empty home page), the software canvas. --pages fills that many home pages and a four-item
// dock with the applications; --gles draws through EGL on Mesa's software rasteriser; --wrap runs the
// shell under another program (for example 'strace -f -c -o /tmp/calls'), its words split at spaces;
// --icons gives the applications the PNG files of DIR in turn instead of opaque squares (for example
// /usr/share/icons/Adwaita/48x48/legacy: real icons, with transparent edges, of the size its name says).
// With --memory the last run of each size also prints where the memory is 3 s after the first frame
// (/proc/PID/smaps, by mapping) and again 3 s after every overlay was opened and closed once through
// the shell's socket (MEASURE_PAUSE set in the environment holds 15 s after each of those readings,
// time to attach a debugger). Run it as root (the bench's sway runs as its own user), on a quiet machine.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config.hpp"
#include "config/writer.hpp"
#include "homescreen/view/geometry.hpp"
#include "measure_args.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using halvoris::e2e::ShellSession;

using Size = bench::ScreenSize;

struct Settings {
  std::size_t apps = 300;
  int runs = 5;
  int idle_seconds = 20;
  bool log = false;     // print the shell's log of each size's last run
  bool memory = false;  // print the memory breakdown of each size's last run
  std::size_t pages = 0;
  bool gles = false;
  std::vector<std::string> wrapper;
  std::string icons;
  std::vector<Size> sizes;
};

// `pages` full pages of the portrait grid at the size and a four-item dock, filled with the generated
// applications in order; none for the first-run settings.
std::optional<std::string> home_settings(const Settings& s, Size size,
                                         const std::vector<halvoris::e2e::FixtureApp>& apps) {
  if (s.pages == 0) return std::nullopt;
  auto cfg = halvoris::config::ShellConfig::first_run();
  cfg.dock.items.clear();
  cfg.mobile.pages.clear();
  std::size_t next = 0;
  auto id = [&] { return apps.empty() ? std::string("none.desktop") : apps[next++ % apps.size()].id + ".desktop"; };
  for (int i = 0; i < 4; ++i) cfg.dock.items.push_back(halvoris::config::DockItem::app(id()));
  const auto m = halvoris::homescreen::view::grid_metrics(static_cast<std::uint32_t>(size.width),
                                                          static_cast<std::uint32_t>(size.height), false, 1.0f);
  for (std::size_t p = 0; p < s.pages; ++p) {
    auto& page = cfg.mobile.pages.emplace_back();
    for (std::uint32_t row = 0; row < m.rows; ++row)
      for (std::uint32_t col = 0; col < m.columns; ++col)
        page.items.push_back(halvoris::config::GridItem::app(id(), {col, row}));
  }
  return halvoris::config::writer::serialize(cfg);
}

bool parse(int argc, char** argv, Settings& s) {
  std::string wrapper;
  const bench::Option options[] = {
      {"--log", &s.log},
      {"--memory", &s.memory},
      {"--gles", &s.gles},
      {"--icons", &s.icons},
      {"--wrap", &wrapper},
      {"--apps", bench::Count{0, [&](long n) { s.apps = static_cast<std::size_t>(n); }}},
      {"--runs", bench::Count{0, [&](long n) { s.runs = static_cast<int>(std::max(1L, n)); }}},
      {"--idle-seconds", bench::Count{0, [&](long n) { s.idle_seconds = static_cast<int>(n); }}},
      {"--pages", bench::Count{0, [&](long n) { s.pages = static_cast<std::size_t>(n); }}},
  };
  if (!bench::parse_args(argc, argv, options, &s.sizes)) return false;
  if (!wrapper.empty()) s.wrapper = bench::words_of(wrapper);
  if (s.sizes.empty()) s.sizes = {{720, 1440}, {1080, 2340}};
  return true;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The totals of /proc/PID/smaps_rollup and the resident and anonymous kilobytes of each mapping of
// /proc/PID/smaps, the nameless heap mappings summed by size class so that the big pixel buffers stand out.
void print_memory(pid_t pid, const char* when) {
  std::printf("  memory of pid %d %s:\n", static_cast<int>(pid), when);
  {
    std::ifstream roll("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(roll, line);)
      for (const char* key : {"Rss:", "Pss_Anon:", "Pss_File:", "Pss_Shmem:", "Private_Dirty:", "Anonymous:"})
        if (line.rfind(key, 0) == 0) std::printf("    %s\n", line.c_str());
  }
  struct Sum {
    std::uint64_t rss = 0, anon = 0;
    int count = 0;
  };
  std::map<std::string, Sum> sums;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string name, range;
  std::uint64_t size_kib = 0;
  std::vector<std::string> big;  // each anonymous mapping of 1 MiB or more resident
  for (std::string line; std::getline(smaps, line);) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    if (first.find('-') != std::string::npos && first.back() != ':') {
      range = first;
      std::string perms, offset, dev, inode;
      in >> perms >> offset >> dev >> inode;
      name.clear();  // an anonymous mapping has no name
      std::getline(in >> std::ws, name);
      if (const auto slash = name.rfind('/'); slash != std::string::npos && name.front() == '/')
        name = name.substr(slash + 1);
      continue;
    }
    std::uint64_t kib = 0;
    in >> kib;
    if (first == "Size:") size_kib = kib;
    std::string key = name;
    if (key.empty()) key = size_kib >= 4096 ? "[anon >= 4 MiB]" : size_kib >= 256 ? "[anon 256 KiB-4 MiB]" : "[anon small]";
    if (first == "Rss:") {
      sums[key].rss += kib;
      ++sums[key].count;
    }
    if (first == "Anonymous:") {
      sums[key].anon += kib;
      if (kib >= 1024) big.push_back(range + " " + std::to_string(size_kib) + " kB, " + std::to_string(kib) + " kB anon");
    }
  }
  std::vector<std::pair<std::string, Sum>> rows(sums.begin(), sums.end());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.rss > b.second.rss; });
  for (const auto& [key, sum] : rows)
    if (sum.rss >= 512)
      std::printf("    %8.1f MiB rss %8.1f MiB anon  %3d x %s\n", static_cast<double>(sum.rss) / 1024.0,
                  static_cast<double>(sum.anon) / 1024.0, sum.count, key.c_str());
  if (std::getenv("MEASURE_MAPPINGS"))
    for (const std::string& b : big) std::printf("      %s\n", b.c_str());
  std::fflush(stdout);
}

// Opens and closes every overlay the socket can reach, each after the previous one has gone.
void cycle_overlays(ShellSession& session) {
  auto pause = [] { std::this_thread::sleep_for(1500ms); };
  for (const char* action : {"toggle_launcher", "open_quick_settings", "toggle_calendar"}) {
    session.request(std::string(R"({"action":")") + action + R"("})");
    pause();
    session.request(std::string(R"({"action":")") + action + R"("})");
    pause();
  }
  // The power menu goes with the home screen's action, as in the overlay memory test.
  session.request(R"({"action":"show_power_menu"})");
  pause();
  session.request(R"({"action":"show_homescreen"})");
  pause();
}

// The PNG files of `dir` that are not symbolic, in name order, and the size that the folder's name
// (such as "96x96") gives them; 48 when it names none.
bool use_icons(const std::string& dir, std::vector<halvoris::e2e::FixtureApp>& apps) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && name.find("symbolic") == std::string::npos) files.push_back(entry.path());
  }
  if (files.empty()) return false;
  std::sort(files.begin(), files.end());
  int size = 48;
  for (const auto& part : fs::path(dir))
    if (int w = 0, h = 0; std::sscanf(part.c_str(), "%dx%d", &w, &h) == 2 && w == h && w > 0) size = w;
  for (std::size_t i = 0; i < apps.size(); ++i) {
    std::ifstream in(files[i % files.size()], std::ios::binary);
    apps[i].icon_png.assign(std::istreambuf_iterator<char>(in), {});
    apps[i].icon_size = size;
  }
  return true;
}

int measure(const Settings& settings, Size size) {
  auto apps = halvoris::e2e::generated_apps(settings.apps);
  if (!settings.icons.empty() && !use_icons(settings.icons, apps)) {
    std::fprintf(stderr, "no PNG icons in %s\n", settings.icons.c_str());
    return 1;
  }
  auto home = home_settings(settings, size, apps);
  ShellSession session({.width = size.width,
                        .height = size.height,
                        .settings = std::move(home),
                        .apps = std::move(apps),
                        .session_listener = true,
                        .session_bus = true});
  if (settings.gles) {
    session.env.erase("OVK_FORCE_SOFTWARE");
    session.env["LIBGL_ALWAYS_SOFTWARE"] = "1";
  }
  const char* canvas = settings.gles ? "GLES" : "software";
  std::vector<double> times, rss, cpu, loop_cpu;
  for (int run = 0; run < settings.runs; ++run) {
    const std::size_t before = session.login_manager().connections().size();
    const auto start = Clock::now();
    session.start({.wrapper = settings.wrapper});
    if (!session.login_manager().wait_for([&](const auto& cs) { return cs.size() > before; }, 30s)) {
      std::fprintf(stderr, "no readiness byte within 30 s:\n%s\n", session.log().c_str());
      return 1;
    }
    times.push_back(ms(Clock::now() - start));
    if (auto u = halvoris::e2e::usage_of(session.pid())) {
      rss.push_back(static_cast<double>(u->rss_kib) / 1024.0);
      cpu.push_back(u->cpu_seconds * 1000.0);
    }
    // The loop thread keeps the program's name; on a loaded machine its CPU time tells the work done
    // before the first frame better than the time that passed.
    const auto threads = halvoris::e2e::thread_cpu_of(session.pid());
    if (auto it = threads.find("halvoris"); it != threads.end()) loop_cpu.push_back(it->second * 1000.0);

    const bool last = run + 1 == settings.runs;
    if (last) {
      std::printf("%dx%d: CPU by thread at the first frame of the last run:", size.width, size.height);
      for (const auto& [name, seconds] : threads) std::printf(" %s %.0f ms", name.c_str(), seconds * 1000.0);
      std::printf("\n");
    }
    if (last && settings.memory) {
      std::this_thread::sleep_for(3s);
      print_memory(session.pid(), "3 s after the first frame");
      if (std::getenv("MEASURE_PAUSE")) std::this_thread::sleep_for(15s);
      cycle_overlays(session);
      // The same pause as after the first frame: the shell gives its spare buffers back once nothing
      // has been drawn for a moment.
      std::this_thread::sleep_for(3s);
      print_memory(session.pid(), "3 s after every overlay was opened and closed once");
      if (std::getenv("MEASURE_PAUSE")) std::this_thread::sleep_for(15s);
    }
    if (last && settings.idle_seconds > 0) {
      // Let the start-up work that follows the first frame (icon prewarming, workers) finish first.
      std::this_thread::sleep_for(2s);
      auto a = halvoris::e2e::usage_of(session.pid());
      auto threads_a = halvoris::e2e::thread_cpu_of(session.pid());
      std::this_thread::sleep_for(std::chrono::seconds(settings.idle_seconds));
      auto b = halvoris::e2e::usage_of(session.pid());
      for (const auto& [name, cpu] : halvoris::e2e::thread_cpu_of(session.pid())) {
        const double used = cpu - (threads_a.count(name) ? threads_a[name] : 0.0);
        if (used > 0) std::printf("  thread %s: %.2f s\n", name.c_str(), used);
      }
      if (a && b) {
        const double cpu = b->cpu_seconds - a->cpu_seconds;
        std::printf("%dx%d: idle CPU over %d s: %.2f s of CPU (%.2f %% of one core)\n", size.width, size.height,
                    settings.idle_seconds, cpu, 100.0 * cpu / settings.idle_seconds);
        std::printf("%dx%d: VmRSS %d s after the first frame: %.1f MiB\n", size.width, size.height,
                    settings.idle_seconds + 2, static_cast<double>(b->rss_kib) / 1024.0);
      }
    }
    if (last && settings.log) std::printf("%s", session.log().c_str());
    if (session.terminate() != 0) {
      std::fprintf(stderr, "the shell did not end with status 0:\n%s\n", session.log().c_str());
      return 1;
    }
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%dx%d, %zu apps, %zu pages, %s: process start to first frame: median %.1f ms (min %.1f, max %.1f) "
              "over %d runs\n",
              size.width, size.height, settings.apps, settings.pages, canvas, sorted[sorted.size() / 2],
              sorted.front(), sorted.back(), settings.runs);
  auto report_cpu = [&](std::vector<double>& v, const char* what) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::printf("%dx%d, %zu apps, %zu pages, %s: CPU of %s at the first frame: median %.1f ms (min %.1f, max %.1f)\n",
                size.width, size.height, settings.apps, settings.pages, canvas, what, v[v.size() / 2], v.front(),
                v.back());
  };
  report_cpu(loop_cpu, "the loop thread");
  report_cpu(cpu, "all threads");
  if (!rss.empty()) {
    std::sort(rss.begin(), rss.end());
    std::printf("%dx%d, %zu apps, %zu pages, %s: VmRSS after the first frame: median %.1f MiB (min %.1f, max %.1f)\n",
                size.width, size.height, settings.apps, settings.pages, canvas, rss[rss.size() / 2], rss.front(),
                rss.back());
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: %s [--apps N] [--runs N] [--idle-seconds N] [--log] [--pages N] [--gles] [--wrap CMD] "
                 "[--memory] [--icons DIR] [WxH ...]\n",
                 argv[0]);
    return 2;
  }
  // Children of the shell that outlive it come back here to be reaped.
  bench::become_subreaper();
  for (const Size& s : settings.sizes)
    if (int rc = measure(settings, s); rc != 0) return rc;
  return 0;
}
