#pragma once
// Starts the test compositor with a chosen set of globals and reads what it recorded.
#include <cstdint>
#include <string>
#include <vector>

#include "process.hpp"

namespace bench {

class TestComp {
 public:
  struct Options {
    std::vector<std::string> globals;  // "iface:version"
    std::string size = "720x1280";
    std::uint32_t seat_caps = 0;  // what every seat announces at its bind
    bool quiet = false;           // no line per request
  };
  // Globals as "iface:version".
  static TestComp start(const std::vector<std::string>& globals, const std::string& size = "720x1280");
  static TestComp start(const Options& options);
  [[nodiscard]] const std::string& runtime_dir() const { return runtime_dir_; }
  [[nodiscard]] const std::string& socket() const { return socket_; }
  void stop() { proc_.stop(); }
  [[nodiscard]] Env client_env() const;
  [[nodiscard]] std::string log() const { return proc_.out(); }
  bool wait_log(const std::string& needle, std::chrono::milliseconds d = 10s) const {
    return proc_.wait_out(needle, d);
  }
  void command(const std::string& line) { proc_.write_stdin(line + "\n"); }

 private:
  OwnedPath owned_runtime_dir_;  // gone after the compositor
  Process proc_;
  std::string runtime_dir_;
  std::string socket_;
};

}  // namespace bench
