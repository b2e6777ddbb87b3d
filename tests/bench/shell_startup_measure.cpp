// Measures the real shell on headless sway: the time from process start to the readiness byte (sent
// right after the first frame) with generated applications, the resident memory after the first frame,
// and the CPU the shell takes while nothing moves. It prints figures; it judges nothing.
//
//   build/tests/e2e/shell/halvoris-startup-measure [--apps N] [--runs N] [--idle-seconds N] [--log] [WxH ...]
//
// Defaults: 300 applications, 5 runs per size, 20 s idle, sizes 720x1440 and 1080x2340. Run it as root
// (the bench's sway runs as its own user), on a quiet machine.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "shell_session.hpp"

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
  bool log = false;  // print the shell's log of each size's last run
  std::vector<Size> sizes;
};

bool parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--log") {
      s.log = true;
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
