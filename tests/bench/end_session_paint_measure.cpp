// Measures repainting the end-session dialog of the real shell on the test compositor. With more open
// windows than the dialog lists without scrolling (its application list then scrolls inside a clip),
// the power menu's log-out row is pressed; the pointer then goes back and forth between the dialog's
// first two buttons, and each move, a change of the hovered button, repaints the dialog. It prints the
// repaints (the shell's surface commits the compositor saw during the moves), the loop thread's CPU
// time and the time from move to commit per repaint, and the shell's resident and private memory
// before and after. It judges nothing.
//
//   build/tests/e2e/shell/halvoris-endsession-measure [--windows N] [--moves N] [--software] [--shell PATH]
//
// Defaults: 8 windows, 100 moves, the GPU canvas (Mesa's software rasteriser), the shell of this build
// (--shell runs another build of it, to compare: a program file named halvoris). Run it on a quiet machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "measure_args.hpp"
#include "png_probe.hpp"
#include "process.hpp"
#include "sanitizer.hpp"
#include "testcomp_session.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using halvoris::e2e::Backend;
using halvoris::e2e::ShellOnTestComp;

struct Settings {
  int windows = 8;
  int moves = 100;
  bool software = false;
  std::string shell = HALVORIS_BIN;
};

bool parse(int argc, char** argv, Settings& s) {
  const bench::Option options[] = {
      {"--software", &s.software},
      {"--shell", &s.shell},
      {"--windows", bench::Count{1, [&](long n) { s.windows = static_cast<int>(n); }}},
      {"--moves", bench::Count{1, [&](long n) { s.moves = static_cast<int>(n); }}},
  };
  return bench::parse_args(argc, argv, options, nullptr);
}

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  [[nodiscard]] bool empty() const { return x1 < x0; }
};

template <class F>
Box find(const bench::Png& png, F f) {
  Box b;
  for (std::uint32_t y = 0; y < png.height; ++y)
    for (std::uint32_t x = 0; x < png.width; ++x)
      if (f(png.at(x, y))) {
        b.x0 = std::min(b.x0, int(x)), b.y0 = std::min(b.y0, int(y));
        b.x1 = std::max(b.x1, int(x)), b.y1 = std::max(b.y1, int(y));
      }
  return b;
}

bool light(bench::Rgba p) {
  return p.r > 200 && p.g > 200 && p.b > 200;
}

// The filled "close anyway" button in the accent colour of either mode.
Box accent_button(const bench::Png& png) {
  return find(png, [](bench::Rgba p) {
    return bench::near(p, bench::rgba(0x359a90ff), 3) || bench::near(p, bench::rgba(0x17766bff), 3);
  });
}

std::string xy(int x, int y) {
  return std::to_string(x) + " " + std::to_string(y);
}

// The loop thread keeps the program's name ("halvoris", so another build of it must keep that name).
double loop_cpu_ms(pid_t pid) {
  const auto threads = halvoris::e2e::thread_cpu_of(pid);
  const auto it = threads.find("halvoris");
  return it == threads.end() ? 0 : it->second * 1000.0;
}

int measure(const Settings& settings) {
  std::vector<halvoris::e2e::FixtureApp> apps;
  for (int i = 0; i < settings.windows; ++i) {
    const std::string n = std::to_string(10 + i);
    apps.push_back(
        {.id = "tc-app-" + n, .name = "Application " + n, .colour = 0x204060ffu + (std::uint32_t(i) << 16)});
  }
  ShellOnTestComp shell({.apps = apps,
                         .record_requests = true,
                         .backend = settings.software ? Backend::Software : Backend::Gles,
                         .program = settings.shell});
  if (!shell.start()) {
    std::fprintf(stderr, "the shell did not start:\n%s\n", shell.log().c_str());
    return 1;
  }
  for (const auto& app : apps) {
    if (!shell.open_window({.app_id = app.id}) || !shell.wait_log("app_id='" + app.id + "'", 10s)) {
      std::fprintf(stderr, "window %s did not open:\n%s\n", app.id.c_str(), shell.log().c_str());
      return 1;
    }
  }

  // The power menu's first row logs out; the rows are light on the dimmed screen.
  if (!shell.send(R"({"action":"show_power_menu"})")) return 1;
  const auto menu = shell.wait_snapshot("ovk-overlay", "endsession-measure-menu",
                                        [](const bench::Png& p) { return !find(p, light).empty(); });
  if (!menu) {
    std::fprintf(stderr, "no power menu:\n%s\n", shell.log().c_str());
    return 1;
  }
  const Box rows = find(*menu, light);
  if (!shell.command("pointer-click-layer ovk-overlay " + xy((rows.x0 + rows.x1) / 2, rows.y0 + 10),
                     "pointer "))
    return 1;
  Box anyway;
  const auto dialog =
      shell.wait_snapshot("ovk-overlay", "endsession-measure-dialog", [&](const bench::Png& p) {
        anyway = accent_button(p);
        return !anyway.empty() && anyway.x1 - anyway.x0 > 20;
      });
  if (!dialog) {
    std::fprintf(stderr, "no end-session dialog:\n%s\n", shell.log().c_str());
    return 1;
  }
  // The scrim around the card does nothing when pressed: the pointer enters there, then moves.
  if (!shell.command("pointer-click-layer ovk-overlay 2 2", "pointer ")) return 1;
  const int cx = (anyway.x0 + anyway.x1) / 2, cy = (anyway.y0 + anyway.y1) / 2;
  const std::string targets[] = {xy(cx, cy), xy(cx, cy + 48)};
  std::this_thread::sleep_for(1s);

  const pid_t pid = shell.shell().pid();
  const auto before = halvoris::e2e::usage_of(pid);
  const double cpu_before = loop_cpu_ms(pid);
  const double all_before = before ? before->cpu_seconds * 1000.0 : 0;
  std::size_t commits = bench::count(shell.compositor_log(), "req wl_surface.commit");
  const std::size_t commits_before = commits;
  std::vector<double> waits;
  for (int i = 0; i < settings.moves; ++i) {
    const auto sent = Clock::now();
    if (!shell.command("pointer-move " + targets[i % 2], "pointer moved")) return 1;
    // The repaint of that hover, before the next move.
    const auto end = bench::deadline_in(5s);
    std::size_t now = commits;
    while (Clock::now() < end && (now = bench::count(shell.compositor_log(), "req wl_surface.commit")) == commits)
      std::this_thread::sleep_for(1ms);
    if (now == commits) {
      std::fprintf(stderr, "move %d brought no repaint\n", i);
      return 1;
    }
    commits = now;
    waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  }
  std::this_thread::sleep_for(500ms);
  const double cpu = loop_cpu_ms(pid) - cpu_before;
  const auto after = halvoris::e2e::usage_of(pid);
  const std::size_t repaints = bench::count(shell.compositor_log(), "req wl_surface.commit") - commits_before;

  std::sort(waits.begin(), waits.end());
  const char* canvas = settings.software ? "software" : "GLES";
  std::printf("end-session dialog, %d windows, %s, %s:\n", settings.windows, canvas, settings.shell.c_str());
  const double all = after ? after->cpu_seconds * 1000.0 - all_before : 0;
  std::printf("  %d moves, %zu repaints; CPU per repaint: loop thread %.1f ms, all threads %.1f ms\n",
              settings.moves, repaints, repaints ? cpu / double(repaints) : 0.0,
              repaints ? all / double(repaints) : 0.0);
  std::printf("  move to commit: median %.1f ms (min %.1f, max %.1f)\n", waits[waits.size() / 2],
              waits.front(), waits.back());
  if (before && after)
    std::printf("  VmRSS %.1f -> %.1f MiB, private %.1f -> %.1f MiB\n", double(before->rss_kib) / 1024.0,
                double(after->rss_kib) / 1024.0, double(before->anon_kib) / 1024.0,
                double(after->anon_kib) / 1024.0);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr, "usage: %s [--windows N] [--moves N] [--software] [--shell PATH]\n", argv[0]);
    return 2;
  }
  return measure(settings);
}
