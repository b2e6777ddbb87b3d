/*
 * Runs the test compositor as a child process in its own runtime directory, turning the options
 * into command-line arguments. start() returns once the child has printed "ready", and
 * client_env() then points clients at its socket.
 */
#include "testcomp_client.hpp"

#include <stdexcept>

namespace bench {

TestComp TestComp::start(const std::vector<std::string>& globals, const std::string& size) {
  return start(Options{.globals = globals, .size = size});
}

TestComp TestComp::start(const Options& o) {
  TestComp t;
  t.runtime_dir_ = make_temp_dir("ovk-tc");
  t.owned_runtime_dir_ = OwnedPath(t.runtime_dir_);
  // A fixed name is enough, as each instance has its own runtime directory.
  t.socket_ = "testcomp-0";
  std::vector<std::string> argv{OVK_TESTCOMP, "--socket", t.socket_, "--size", o.size,
                                "--seat-caps", std::to_string(o.seat_caps)};
  if (o.quiet) argv.push_back("--quiet");
  for (const auto& g : o.globals) {
    argv.push_back("--global");
    argv.push_back(g);
  }
  // The stdin pipe is what command() writes to later.
  t.proc_ = Process::start({.argv = argv, .env = {{"XDG_RUNTIME_DIR", t.runtime_dir_}}, .stdin_pipe = true});
  if (!t.proc_.wait_out("ready")) throw std::runtime_error("test compositor did not start: " + t.proc_.err());
  return t;
}

Env TestComp::client_env() const {
  return {{"XDG_RUNTIME_DIR", runtime_dir_}, {"WAYLAND_DISPLAY", socket_}};
}

}  // namespace bench
