#pragma once
// A real headless sway for end-to-end tests. sway refuses to run as root, so it runs as an unprivileged
// user in a private runtime directory; the program under test connects to its socket as root.
#include <string>
#include <vector>

#include "process.hpp"

namespace bench {

inline constexpr const char* kBenchUser = "ovkbench";

class Sway {
 public:
  struct Options {
    int width = 1080;
    int height = 2340;
    std::string extra_config;
    std::string preload;  // a library for sway's LD_PRELOAD (the input-device preload), or empty
  };
  // Throws when sway does not come up within its deadline (the test then fails with the log).
  static Sway start(Options o);
  static Sway start() { return start(Options{}); }

  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a client.
  [[nodiscard]] Env client_env() const;
  [[nodiscard]] const std::string& runtime_dir() const { return runtime_dir_; }
  bool screenshot(const std::string& path) const;
  RunResult swaymsg(const std::vector<std::string>& args) const;
  [[nodiscard]] std::string log() const { return proc_.err() + proc_.out(); }
  void stop() { proc_.stop(); }

 private:
  Process proc_;
  std::string runtime_dir_;
  std::string display_;
};

}  // namespace bench
