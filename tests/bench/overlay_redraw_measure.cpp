// Measures what opening and closing the launcher costs the real shell on headless sway, with two full
// home pages of generated applications under it: the buffers the shell attaches to its main surface and
// to its other surfaces while the launcher opens and while it closes (from the shell's own protocol log,
// WAYLAND_DEBUG), and the CPU time the shell takes for open-and-close rounds (from /proc, without the
// protocol log). It prints figures; it judges nothing.
//
//   build/tests/e2e/shell/halvoris-overlay-measure [--apps N] [--rounds N] [--runs N] [--gles]
//       [--shell PATH ...] [WxH]
//
// Defaults: 300 applications, 10 rounds, 3 runs, 720x1440, the software canvas, this build's shell. Each
// --shell adds a build of the shell to measure (another worktree's, for figures before and after a
// change). Every build runs on a compositor of its own; for the CPU figures all of them run at once and
// take turns round by round, so that they share whatever else loads the machine. The CPU figure is the
// shell's user and system time from /proc over the rounds, the idle second after each open and each
// close included. Run it as root (the bench's sway runs as its own user), on a quiet machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "measure_args.hpp"
#include "protocol_log.hpp"
#include "sanitizer.hpp"
#include "shell_session.hpp"

namespace {

using namespace std::chrono_literals;
using halvoris::e2e::ShellSession;

struct Settings {
  std::size_t apps = 300;
  int rounds = 10;
  int runs = 3;
  bool gles = false;
  std::vector<std::string> shells;
  int width = 720;
  int height = 1440;
};

bool parse(int argc, char** argv, Settings& s) {
  const bench::Option options[] = {
      {"--gles", &s.gles},
      {"--shell", &s.shells},
      {"--apps", bench::Count{1, [&](long n) { s.apps = static_cast<std::size_t>(n); }}},
      {"--rounds", bench::Count{1, [&](long n) { s.rounds = static_cast<int>(n); }}},
      {"--runs", bench::Count{1, [&](long n) { s.runs = static_cast<int>(n); }}},
  };
  std::vector<bench::ScreenSize> sizes;
  if (!bench::parse_args(argc, argv, options, &sizes)) return false;
  if (!sizes.empty()) {
    s.width = sizes.back().width;
    s.height = sizes.back().height;
  }
  if (s.shells.empty()) s.shells.emplace_back();  // this build's
  return true;
}

struct Buffers {
  double main_open = 0, others_open = 0, main_close = 0, others_close = 0;
};

struct Figures {
  std::vector<Buffers> buffers;
  std::vector<double> cpu_per_round;  // seconds
};

ShellSession::Launch launch_of(const std::string& program, const Settings& settings, bool protocol_log) {
  ShellSession::Launch launch;
  launch.program = program;
  launch.env["QUARN_MOBILE"] = "1";
  if (protocol_log) launch.env["WAYLAND_DEBUG"] = "client";
  if (settings.gles) {
    launch.env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    launch.unset.push_back("OVK_FORCE_SOFTWARE");
  }
  return launch;
}

// Buffers of three openings and closings, averaged; false when the shell did not run.
bool measure_buffers(ShellSession& session, const std::string& program, const Settings& settings, Buffers& out) {
  session.start(launch_of(program, settings, true));
  if (!session.wait_running(20s) || !session.wait_quiet()) return false;
  const auto main = halvoris::e2e::main_surface(halvoris::e2e::protocol_events(session.shell().err()));
  if (!main) return false;
  constexpr int kTimes = 3;
  for (int i = 0; i < kTimes; ++i) {
    for (const bool opening : {true, false}) {
      const std::size_t mark = session.shell().err().size();
      if (!session.request(R"({"action":"toggle_launcher"})") || !session.wait_quiet()) return false;
      const auto events = halvoris::e2e::protocol_events(session.shell().err().substr(mark));
      const double m = static_cast<double>(halvoris::e2e::attaches_to(events, *main)) / kTimes;
      const double o = static_cast<double>(halvoris::e2e::attaches_besides(events, *main)) / kTimes;
      (opening ? out.main_open : out.main_close) += m;
      (opening ? out.others_open : out.others_close) += o;
    }
  }
  return true;
}

// CPU seconds per open-and-close round of every session's shell, the shells started together and taking
// turns round by round; empty when one did not run.
std::vector<double> measure_cpu(std::vector<std::unique_ptr<ShellSession>>& sessions, const Settings& settings) {
  for (std::size_t k = 0; k < sessions.size(); ++k) sessions[k]->start(launch_of(settings.shells[k], settings, false));
  for (auto& s : sessions)
    if (!s->wait_running(20s)) return {};
  // Start-up's icon decoding and background work end well within this.
  std::this_thread::sleep_for(4s);
  std::vector<double> before;
  for (auto& s : sessions) {
    const auto u = halvoris::e2e::usage_of(s->pid());
    if (!u) return {};
    before.push_back(u->cpu_seconds);
  }
  for (int r = 0; r < settings.rounds; ++r)
    for (auto& s : sessions)
      for (int toggle = 0; toggle < 2; ++toggle) {
        if (!s->request(R"({"action":"toggle_launcher"})")) return {};
        std::this_thread::sleep_for(1s);
      }
  std::vector<double> out;
  for (std::size_t k = 0; k < sessions.size(); ++k) {
    const auto u = halvoris::e2e::usage_of(sessions[k]->pid());
    if (!u) return {};
    out.push_back((u->cpu_seconds - before[k]) / settings.rounds);
  }
  for (auto& s : sessions) s->terminate();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr, "usage: %s [--apps N] [--rounds N] [--runs N] [--gles] [--shell PATH ...] [WxH]\n", argv[0]);
    return 2;
  }
  bench::become_subreaper();
  std::vector<std::unique_ptr<ShellSession>> sessions;
  for (std::size_t k = 0; k < settings.shells.size(); ++k)
    sessions.push_back(std::make_unique<ShellSession>(ShellSession::Options{
        .width = settings.width,
        .height = settings.height,
        .settings = halvoris::e2e::full_home_pages(2),
        .apps = halvoris::e2e::generated_apps(settings.apps)}));
  std::vector<Figures> figures(settings.shells.size());
  for (int run = 0; run < settings.runs; ++run) {
    for (std::size_t k = 0; k < settings.shells.size(); ++k) {
      Buffers b;
      if (!measure_buffers(*sessions[k], settings.shells[k], settings, b)) {
        std::fprintf(stderr, "%s did not run:\n%s\n", settings.shells[k].c_str(), sessions[k]->log().c_str());
        return 1;
      }
      sessions[k]->terminate();
      figures[k].buffers.push_back(b);
    }
    const auto cpu = measure_cpu(sessions, settings);
    if (cpu.size() != sessions.size()) {
      std::fprintf(stderr, "a shell did not run\n");
      return 1;
    }
    for (std::size_t k = 0; k < cpu.size(); ++k) figures[k].cpu_per_round.push_back(cpu[k]);
  }
  for (std::size_t k = 0; k < settings.shells.size(); ++k) {
    const Figures& f = figures[k];
    Buffers sum;
    for (const Buffers& b : f.buffers) {
      sum.main_open += b.main_open / f.buffers.size();
      sum.others_open += b.others_open / f.buffers.size();
      sum.main_close += b.main_close / f.buffers.size();
      sum.others_close += b.others_close / f.buffers.size();
    }
    std::printf("%s\n", settings.shells[k].empty() ? "this build" : settings.shells[k].c_str());
    std::printf("  %dx%d, %zu apps, %s, %d runs\n", settings.width, settings.height, settings.apps,
                settings.gles ? "GLES" : "software", settings.runs);
    std::printf("  launcher opening: %.1f buffers on the main surface, %.1f on the others\n", sum.main_open,
                sum.others_open);
    std::printf("  launcher closing: %.1f buffers on the main surface, %.1f on the others\n", sum.main_close,
                sum.others_close);
    std::printf("  CPU per open-and-close round: median %.1f ms (runs:", bench::median(f.cpu_per_round) * 1000);
    for (double c : f.cpu_per_round) std::printf(" %.1f", c * 1000);
    std::printf(")\n");
  }
  return 0;
}
