#pragma once
// The bench in a build with AddressSanitizer, UndefinedBehaviorSanitizer and the leak check. A program
// under test reports on its standard error, which the bench keeps in a file that most tests never show:
// instead every sanitized program a test starts writes its report into a folder of the test runner's
// own, which the runner reads back after each test and fails it with. In a plain build nothing is
// written there and the folder stays empty.
#include <chrono>
#include <string>
#include <vector>

namespace bench {

// True in the sanitized build. Its allocator pads every block and keeps freed ones in quarantine for a
// while, so the memory figures of its programs wander by megabytes whatever they free: a bound on them
// holds only in the plain build.
#ifdef OVK_SANITIZE
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// How many times longer than in the plain build a program under test may take to reach an event: the
// sanitized programs run a few times slower, start slower and check for leaks at their end. It stretches
// the bench's own waits (the processes it starts and stops), not the tests' deadlines one by one.
#ifdef OVK_E2E_SLOWDOWN
inline constexpr int kSlowdown = OVK_E2E_SLOWDOWN;
#else
inline constexpr int kSlowdown = 1;
#endif

// `d` times the slowdown.
[[nodiscard]] constexpr std::chrono::milliseconds stretched(std::chrono::milliseconds d) { return d * kSlowdown; }
// The end of a wait of `d` for an event of a program under test: now plus `d` stretched. The bench's
// waits for its processes and every wait of the shell's end-to-end tests end here, so the slowdown is
// applied in this one place.
[[nodiscard]] inline std::chrono::steady_clock::time_point deadline_in(std::chrono::milliseconds d) {
  return std::chrono::steady_clock::now() + stretched(d);
}

// From now on, every sanitized child writes its report as "report.<pid>" in `dir` (made when missing),
// with a stack trace for undefined behaviour too, and has the GL stack kept mapped until its end
// (keep_gl_loaded.c, preloaded). It sets the runtime's variables and LD_PRELOAD in this process's
// environment, which children inherit and which Process::start carries into a clean one as well; this
// process's own runtime read them at its start and still reports on its standard error.
void route_sanitizer_reports(const std::string& dir);

// The LD_PRELOAD for a child that is to load `library`: that library alone, or in the sanitized build
// with the library that keeps the GL stack mapped after it, as every sanitized child has it.
[[nodiscard]] std::string preload_with(const std::string& library);

struct SanitizerReport {
  std::string path;
  std::string text;
};
// The reports written into that folder since the last call, each handed out once (it is renamed to
// "<name>.seen" and stays for a person to read).
[[nodiscard]] std::vector<SanitizerReport> take_sanitizer_reports();

}  // namespace bench
