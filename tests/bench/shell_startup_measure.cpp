// Measures the real shell on headless sway: the time from process start to the readiness byte (sent
// right after the first frame) with generated applications, the resident memory after the first frame,
// and the CPU the shell takes while nothing moves. It prints figures; it judges nothing.
//
//   build/tests/e2e/shell/halvoris-startup-measure [--apps N] [--runs N] [--idle-seconds N] [--log] [--memory]
//                                                  [WxH ...]
//
// Defaults: 300 applications, 5 runs per size, 20 s idle, sizes 720x1440 and 1080x2340. Run it as root
// (the bench's sway runs as its own user), on a quiet machine. With --memory the last run of each size
// also prints where the memory is 3 s after the first frame (/proc/PID/smaps, by mapping) and again after
// every overlay was opened and closed once through the shell's socket.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell_session.hpp"
#include "virtual_pointer.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using halvoris::e2e::ShellSession;

struct Size {
  int width;
  int height;
};

struct Settings {
  std::size_t apps = 300;
  int runs = 5;
  int idle_seconds = 20;
  bool log = false;     // print the shell's log of each size's last run
  bool memory = false;  // print the memory breakdown of each size's last run
  std::vector<Size> sizes;
};

bool parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--log") {
      s.log = true;
    } else if (a == "--memory") {
      s.memory = true;
    } else if (a == "--apps" || a == "--runs" || a == "--idle-seconds") {
      const char* v = next();
      if (!v) return false;
      const long n = std::strtol(v, nullptr, 10);
      if (n < 0) return false;
      if (a == "--apps") s.apps = static_cast<std::size_t>(n);
      if (a == "--runs") s.runs = static_cast<int>(std::max(1L, n));
      if (a == "--idle-seconds") s.idle_seconds = static_cast<int>(n);
    } else if (int w = 0, h = 0; std::sscanf(a.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      s.sizes.push_back({w, h});
    } else {
      return false;
    }
  }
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
void cycle_overlays(ShellSession& session, Size size) {
  auto pause = [] { std::this_thread::sleep_for(1500ms); };
  for (const char* action : {"toggle_launcher", "open_quick_settings", "toggle_calendar"}) {
    session.request(std::string(R"({"action":")") + action + R"("})");
    pause();
    session.request(std::string(R"({"action":")") + action + R"("})");
    pause();
  }
  // The power menu goes with a tap beside its rows.
  session.request(R"({"action":"show_power_menu"})");
  pause();
  auto pointer = bench::VirtualPointer::create(session.sway().client_env(), static_cast<std::uint32_t>(size.width),
                                               static_cast<std::uint32_t>(size.height));
  if (pointer && pointer->move_to(8, size.height / 2.0) && pointer->press() && pointer->release()) {
    pause();
  } else {
    std::printf("  (the power menu stays open: no pointer)\n");
  }
}

int measure(const Settings& settings, Size size) {
  ShellSession session({.width = size.width,
                        .height = size.height,
                        .apps = halvoris::e2e::generated_apps(settings.apps),
                        .session_listener = true,
                        .session_bus = true});
  std::vector<double> times, rss;
  for (int run = 0; run < settings.runs; ++run) {
    const std::size_t before = session.login_manager().connections().size();
    const auto start = Clock::now();
    session.start();
    if (!session.login_manager().wait_for([&](const auto& cs) { return cs.size() > before; }, 30s)) {
      std::fprintf(stderr, "no readiness byte within 30 s:\n%s\n", session.log().c_str());
      return 1;
    }
    times.push_back(ms(Clock::now() - start));
    if (auto u = halvoris::e2e::usage_of(session.pid())) rss.push_back(static_cast<double>(u->rss_kib) / 1024.0);

    const bool last = run + 1 == settings.runs;
    if (last && settings.memory) {
      std::this_thread::sleep_for(3s);
      print_memory(session.pid(), "3 s after the first frame");
      if (std::getenv("MEASURE_PAUSE")) std::this_thread::sleep_for(15s);
      cycle_overlays(session, size);
      std::this_thread::sleep_for(1s);
      print_memory(session.pid(), "after every overlay was opened and closed once");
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
  std::printf("%dx%d, %zu apps: process start to first frame: median %.1f ms (min %.1f, max %.1f) over %d runs\n",
              size.width, size.height, settings.apps, sorted[sorted.size() / 2], sorted.front(), sorted.back(),
              settings.runs);
  if (!rss.empty()) {
    std::sort(rss.begin(), rss.end());
    std::printf("%dx%d, %zu apps: VmRSS after the first frame: median %.1f MiB (min %.1f, max %.1f)\n", size.width,
                size.height, settings.apps, rss[rss.size() / 2], rss.front(), rss.back());
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr, "usage: %s [--apps N] [--runs N] [--idle-seconds N] [--log] [WxH ...]\n", argv[0]);
    return 2;
  }
  // Children of the shell that outlive it come back here to be reaped.
  bench::become_subreaper();
  for (const Size& s : settings.sizes)
    if (int rc = measure(settings, s); rc != 0) return rc;
  return 0;
}
