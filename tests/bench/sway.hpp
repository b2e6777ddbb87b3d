#pragma once
// A real headless sway for end-to-end tests. sway refuses to run as root, so it runs as an unprivileged
// user in a private runtime directory; the program under test connects to its socket as root.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "png_probe.hpp"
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
    int outputs = 1;      // headless outputs at start, HEADLESS-1 to HEADLESS-<outputs>
  };
  // Throws when sway does not come up within its deadline (the test then fails with the log).
  static Sway start(Options o);
  static Sway start() { return start(Options{}); }

  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a client.
  [[nodiscard]] Env client_env() const;
  [[nodiscard]] const std::string& runtime_dir() const { return runtime_dir_; }
  // The whole layout, or only the output named (HEADLESS-2) when `output` is not empty.
  bool screenshot(const std::string& path, const std::string& output = {}) const;
  // Screenshots until `ready` holds for one or `timeout` passes, and returns the last (nothing when no
  // capture worked). The test names the state it waits for, so a slow client never races the capture.
  std::optional<Png> screenshot_until(const std::string& path, const std::function<bool(const Png&)>& ready,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Screenshots until two captures in a row show the same pixels, not all of one colour (the empty
  // output): for a state that no probe tells from the one before it (nothing was to change), or a first
  // frame whose whole look the test then checks.
  std::optional<Png> screenshot_settled(const std::string& path,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  RunResult swaymsg(const std::vector<std::string>& args) const;
  [[nodiscard]] std::string log() const { return proc_.err() + proc_.out(); }
  void stop() { proc_.stop(); }

 private:
  // The runtime directory, the configuration beside it and the folder of the log: gone after sway.
  OwnedPath owned_runtime_dir_, owned_config_, owned_log_dir_;
  Process proc_;
  std::string runtime_dir_;
  std::string display_;
};

}  // namespace bench
