// Start-up of the example application on the software canvas under the bench's headless sway at
// 1080 × 2340: the time from starting the process to its first painted frame, and its resident memory
// then. The example reports its first frame on stderr right after the first commit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "sway.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/<pid>/status in kB, absent when it cannot be read.
std::optional<long> status_kb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return std::nullopt;
}

// HELLO_BENCH_WRAP runs the example under a profiler ("strace -f -tt -o /tmp/trace", "heaptrack"):
// words split at spaces, put before the program. HELLO_BENCH_PROGRAM names another build of it.
std::vector<std::string> argv() {
  std::vector<std::string> out;
  if (const char* wrap = std::getenv("HELLO_BENCH_WRAP")) {
    std::istringstream words(wrap);
    for (std::string w; words >> w;) out.push_back(w);
  }
  out.push_back(std::getenv("HELLO_BENCH_PROGRAM") ? std::getenv("HELLO_BENCH_PROGRAM")
                                                   : OVK_BUILD_DIR "/toolkit/examples/ovk-hello");
  return out;
}

// User plus system CPU time of the process so far, in milliseconds: on a shared machine the wall
// time to the first frame mostly measures the queue for a core.
double cpu_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) {
      stime = std::stol(f);
      break;
    }
  }
  return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void BM_HelloFirstFrame(benchmark::State& state) {
  bench::become_subreaper();
  auto sway = bench::Sway::start({.width = 1080, .height = 2340});
  bench::Env env = sway.client_env();
  env["OVK_FORCE_SOFTWARE"] = "1";
  double rss_kb = 0, peak_kb = 0, cpu = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto app = bench::Process::start({.argv = argv(), .env = env, .unset = {"WAYLAND_SOCKET"}});
    // Polled every half millisecond: the stderr file is tiny until the line arrives.
    bool seen = false;
    while (Clock::now() - start < std::chrono::seconds(10)) {
      std::ifstream err(app.err_path());
      std::stringstream text;
      text << err.rdbuf();
      if (text.str().find("hello: first frame") != std::string::npos) {
        seen = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!seen) {
      state.SkipWithError(("no first frame: " + app.err()).c_str());
      break;
    }
    cpu += cpu_ms(app.pid());
    rss_kb = double(status_kb(app.pid(), "VmRSS").value_or(0));
    peak_kb = double(status_kb(app.pid(), "VmHWM").value_or(0));
    state.SetIterationTime(elapsed);
    app.stop();
  }
  state.counters["rss_MB"] = rss_kb / 1024;
  state.counters["cpu_ms"] = state.iterations() ? cpu / double(state.iterations()) : 0;
  state.counters["peak_rss_MB"] = peak_kb / 1024;
}
BENCHMARK(BM_HelloFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
