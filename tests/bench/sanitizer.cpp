#include "sanitizer.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "process.hpp"

namespace bench {

namespace fs = std::filesystem;

namespace {

// The folder given to route_sanitizer_reports; empty before it.
std::string& report_dir() {
  static std::string dir;
  return dir;
}

// Appends `more` to the colon-separated options in variable `name`, keeping what the caller set.
void add_options(const char* name, const std::string& more) {
  const char* old = std::getenv(name);
  const std::string value = old && *old ? std::string(old) + ":" + more : more;
  ::setenv(name, value.c_str(), 1);
}

}  // namespace

void route_sanitizer_reports(const std::string& dir) {
  fs::create_directories(dir);
  report_dir() = dir;
  const std::string log_path = "log_path=" + dir + "/report";
  // The library preloaded below comes before the runtime in the load order.
  add_options("ASAN_OPTIONS", "verify_asan_link_order=0:" + log_path);
  add_options("UBSAN_OPTIONS", "print_stacktrace=1:" + log_path);
#ifdef OVK_KEEP_GL_LOADED
  // Any program under test may draw with OpenGL ES (the toolkit's default), and a test cannot tell
  // which will: every child gets the library that keeps the GL stack mapped, so that the leak check at
  // its end sees what the stack holds as reachable. It touches nothing else.
  const char* old = std::getenv("LD_PRELOAD");
  const std::string preload = old && *old ? std::string(OVK_KEEP_GL_LOADED) + ":" + old : OVK_KEEP_GL_LOADED;
  ::setenv("LD_PRELOAD", preload.c_str(), 1);
#endif
}

std::string preload_with(const std::string& library) {
#ifdef OVK_KEEP_GL_LOADED
  return library + ":" + OVK_KEEP_GL_LOADED;
#else
  return library;
#endif
}

std::vector<SanitizerReport> take_sanitizer_reports() {
  std::vector<SanitizerReport> out;
  if (report_dir().empty()) return out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(report_dir(), ec)) {
    const fs::path path = entry.path();
    if (path.filename().string().rfind("report.", 0) != 0 || path.extension() == ".seen") continue;
    fs::path seen = path;
    seen += ".seen";
    fs::rename(path, seen, ec);
    out.push_back({.path = seen.string(), .text = read_file(seen.string())});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return out;
}

}  // namespace bench
